#include "accounts/databasemodel.h"

#include <QDate>
#include <QLocale>
#include <QMetaEnum>
#include <QPointer>
#include <algorithm>

#include "accounts/authmodel.h"
#include "core/datacontroller.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"

namespace orb {

namespace {
const QString kDefaultAvatar = QStringLiteral("Graphics/Avatar/User-Login");

// Text made of spaces alone counts as blank too.
bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// One path segment from an outside id, or nothing (the check logs the refusal).
std::optional<QString> segment(IdKind kind, const QString& id)
{
    const auto checked = checkId(kind, id);
    if (!checked)
        return std::nullopt;
    return pathSegment(*checked);
}

// The path may go down several levels, such as "info/Name", which the XP board uses to read from a
// whole player node.
QString userText(const DataSnapshot& s, const QString& path)
{
    return s.child(path).toText();
}

int userInt(const DataSnapshot& s, const QString& path)
{
    return int(s.child(path).toInteger());
}
} // namespace

// The date is text in the short format of the current locale, so the same day is written
// differently on differently set devices. It suits display, not sorting or comparing.
UserDBRewardClass::UserDBRewardClass(QString toName, QString rewardType)
    : ToName(std::move(toName)), RewardType(std::move(rewardType)),
      CreateDate(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat))
{
}

DataBaseModel::DataBaseModel(QObject* parent) : Component(parent)
{
    alive_.begin();
}

DataBaseModel::~DataBaseModel()
{
    SingleInstance<DataBaseModel>::release(this);
}

DataBaseModel* DataBaseModel::Instance()
{
    return SingleInstance<DataBaseModel>::Instance();
}

void DataBaseModel::awake()
{
    // The first component to claim the place keeps it; a later one removes its whole node. The
    // destructor gives the claim back.
    if (!SingleInstance<DataBaseModel>::claim(this)) {
        destroyNode();
        return;
    }
}

// The database address is read from here by InitializeDatabase, so settings that change it must
// arrive before that call. The row limits are read again at each use.
void DataBaseModel::configure(const DataBaseModelSettings& s)
{
    settings = s;
}

QString DataBaseModel::SaveFailedText()
{
    return tr("Your progress could not be saved. Please check your internet connection.");
}

// A name like A_B gives the key AB. The key names the board under "Leaders/" and also the stored
// entry count on the device, so renaming an enum value points the game at a different board.
QString DataBaseModel::GenreKey(GameGenreEnum genre)
{
    return enumName(genre).remove(u'_');
}

// The removed underscores cannot be put back from the key alone, so the genres are searched for
// the one that produces it. An unknown key gives nothing.
std::optional<GameGenreEnum> DataBaseModel::GenreFromKey(const QString& key)
{
    for (GameGenreEnum g : AllGenres())
        if (GenreKey(g) == key)
            return g;
    return std::nullopt;
}

// The list comes from Qt's meta-object data, so a genre added to the enum joins the loops over all
// boards without a change here.
QList<GameGenreEnum> DataBaseModel::AllGenres()
{
    QList<GameGenreEnum> out;
    const QMetaEnum meta = QMetaEnum::fromType<GameGenreEnum>();
    for (int i = 0; i < meta.keyCount(); ++i)
        out.append(GameGenreEnum(meta.value(i)));
    return out;
}

// Empty when there is no AuthModel. The id is taken as the login details hold it; the signed-in
// flag is not tested here.
QString DataBaseModel::signedInUserId() const
{
    const AuthModel* auth = AuthModel::Instance();
    return auth ? auth->UserLoginDetails.userId : QString();
}

// One empty result stands for both a disabled database and a refused id, so callers need a single
// test before they build a path.
std::optional<DatabaseReference> DataBaseModel::userNode(const QString& userid) const
{
    if (!reference)
        return std::nullopt;
    const auto uid = segment(IdKind::UserId, userid);
    if (!uid)
        return std::nullopt;
    return reference->child(QStringLiteral("users/") + *uid);
}

// --- start and release ---

void DataBaseModel::InitializeDatabase(bool enableDataBase)
{
    if (!enableDataBase) {
        log::info(QStringLiteral("Database is disabled"));
        // Dropping the reference is what switches the database off, since the methods test it
        // before they use a path.
        reference.reset();
        return;
    }
    log::info(QStringLiteral("Enabling the database"));
    // An address in the component's own settings wins; when it is empty the game-wide cloud
    // address is used.
    const QString url = settings.DatabaseUrl.isEmpty() ? Settings::instance().cloudUrl() : settings.DatabaseUrl;
    // The client must know its address before the root reference is taken from it.
    DatabaseClient::configure(QUrl(url));
    reference = DatabaseClient::root();
}

