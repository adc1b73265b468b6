#pragma once
// The question client: asks the web service for a batch of questions (plus a spare share for clips that
// fail) and maps the reply onto QuizQuestion records. Also builds the stream addresses of the web player.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/gamemodel.h"
#include "engine/time/routine.h"
#include "services/apibaseclass.h"

namespace orb {

class APIQuestionController : public APIBaseClass {
    Q_OBJECT
public:
    // nullopt for a JSON null reply; an empty list for "[]".
    using QuestionsCallback = std::function<void(std::optional<QList<QuizQuestion>>)>;

    // A reply body as read: `readable` is false when it is not a JSON array of objects (`why` says what it
    // is instead); `questions` is nullopt for a JSON null.
    struct Reply {
        bool readable = false;
        std::optional<QList<QuizQuestion>> questions;
        QString why;
    };
    static Reply readReply(const QByteArray& body);

    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // Fetches one batch; calls back once on success, never on failure (then `error` is set).
    Routine GetQuestionsFromAPI(int amount, QString musicGenre, int startMusicYear, int endMusicYear,
                                QString musicDifficulty, ApiTypeEnum apiType, bool IsUnlimited,
                                QuestionsCallback callback);
    // The request address; empty when an artist id or a video id in musicGenre is not acceptable.
    QString APIQuestionStringBuilder(int amount, const QString& musicGenre, int startMusicYear, int endMusicYear,
                                     const QString& musicDifficulty, ApiTypeEnum apiType, bool IsUnlimited) const;
    // How many questions a round of `amount` asks for, spare share included.
    int amountWithSpare(int amount) const;

    // A playable stream address for a video, from the service (the reply is a JSON string).
    Routine GetYouTubeURL(QString videoId, std::function<void(QString)> callback);
    QString APIYouTubeURLStringBuilder(const QString& videoId) const;
    // The service's own stream of a video; this address is itself playable. Empty for a bad id.
    QString APIStringBuilder(const QString& videoId) const;

    QString BaseURLQuestion;
    bool UseLocalURL = false;
    QString LocalURLQuestion;
    // Percent more questions than a round needs; turned into a factor (25 -> 1.25) at start.
    float PercentageExtraRowseDeviation = 25.f;
    QString BaseURLStream;
};

} // namespace orb
