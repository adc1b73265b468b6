#pragma once
// AnalyticsModel: the game's usage events and player properties, sent to the analytics service by name.
// Enumeration values travel by member name ("hip_hop" stays "hip_hop" here, unlike the database keys).
#include <QString>

#include "engine/scene/component.h"
#include "core/gamemodel.h"
#include "engine/cloud/cloudapp.h"

namespace orb {

namespace analyticsenums {
Q_NAMESPACE
enum class UserPropertyNamesEnum : int { language = 0, country = 1, login_provider = 2, push_notification = 3 };
Q_ENUM_NS(UserPropertyNamesEnum)
} // namespace analyticsenums
using analyticsenums::UserPropertyNamesEnum;

class AnalyticsModel : public Component {
    Q_OBJECT
public:
    ~AnalyticsModel() override;
    static AnalyticsModel* Instance();
    void awake() override;

    // The device's unique id; read only when analytics is to be switched off on one device.
    QString activeDeviceId;

    void InitializeAnalytics(bool enableAnalytics);
    void SetGamePlayStart(GameTypeEnum gameType, GameGenreEnum Genre, EnumGameMusicYears YearStart,
                          EnumGameMusicYears YearEnd, int UserLevel);
    // QuestionsAnswered is not sent: "total_answers" is always correct + wrong.
    void SetGamePlayEnd(GameTypeEnum gameType, const QString& Genre, int QuestionsAnswered, int CorrectAnswers,
                        int WrongAnswers, int Score, int Round);
    void SetArtistChallengeStart(const QString& artist, int genre, int challenge_level);
    void SetArtistChallengeEnd(const QString& artist, int genre, int QuestionsAnswered, int CorrectAnswers,
                               int WrongAnswers, int challenge_level, int UserLevel);
    void SetCurrentScreen(const QString& screenName, const QString& screenClass);
    void SetUserProperty(UserPropertyNamesEnum property, const QString& value);
    void SetUserID(const QString& id);
    void SetClickedRanking();
    void SetException(const QString& error);

    // "_1980".."_Today" -> "1980-Today".
    static QString YearRange(EnumGameMusicYears start, EnumGameMusicYears end);
    // The member's name for a genre id, or the number itself.
    static QString GenreName(int genre);

private:
    void send(const QString& event, const QList<AnalyticsParameter>& parameters);
};

} // namespace orb