void DataBaseModel::ClearDataBase()
{
    DatabaseClient::release();
    // The root came from the client just released, so it is dropped too; later calls then take
    // their "no database" branch.
    reference.reset();
}

// --- player records ---

std::optional<Task<void>> DataBaseModel::GetNotificationIfAny(std::function<void(std::optional<NotificationDataRecived>)> callback)
{
    // An empty return value means that no read was started and the callback will not run. Once a
    // read has started, the callback gets an empty value for a failed read or a missing notice.
    if (!reference) {
        log::warning(QStringLiteral("Database is missing"));
        return std::nullopt;
    }
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would vanish with the temporary lambda at the first wait. The guarded pointer
    // stops the callback when the component is gone by the time the answer arrives.
    return [](QPointer<DataBaseModel> self, DatabaseReference node, QString uid,
              std::function<void(std::optional<NotificationDataRecived>)> cb) -> Task<void> {
        const DatabaseResult r = co_await node.get();
        if (!self)
            co_return;
        if (!r.ok) {
            log::error(QStringLiteral("Error retrieving user data: ") + uid);
            cb(std::nullopt);
            co_return;
        }
        const QByteArray raw = r.snapshot.rawJson();
        if (raw.isEmpty()) {
            cb(std::nullopt);
            co_return;
        }
        cb(fromJson<NotificationDataRecived>(r.snapshot.value()));
    }(this, reference->child(QStringLiteral("UpdateNotification")), signedInUserId(), std::move(callback));
}

// The result keeps two cases apart: ok without a record means that the player has no "info" node,
// while ok = false means that nothing could be read. A caller that mixed them up could take a
// network failure for a new player.
Task<RecordRead<UserPersonalInfoClass>> DataBaseModel::GetUserPersonalDataAsync()
{
    // The id is fixed before the wait, so the record read is that of the player signed in at the
    // call.
    const QString uid = signedInUserId();
    const auto node = userNode(uid);
    RecordRead<UserPersonalInfoClass> out;
    if (!node) {
        log::error(QStringLiteral("Error retrieving user data: ") + uid);
        co_return out;
    }
    const DatabaseResult r = co_await node->child(QStringLiteral("info")).get();
    if (!r.ok) {
        log::error(QStringLiteral("Error retrieving user data: ") + uid);
        co_return out;
    }
    out.ok = true;
    if (r.snapshot.hasChildren())
        out.record = UserPersonalInfoClass(userText(r.snapshot, QStringLiteral("Country")), userText(r.snapshot, QStringLiteral("Gender")),
                                           userText(r.snapshot, QStringLiteral("Email")), userText(r.snapshot, QStringLiteral("Name")),
                                           userText(r.snapshot, QStringLiteral("PhotoUrl")));
    co_return out;
}

Task<void> DataBaseModel::GetUserPersonalData(std::function<void(std::optional<UserPersonalInfoClass>)> callback)
{
    QPointer<DataBaseModel> self(this);
    const RecordRead<UserPersonalInfoClass> r = co_await GetUserPersonalDataAsync();
    // A failed read ends without calling the callback, so a caller must not count on an answer.
    if (!self || !r.ok)
        co_return;
    // A blank picture counts as no record, like a missing node; the name and address are not taken.
    if (!r.record || isBlank(r.record->PhotoUrl)) {
        callback(std::nullopt);
        co_return;
    }
    callback(UserPersonalInfoClass(r.record->Country, r.record->Gender, QString(), QString(), r.record->PhotoUrl));
}

// Works like GetUserPersonalDataAsync, but for the id passed in. A missing "stat" node leaves the
// record empty instead of filling it with zeros, which lets the caller tell a new player from one
// with no points.
Task<RecordRead<UserGameStatClass>> DataBaseModel::LoadUserStatDataAsync(QString userId)
{
    const auto node = userNode(userId);
    RecordRead<UserGameStatClass> out;
    if (!node) {
        log::error(QStringLiteral("Error retrieving user data: ") + userId);
        co_return out;
    }
    const DatabaseResult r = co_await node->child(QStringLiteral("stat")).get();
    if (!r.ok) {
        log::error(QStringLiteral("Error retrieving user data: ") + userId);
        co_return out;
    }
    out.ok = true;
    if (r.snapshot.hasChildren())
        out.record = UserGameStatClass(userInt(r.snapshot, QStringLiteral("Level")), userInt(r.snapshot, QStringLiteral("LevelKP")),
                                       userInt(r.snapshot, QStringLiteral("TotalKP")));
    co_return out;
}

// The callback runs for a successful read only; it gets an empty value when the player has no
// experience record yet.
void DataBaseModel::LoadUserStatData(const QString& userId, std::function<void(std::optional<UserGameStatClass>)> callback)
{
    LoadUserStatDataAsync(userId).then(this, [callback](const RecordRead<UserGameStatClass>& r) {
        if (r.ok)
            callback(r.record);
    });
}

