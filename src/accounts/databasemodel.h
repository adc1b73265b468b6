#pragma once
// DataBaseModel: the one component that reads and writes the hosted database — the players' records under
// "users", the genre leaderboards under "Leaders", the tournament results, the update notice and the
// multiplayer drafts. Callbacks and task continuations run on the main thread; a failed read is logged and,
// unless an operation says otherwise, its callback is simply not called.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/accountrecords.h"
#include "engine/scene/component.h"
#include "core/gamemodel.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/time/scope.h"
#include "engine/time/task.h"
#include "core/userartistchallenges.h"

namespace orb {

// A read whose failure fails the returned task carries the service's error text in this.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct DataBaseModelSettings {
    Q_GADGET
    Q_PROPERTY(QString DatabaseUrl MEMBER DatabaseUrl)
    Q_PROPERTY(int LeaderBoardMaxScoreRows MEMBER LeaderBoardMaxScoreRows)
    Q_PROPERTY(int XPMaxScoreRows MEMBER XPMaxScoreRows)
public:
    QString DatabaseUrl;               // empty: the hosted services' address (Settings::cloudUrl)
    int LeaderBoardMaxScoreRows = 100; // the genre panel's MaxScoreRows: the most entries a genre keeps
    int XPMaxScoreRows = 100;          // the experience panel's MaxScoreRows: the list a position is counted on
};

// How a board submission ended: the score entered the board, it did not qualify, or the read or write failed
// (then the board is as it was).
enum class BoardSubmission { Entered, NotEntered, Failed };

// A read of one record: `ok` false when the read failed, else the record or nothing when there is none.
template <class T>
struct RecordRead {
    bool ok = false;
    std::optional<T> record;
};

class DataBaseModel : public Component {
    Q_OBJECT
public:
    explicit DataBaseModel(QObject* parent = nullptr);
    ~DataBaseModel() override;
    static DataBaseModel* Instance();
    void awake() override;
    void configure(const DataBaseModelSettings& settings);

    DataBaseModelSettings settings;
    // The tree's root; empty while the database is disabled.
    std::optional<DatabaseReference> reference;
    // Genre keys whose listener was just registered and whose first notice is still to come.
    QStringList firstTimeChangedTriggerList;

    void InitializeDatabase(bool enableDataBase);
    void ClearDataBase();

    // Player records.
    std::optional<Task<void>> GetNotificationIfAny(std::function<void(std::optional<NotificationDataRecived>)> callback);
    Task<void> GetUserPersonalData(std::function<void(std::optional<UserPersonalInfoClass>)> callback);
    void LoadUserStatData(const QString& userId, std::function<void(std::optional<UserGameStatClass>)> callback);
    // Task forms of the reads above, for callers that must tell a failed read from a missing record. The
    // "info" read gives the whole stored record (a blank picture included) whenever the node exists.
    Task<RecordRead<UserPersonalInfoClass>> GetUserPersonalDataAsync();
    Task<RecordRead<UserGameStatClass>> LoadUserStatDataAsync(QString userId);
    Task<RecordRead<QList<UserRequestRewardClass>>> RetriveInviteRewardsAsync();
    // True once the write is confirmed.
    Task<bool> SaveUserGameStatDataFromPrefsAsync();
    // True once the write is confirmed.
    Task<bool> SaveUserPersonalInfoData(QString country, QString gender, QString email, QString name, QString photoUrl,
                                        QString userid);
    Task<bool> UpdateSpecificPerosnalInfo(UserInfoChildrenNamesEnum childUserInfoEnum, QString userid, QString value);
    void RetriveInviteRewards(std::function<void(QList<UserRequestRewardClass>)> callback);
    // Has the backend redeem a received social invitation: it checks the request with the social network
    // and writes the inviting player's reward once. True once the reward is written (or was already).
    Task<bool> RedeemInviteRequest(QString requestId);
    Task<bool> DeleteRewardToUserAsync(QString userid, QString fromUserid);
    // True once the write is confirmed.
    Task<bool> SaveChallengesToUser(QString userid, QString artistMbid, UserFireBaseArtistChallengesClass userArtistChallengesClass);
    // Fails (DatabaseError) when the read fails.
    Task<QList<UserArtistChallengesClass>> RetriveChallengesFromUserAsync(QString userid);
    void DeleteUserFromDataBase(const QString& userid);
    // The same removals, awaited: true when the player's node is gone (board entries are best effort).
    Task<bool> DeleteUserFromDataBaseAsync(QString userid);
    void SaveQuestionsForMultiplayer(const QString& userid, const QString& json);

    // Leaderboards. The list reads fail (DatabaseError) when the read fails.
    // A submission for the signed-in player; its callback runs once, unless the player signs out first.
    Task<void> AddLeaderBoardNewScoreAsync(int score, int round, int level, GameGenreEnum genre,
                                           std::function<void(BoardSubmission)> callback);
    void CheckLowestGenreScoreForNotLoggedInUser(int score, GameGenreEnum genre, std::function<void(bool)> callback);
    void GetLowestScoreInGenre(GameGenreEnum genreEnum, std::function<void(userIDAndScore)> callback);
    Task<void> GetUserScore(GameGenreEnum genreEnum, std::function<void(int)> callback);
    Task<QList<LeaderBoardRow>> RetriveLeaderBoardAsync(GameGenreEnum genreEnum);
    Task<QList<LeaderBoardRow>> RetriveTournamentsAsync(EnumTournamentType enumTournamentType);
    QList<LeaderBoardRow> RetriveHighScoreFromSnapshot(const QList<DataSnapshot>& children);
    Task<void> AddValueChangedToGenreLeaderBoard(GameGenreEnum genreEnum);
    void HandleValueChanged(const QString& genreKey, const ValueChange& notice);
    void UpdateLeaderBoardInfoOnUpdate(const UserLoginDetails& userDetails);
    Task<QList<LeaderBoardRow>> RetriveTop100XPScoresAsync();
    Task<int> RetriveYourXPPosition(QString userId);

    // What the player reads when his score, experience or progress could not be written ("NoInternet").
    static QString SaveFailedText();

    // The node key of a genre: its name without "_" ("hip_hop" -> "hiphop"); and back.
    static QString GenreKey(GameGenreEnum genre);
    static std::optional<GameGenreEnum> GenreFromKey(const QString& key);
    static QList<GameGenreEnum> AllGenres();

signals:
    // A genre board changed after its first notice: the rows for the genre panel's memory cache.
    void highScoresChanged(orb::GameGenreEnum genre, const QList<orb::LeaderBoardRow>& rows);

private:
    QString signedInUserId() const;
    std::optional<DatabaseReference> userNode(const QString& userid) const;
    Task<std::optional<userIDAndScore>> lowestScore(GameGenreEnum genre);
    Task<std::optional<int>> userScore(GameGenreEnum genre);   // -1 for no entry; nothing when the read failed
    Task<void> boardSubmissions_ = completedTask();   // the last submission queued
    Scope alive_;   // from awake to destruction
};

} // namespace orb

Q_DECLARE_METATYPE(orb::DataBaseModelSettings)
