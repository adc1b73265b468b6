#pragma once
// The challenge client: builds the address of each of the three query kinds, sends the authorized request
// and turns the reply into challenge records.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/gamemodel.h"
#include "engine/time/task.h"
#include "services/apibaseclass.h"
#include "core/userartistchallenges.h"

namespace orb {

class APIChallengeController : public APIBaseClass {
    Q_OBJECT
public:
    using Challenges = std::optional<QList<UserArtistChallengesClass>>;

    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // The two list arguments are ready-made query fragments, appended as they are (see the helpers below).
    QString APIStringBuilderGetTopArtistsByTag(ApiTypeEnum apiTypeEnum, int amount, const QString& genre_tag_id,
                                               const QString& mbidsArtistToIgnore) const;
    QString APIStringBuilderGetTopArtistsByTagsByRank(ApiTypeEnum apiTypeEnum, const QString& genre_tag_id,
                                                      const QString& mbidsArtistToIgnore, int user_rank,
                                                      int offset) const;
    QString GetRandomArtistsByRank(ApiTypeEnum apiTypeEnum, int amount, int user_rank, const QString& genre_tag_id,
                                   const QString& mbidsArtistToIgnore) const;

    // Each resolves to the records, or nullopt after a failed request (then `error` is set). A reply that is
    // not a JSON array of records faults the task.
    Task<Challenges> GetArtistsChallengeFromAPIAsync(int amount, QString genre_tag_id, QString artistsMbidsToIgnore,
                                                     ApiTypeEnum apiType);
    Task<Challenges> GetArtistsChallengeByRankFromAPIAsync(QString genre_tag_id, QString artistsMbidsToIgnore,
                                                           ApiTypeEnum apiType, int user_rank, int offset);
    Task<Challenges> GetRandomArtistsByRankFromAPIAsync(int amount, int user_rank, QString genre_tag_id,
                                                        QString artistsMbidsToIgnore, ApiTypeEnum apiType);
    Task<Challenges> GetDataFromAPI(QString API_Request_URL);

    // "&tag_id=N" for every GameGenreEnum value, ascending.
    static QString AllGenresTagFragment();
    // "&mbid=ID" per artist to leave out; ids that are not acceptable artist ids are dropped (and logged).
    static QString IgnoreFragment(const QStringList& mbids);

    bool UseLocalURL = false;
    QString BaseURLChallenge;
    QString LocalURLChallenge;
};

} // namespace orb