// Uploads the experience of the local store for the signed-in player. False covers a missing
// store, a missing player and a failed write; the last is logged as an error with its cause.
Task<bool> DataBaseModel::SaveUserGameStatDataFromPrefsAsync()
{
    const DataController* data = DataController::Instance();
    const auto node = userNode(signedInUserId());
    if (!data || !node) {
        log::warning(QStringLiteral("No signed-in player or local store to save the experience from"));
        co_return false;
    }
    // The three numbers are taken before the write starts, so points gained while it runs need
    // another save.
    const UserGameStatClass stat(data->UserLevel(), data->UserLevelKP(), data->UserTotalKP());
    const DatabaseResult r = co_await node->child(QStringLiteral("stat")).setRawJson(toJsonText(stat));
    if (!r.ok)
        log::error(QStringLiteral("Error saving the experience: ") + r.error);
    co_return r.ok;
}

Task<bool> DataBaseModel::SaveUserPersonalInfoData(QString country, QString gender, QString email, QString name,
                                                   QString photoUrl, QString userid)
{
    if (isBlank(userid))
        co_return false;
    const auto node = userNode(userid);
    if (!node)
        co_return false;
    const DatabaseResult r =
        co_await node->child(QStringLiteral("info")).setRawJson(toJsonText(UserPersonalInfoClass(country, gender, email, name, photoUrl)));
    if (!r.ok)
        log::error(QStringLiteral("Error saving the personal info: ") + r.error);
    co_return r.ok;
}

// The name of the enum value is used as the key below "info", so it has to match the keys
// GetUserPersonalDataAsync reads, such as "PhotoUrl".
void DataBaseModel::UpdateSpecificPerosnalInfo(UserInfoChildrenNamesEnum childUserInfoEnum, const QString& userid, const QString& value)
{
    if (isBlank(userid))
        return;
    // Always the signed-in player's record, whatever id was passed.
    if (const auto node = userNode(signedInUserId()))
        node->child(QStringLiteral("info/") + enumName(childUserInfoEnum)).setValue(value);
}

// The reward belongs to the inviter, while userid is the invited player. When A invited B, the
// entry goes to users/A/rewards/B, so a second reward for the same pair lands on the same path.
void DataBaseModel::SaveRewardToUser(const QString& userid, const UserRequestRewardClass& reward)
{
    if (isBlank(userid))
        return;
    const auto invitee = segment(IdKind::UserId, userid);
    const auto inviter = userNode(reward.FromFireBaseUserId);
    if (!invitee || !inviter)
        return;
    inviter->child(QStringLiteral("rewards/") + *invitee)
                      .setRawJson(toJsonText(UserDBRewardClass(reward.ToName, reward.RewardType)));
}

// A player without rewards gives ok with an empty list; ok = false is kept for a missing node or a
// failed read.
Task<RecordRead<QList<UserRequestRewardClass>>> DataBaseModel::RetriveInviteRewardsAsync()
{
    const QString uid = signedInUserId();
    const auto node = userNode(uid);
    RecordRead<QList<UserRequestRewardClass>> out;
    if (!node) {
        log::error(QStringLiteral("Error retrieving user data: ") + uid);
        co_return out;
    }
    const DatabaseResult r = co_await node->child(QStringLiteral("rewards")).get();
    if (!r.ok) {
        log::error(QStringLiteral("Error retrieving user data: ") + uid);
        co_return out;
    }
    QList<UserRequestRewardClass> rewards;
    for (const DataSnapshot& child : r.snapshot.children()) {
        UserRequestRewardClass reward;
        reward.RewardType = userText(child, QStringLiteral("RewardType"));
        reward.ToName = userText(child, QStringLiteral("ToName"));
        // The key of an entry is the id under which SaveRewardToUser filed it, the invited
        // player's. In the records returned here FromFireBaseUserId therefore holds that id, and
        // DeleteRewardToUser needs it as its second argument.
        reward.FromFireBaseUserId = child.key();
        rewards.append(reward);
    }
    // The flag and the record are set together, which is why RetriveInviteRewards may dereference
    // the record after testing ok alone.
    out.ok = true;
    out.record = rewards;
    co_return out;
}

void DataBaseModel::RetriveInviteRewards(std::function<void(QList<UserRequestRewardClass>)> callback)
{
    RetriveInviteRewardsAsync().then(this, [callback](const RecordRead<QList<UserRequestRewardClass>>& r) {
        if (r.ok)
            callback(*r.record);
    });
}

// The redeeming itself is left to the cloud function "redeemInvite"; no database path is written
// here. The request id must pass the same check as a player id, and false is returned both for a
// refused id and for a failed call.
Task<bool> DataBaseModel::RedeemInviteRequest(QString requestId)
{
    if (!reference || isBlank(signedInUserId()) || !segment(IdKind::UserId, requestId))
        co_return false;
    QJsonObject body;
    body.insert(QStringLiteral("requestId"), requestId);
    const DatabaseResult r = co_await DatabaseClient::callFunction(QStringLiteral("redeemInvite"), body);
    if (!r.ok)
        log::warning(QStringLiteral("The invitation %1 was not redeemed: %2").arg(requestId, r.error));
    co_return r.ok;
}

// For callers that do not need the outcome; the removal goes on after this returns.
void DataBaseModel::DeleteRewardToUser(const QString& userid, const QString& fromUserid)
{
    DeleteRewardToUserAsync(userid, fromUserid);
}

// The first id owns the list and the second is the key of the entry in it:
// users/<userid>/rewards/<fromUserid>.
Task<bool> DataBaseModel::DeleteRewardToUserAsync(QString userid, QString fromUserid)
{
    const auto node = userNode(userid);
    const auto from = segment(IdKind::UserId, fromUserid);
    if (!node || !from)
        co_return false;
    const DatabaseResult r = co_await node->child(QStringLiteral("rewards/") + *from).remove();
    co_return r.ok;
}

Task<bool> DataBaseModel::SaveChallengesToUser(QString userid, QString artistMbid, UserFireBaseArtistChallengesClass record)
{
    if (isBlank(userid)) {
        log::warning(QStringLiteral("The player is not signed in; the challenge progress is not saved"));
        co_return false;
    }
    const auto node = userNode(userid);
    const auto mbid = segment(IdKind::ArtistId, artistMbid);
    if (!node || !mbid)
        co_return false;
    const DatabaseResult r = co_await node->child(QStringLiteral("challenges/artists/") + *mbid).setRawJson(toJsonText(record));
    if (!r.ok)
        log::error(QStringLiteral("Error saving the challenge progress: ") + r.error);
    co_return r.ok;
}

// Failures are thrown here, unlike in the record reads above, so an empty list means that the
// player has no stored challenges.
Task<QList<UserArtistChallengesClass>> DataBaseModel::RetriveChallengesFromUserAsync(QString userid)
{
    const auto node = userNode(userid);
    if (!node)
        throw DatabaseError(QStringLiteral("no database or no valid player id"));
    const DatabaseResult r = co_await node->child(QStringLiteral("challenges/artists")).get();
    if (!r.ok)
        throw DatabaseError(r.error);
    QList<UserArtistChallengesClass> out;
    for (const DataSnapshot& child : r.snapshot.children()) {
        UserArtistChallengesClass c;
        c.mbid = child.key();
        c.name = userText(child, QStringLiteral("artistname"));
        c.genre_tag_id = userInt(child, QStringLiteral("genretagid"));
        // Levels run 1-5, 6 meaning completed; a stored value outside that is clamped.
        c.level = std::clamp(userInt(child, QStringLiteral("level")), 1, 6);
        out.append(c);
    }
    co_return out;
}

void DataBaseModel::DeleteUserFromDataBase(const QString& userid)
{
    DeleteUserFromDataBaseAsync(userid);
}

// Removes the player's node and the player's entry on the board of each genre. The returned value
// is the outcome for the node; a board entry that could not be removed is logged.
Task<bool> DataBaseModel::DeleteUserFromDataBaseAsync(QString userid)
{
    const auto node = userNode(userid);
    // The node alone is not enough: the board paths need the checked id as a segment of their own.
    const auto uid = segment(IdKind::UserId, userid);
    if (!node || !uid)
        co_return false;
    // All removals start together; the board entries do not wait for each other.
    Task<DatabaseResult> nodeRemoval = node->remove();
    QList<QPair<QString, Task<DatabaseResult>>> boards;
    for (GameGenreEnum genre : AllGenres()) {
        const QString key = GenreKey(genre);
        log::info(QStringLiteral("Deleting from genre ") + key);
        boards.append({key, reference->child(QStringLiteral("Leaders/%1/%2").arg(key, *uid)).remove()});
    }
    QPointer<DataBaseModel> self(this);
    const DatabaseResult r = co_await nodeRemoval;
    if (r.ok)
        log::info(QStringLiteral("Deleted user %1 from database").arg(userid));
    else
        log::error(QStringLiteral("Error deleting user data: ") + userid);
    // The removals are already running, so reading their results one after another takes about as
    // long as the slowest one. The loop uses local values only, and no member of the component is
    // read after the first wait.
    for (const auto& [key, removal] : boards) {
        const DatabaseResult br = co_await removal;
        if (br.ok)
            log::info(QStringLiteral("Deleted user %1 from database from genre %2").arg(userid, key));
        else
            log::error(QStringLiteral("Error deleting user %1 from genre %2: ").arg(userid, key) + br.error);
    }
    co_return r.ok;
}

// The text is sent as it comes, without passing through a record type, so the caller must supply
// valid JSON. It is filed under the player's id, one set of questions for each player.
void DataBaseModel::SaveQuestionsForMultiplayer(const QString& userid, const QString& json)
{
    if (isBlank(userid) || !reference)
        return;
    if (const auto uid = segment(IdKind::UserId, userid))
        reference->child(QStringLiteral("multiplayer/") + *uid).setRawJson(json.toUtf8());
}

// --- leaderboards ---

QList<LeaderBoardRow> DataBaseModel::RetriveHighScoreFromSnapshot(const QList<DataSnapshot>& children)
{
    // Shared by the genre boards, the tournaments and the change notices, so rows look the same
    // whichever way they arrive.
    QList<LeaderBoardRow> rows;
    for (const DataSnapshot& child : children) {
        LeaderBoardRow row;
        row.name = userText(child, QStringLiteral("name"));
        row.score = userInt(child, QStringLiteral("score"));
        row.round = userInt(child, QStringLiteral("round"));
        row.level = userInt(child, QStringLiteral("level"));
        // The fallback applies to a missing country; one stored as empty text stays empty. The
        // picture below is treated differently: both a missing and a blank one become the default
        // avatar.
        row.country = child.hasChild(QStringLiteral("country")) ? userText(child, QStringLiteral("country")) : QStringLiteral("Unknown");
        const QString photo = userText(child, QStringLiteral("photourl"));
        row.photourl = isBlank(photo) ? kDefaultAvatar : photo;
        row.UserId = child.key();
        log::info(QStringLiteral("Leaderboard entry: %1 %2").arg(row.score).arg(row.name));
        rows.append(row);
    }
    log::info(QStringLiteral("The leaderboard was read"));
    // The lowest score comes first: 30, 10, 20 becomes 10, 20, 30, and the best row is the last.
    // The stable sort leaves equal scores in the order in which they came.
    std::stable_sort(rows.begin(), rows.end(), [](const LeaderBoardRow& a, const LeaderBoardRow& b) { return a.score < b.score; });
    return rows;
}

// Throws for a disabled database or a failed read, so an empty list stands for an empty board, or
// for a component destroyed during the wait.
Task<QList<LeaderBoardRow>> DataBaseModel::RetriveLeaderBoardAsync(GameGenreEnum genreEnum)
{
    if (!reference)
        throw DatabaseError(QStringLiteral("the database is disabled"));
    QPointer<DataBaseModel> self(this);
    const DatabaseResult r = co_await reference->child(QStringLiteral("Leaders/") + GenreKey(genreEnum)).get();
    if (!r.ok)
        throw DatabaseError(r.error);
    if (!self || !r.snapshot.hasChildren())
        co_return QList<LeaderBoardRow>();
    co_return RetriveHighScoreFromSnapshot(r.snapshot.children());
}

// Same rules as RetriveLeaderBoardAsync, but the node is named by the enum name unchanged:
// underscores stay, while GenreKey removes them.
Task<QList<LeaderBoardRow>> DataBaseModel::RetriveTournamentsAsync(EnumTournamentType enumTournamentType)
{
    if (!reference)
        throw DatabaseError(QStringLiteral("the database is disabled"));
    QPointer<DataBaseModel> self(this);
    const DatabaseResult r = co_await reference->child(QStringLiteral("Tournaments/") + enumName(enumTournamentType)).get();
    if (!r.ok)
        throw DatabaseError(r.error);
    if (!self || !r.snapshot.hasChildren())
        co_return QList<LeaderBoardRow>();
    co_return RetriveHighScoreFromSnapshot(r.snapshot.children());
}

// Two kinds of "none" must be kept apart: an empty optional means that the read failed, while a
// value with an empty user id means that the board has no entries. Ordering by score and taking
// the first entry makes the database send one row instead of the whole board.
Task<std::optional<userIDAndScore>> DataBaseModel::lowestScore(GameGenreEnum genre)
{
    if (!reference)
        co_return std::nullopt;
    const DatabaseResult r =
        co_await reference->child(QStringLiteral("Leaders/") + GenreKey(genre)).orderByChild(QStringLiteral("score")).limitToFirst(1).get();
    if (!r.ok) {
        log::error(QStringLiteral("Error reading the leaderboard from the database"));
        co_return std::nullopt;
    }
    log::info(QStringLiteral("Received the lowest score of the leaderboard"));
    userIDAndScore lowest;
    const QList<DataSnapshot> children = r.snapshot.children();
    if (!children.isEmpty()) {
        const DataSnapshot& first = children.first();
        lowest.score = userInt(first, QStringLiteral("score"));
        lowest.userId = first.key();
        log::info(QStringLiteral("Lowest leaderboard score: %1 (user %2)").arg(lowest.score).arg(lowest.userId));
    }
    co_return lowest;
}

// After a failed read the callback is not called; for an empty board it gets the default value.
void DataBaseModel::GetLowestScoreInGenre(GameGenreEnum genreEnum, std::function<void(userIDAndScore)> callback)
{
    lowestScore(genreEnum).then(this, [callback](const std::optional<userIDAndScore>& lowest) {
        if (lowest)
            callback(*lowest);
    });
}

Task<std::optional<int>> DataBaseModel::userScore(GameGenreEnum genre)
{
    const auto uid = segment(IdKind::UserId, signedInUserId());
    if (!reference || !uid) {
        log::error(QStringLiteral("Error reading the leaderboard from the database"));
        co_return std::nullopt;
    }
    const DatabaseResult r = co_await reference->child(QStringLiteral("Leaders/%1/%2").arg(GenreKey(genre), *uid)).get();
    if (!r.ok) {
        log::error(QStringLiteral("Error reading the leaderboard from the database"));
        co_return std::nullopt;
    }
    QString text = QStringLiteral("-1");
    if (r.snapshot.hasChildren())
        text = r.snapshot.child(QStringLiteral("score")).toText();
    co_return int(text.toDouble());
}

Task<void> DataBaseModel::GetUserScore(GameGenreEnum genreEnum, std::function<void(int)> callback)
{
    QPointer<DataBaseModel> self(this);
    const std::optional<int> score = co_await userScore(genreEnum);
    if (self)
        callback(score.value_or(-1));
}

// Tells a guest whether a score would beat the board's lowest one. A signed-in player gets false,
// since AddLeaderBoardNewScoreAsync handles those scores. The first two answers come before this
// returns, the last one after a database read, and a failed read gives no answer.
void DataBaseModel::CheckLowestGenreScoreForNotLoggedInUser(int score, GameGenreEnum genre, std::function<void(bool)> callback)
{
    if (score == 0) {
        log::info(QStringLiteral("The score is 0: nothing to add"));
        callback(false);
        return;
    }
    if (const AuthModel* auth = AuthModel::Instance(); auth && auth->IsLoggedIn()) {
        callback(false);
        return;
    }
    GetLowestScoreInGenre(genre, [score, callback](const userIDAndScore& lowest) {
        log::info(QStringLiteral("Lowest score for the genre: %1").arg(lowest.score));
        // The comparison is strict: against a lowest score of 50, a score of 50 gives false and 51
        // gives true.
        callback(lowest.score < score);
    });
}

Task<void> DataBaseModel::AddLeaderBoardNewScoreAsync(int score, int round, int level, GameGenreEnum genre,
                                                      std::function<void(BoardSubmission)> callback)
{
    AuthModel* auth = AuthModel::Instance();
    if (score == 0 || !auth || !auth->IsLoggedIn() || !reference) {
        log::info(QStringLiteral("The score is 0 or the player is not signed in: nothing to add"));
        callback(BoardSubmission::NotEntered);
        co_return;
    }
    const orb::UserLoginDetails details = auth->UserLoginDetails;
    const auto uid = segment(IdKind::UserId, details.userId);
    if (!uid) {
        callback(BoardSubmission::NotEntered);
        co_return;
    }
    // One submission at a time: each reads the board after the one before it has written, so two scores
    // of one player (a round and its doubled total) never leave the lower one stored.
    const Task<void> before = boardSubmissions_;
    struct Turn {
        TaskSource<void> done;
        ~Turn() { done.complete(); }   // however this one ends, the next may go
    } turn;
    boardSubmissions_ = turn.done.task();
    // The answers are the signed-in player's, and need this component alive.
    Scope& player = auth->playerScope();
    const auto wait = [this, &player](auto task) { return alive_.watch(player.watch(std::move(task))); };
    co_await wait(before);   // the turn of the one before always ends, whatever became of it
    const auto failed = [&](const QString& what) {
        log::error(QStringLiteral("The leaderboard score was not saved: ") + what);
        callback(BoardSubmission::Failed);
    };

    const QString key = GenreKey(genre);
    const DatabaseReference node = reference->child(QStringLiteral("Leaders/") + key);
    const int max = settings.LeaderBoardMaxScoreRows;
    log::info(QStringLiteral("Attempting to add score %1 %2").arg(objectName()).arg(score));

    // A board once counted full stays full on this device: no more counting reads for it.
    PreferenceStore& prefs = PreferenceStore::instance();
    int count = 0;
    if (prefs.getInt(key, 0) < max) {
        const DatabaseResult counted = co_await wait(node.get());
        if (!counted.ok) {
            failed(counted.error);
            co_return;
        }
        count = counted.snapshot.childrenCount();
        prefs.setInt(key, count);
        log::info(QStringLiteral("The leaderboard %1 has %2 entries").arg(enumName(genre)).arg(count));
    } else {
        log::info(QStringLiteral("Not loading the number of entries from the database"));
        count = max;
    }

    const std::optional<userIDAndScore> lowest = co_await wait(lowestScore(genre));
    if (!lowest) {
        failed(QStringLiteral("the board could not be read"));
        co_return;
    }
    if (lowest->score >= score && count >= max) {
        log::info(QStringLiteral("The score is too low for the leaderboard"));
        callback(BoardSubmission::NotEntered);
        co_return;
    }

    const std::optional<int> stored = co_await wait(userScore(genre));
    if (!stored) {
        failed(QStringLiteral("the player's entry could not be read"));
        co_return;
    }
    const bool userExists = *stored >= 1;
    if (userExists) {
        log::info(QStringLiteral("The player is already on the leaderboard"));
        if (score < *stored) {
            log::info(QStringLiteral("Stopping: the stored score is higher than the player's score"));
            callback(BoardSubmission::NotEntered);
            co_return;
        }
    }

    // The player's entry and, on a full board, the removal of its lowest entry go in one update, so a
    // failed write loses nobody's entry. An empty key would name the whole board: only a real lowest
    // entry is evicted.
    QJsonObject update{{*uid,
                        QJsonObject{{QStringLiteral("score"), score},
                                    {QStringLiteral("country"), details.country},
                                    {QStringLiteral("name"), details.name},
                                    {QStringLiteral("round"), round},
                                    {QStringLiteral("level"), level},
                                    {QStringLiteral("photourl"), details.photoUrl}}}};
    if (count >= max && !userExists && !lowest->userId.isEmpty()) {
        const auto victim = segment(IdKind::UserId, lowest->userId);
        if (!victim) {
            failed(QStringLiteral("the lowest entry has an unusable key"));
            co_return;
        }
        log::info(QStringLiteral("Replacing the lowest entry ") + lowest->userId);
        update.insert(*victim, QJsonValue::Null);
    }
    const DatabaseResult written = co_await wait(node.updateChildren(update));
    if (!written.ok) {
        failed(written.error);
        co_return;
    }
    log::info(QStringLiteral("New high score"));
    callback(BoardSubmission::Entered);
}

// Carries a changed name, country or picture over to the signed-in player's existing board
// entries. The id in userDetails is only tested for being blank; the entries are found by the id
// AuthModel holds.
void DataBaseModel::UpdateLeaderBoardInfoOnUpdate(const orb::UserLoginDetails& userDetails)
{
    if (isBlank(userDetails.userId)) {
        log::warning(QStringLiteral("No user id to update the leaderboard with"));
        return;
    }
    const auto uid = segment(IdKind::UserId, signedInUserId());
    if (!reference || !uid)
        return;
    for (GameGenreEnum genre : AllGenres()) {
        const DatabaseReference entry = reference->child(QStringLiteral("Leaders/%1/%2").arg(GenreKey(genre), *uid));
        // The reference and the details are captured by value because the answers arrive after
        // this method has returned.
        entry.get().then(this, [entry, userDetails](const DatabaseResult& r) {
            // Without this test the update would create an entry with no score on boards where the
            // player has none.
            if (!r.ok || !r.snapshot.hasChildren())
                return;
            entry.updateChildren({{QStringLiteral("country"), userDetails.country},
                                  {QStringLiteral("name"), userDetails.name},
                                  {QStringLiteral("photourl"), userDetails.photoUrl}});
        });
    }
}

// Starts change notices for one genre. The read before it decides whether to listen: after a
// failed read no listener is added, and its rows are not used here.
Task<void> DataBaseModel::AddValueChangedToGenreLeaderBoard(GameGenreEnum genreEnum)
{
    if (!reference)
        co_return;
    const QString key = GenreKey(genreEnum);
    const DatabaseReference node = reference->child(QStringLiteral("Leaders/") + key);
    QPointer<DataBaseModel> self(this);
    const DatabaseResult r = co_await node.orderByChild(QStringLiteral("score")).get();
    if (!self)
        co_return;
    if (!r.ok) {
        log::error(QStringLiteral("Error reading the leaderboard from the database"));
        co_return;
    }
    log::info(QStringLiteral("Listening for changes of the leaderboard"));
    // The mark has to be in the list before the listener is added, or the first notice could
    // arrive unmarked and be passed on as a change.
    firstTimeChangedTriggerList.append(key);
    node.addValueListener(this, [this, key](const ValueChange& change) { HandleValueChanged(key, change); });
}

void DataBaseModel::HandleValueChanged(const QString& genreKey, const ValueChange& notice)
{
    // An error leaves the mark in place, so the first notice that brings data is still the one
    // skipped below.
    if (!notice.error.isEmpty()) {
        log::error(notice.error);
        return;
    }
    // The first notice brings the data the panel has just loaded.
    if (firstTimeChangedTriggerList.removeOne(genreKey))
        return;
    const auto genre = GenreFromKey(genreKey);
    if (!genre)
        return;
    // Children of a listened node come by key; the rows are sorted by score here.
    emit highScoresChanged(*genre, RetriveHighScoreFromSnapshot(notice.snapshot.children()));
}

// The order is ascending, so the last 100 entries are the highest totals and the rows run from the
// lowest to the best, as on the genre boards.
Task<QList<LeaderBoardRow>> DataBaseModel::RetriveTop100XPScoresAsync()
{
    if (!reference)
        throw DatabaseError(QStringLiteral("the database is disabled"));
    const DatabaseResult r =
        co_await reference->child(QStringLiteral("users")).orderByChild(QStringLiteral("stat/TotalKP")).limitToLast(100).get();
    if (!r.ok)
        throw DatabaseError(r.error);
    QList<LeaderBoardRow> rows;
    const QList<DataSnapshot> children = r.snapshot.children();
    for (const DataSnapshot& child : children) {
        // Players without both parts, or with a total of 0, are left out after the read, so fewer
        // than 100 rows may come back.
        if (!child.hasChild(QStringLiteral("stat")) || !child.hasChild(QStringLiteral("info")))
            continue;
        const int total = userInt(child, QStringLiteral("stat/TotalKP"));
        if (total == 0)
            continue;
        LeaderBoardRow row;
        row.score = total;
        row.name = child.hasChild(QStringLiteral("info/Name")) ? userText(child, QStringLiteral("info/Name")) : QStringLiteral("No Name");
        row.level = userInt(child, QStringLiteral("stat/Level"));
        row.country = child.hasChild(QStringLiteral("info/Country")) ? userText(child, QStringLiteral("info/Country")) : QStringLiteral("Unknown");
        const QString photo = userText(child, QStringLiteral("info/PhotoUrl"));
        row.photourl = isBlank(photo) ? kDefaultAvatar : photo;
        row.UserId = child.key();
        rows.append(row);
    }
    // This logs the number of entries read, before the filter, so it can be higher than the number
    // of rows returned.
    log::info(QStringLiteral("Entries of the XP leaderboard: %1").arg(children.size()));
    co_return rows;
}

// Gives the player's place counted from the top, 1 being the best. One more than the row limit
// means "not among the listed players": 101 for a limit of 100.
Task<int> DataBaseModel::RetriveYourXPPosition(QString userId)
{
    const int max = settings.XPMaxScoreRows;
    DataController* data = DataController::Instance();
    // Once the lowest listed total is known, a player below it needs no read: with 500 stored, a
    // total of 400 is answered at once, while 500 is looked up. A stored 0 means not known yet.
    // The total is the local player's, so the shortcut fits only when userId is that player's id.
    if (data && data->LowestScoreTop100XP() > 0 && data->UserTotalKP() < data->LowestScoreTop100XP()) {
        log::info(QStringLiteral("No database read: returning %1").arg(max));
        co_return max + 1;
    }
    // Tested after the shortcut, so a player known to be below the list gets an answer even
    // without a database.
    if (!reference)
        throw DatabaseError(QStringLiteral("the database is disabled"));
    QPointer<DataBaseModel> self(this);
    const DatabaseResult r =
        co_await reference->child(QStringLiteral("users")).orderByChild(QStringLiteral("stat/TotalKP")).limitToLast(max).get();
    if (!r.ok)
        throw DatabaseError(r.error);
    const QList<DataSnapshot> children = r.snapshot.children();
    log::info(QStringLiteral("Entries for the XP position: %1").arg(children.size()));
    log::info(QStringLiteral("Looking for the user id ") + userId);
    int n = 0;
    int place = 0;
    for (const DataSnapshot& child : children) {
        if (!child.hasChild(QStringLiteral("stat")) || !child.hasChild(QStringLiteral("info")))
            continue;
        ++n;
        // The entries come in ascending order, so the first one counted holds the lowest total; it
        // is kept for the shortcut above. DataController is fetched again because it may have gone
        // during the wait.
        if (n == 1 && self && (data = DataController::Instance()))
            data->setLowestScoreTop100XP(userInt(child, QStringLiteral("stat/TotalKP")));
        if (child.key() == userId) {
            place = n;
            log::info(QStringLiteral("Position: %1").arg(place));
        }
    }
    // The place was counted from the lowest entry and is turned round here: of 5 counted players,
    // the third from the bottom gets 5 - 3 + 1 = 3 and the last one gets 1.
    co_return place > 0 ? n - place + 1 : max + 1;
}

} // namespace orb
