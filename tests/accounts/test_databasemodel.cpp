// DataBaseModel against the real stand-in: the player-record read rules, the removals of an account, the
// score submission table, the leaderboard rows, the change listener and the experience list and position.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "cloudfixture.h"
#include "core/datacontroller.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"

using namespace orb;

namespace accountstest {

namespace {
// Builds the compact JSON body of one board entry. Country, level and picture are fixed, so tests
// can tell entries apart by name, score and round alone. The round defaults to 1, which lets a
// test that submits another round see whether an entry was rewritten.
QByteArray entry(const QString& name, int score, int round = 1)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("score"), score}, {QStringLiteral("round"), round},
                                     {QStringLiteral("country"), QStringLiteral("Chile")}, {QStringLiteral("level"), 2},
                                     {QStringLiteral("photourl"), QStringLiteral("Graphics/Avatar/male/1")}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

using DataBaseRecords = AccountsTest;

// Walks one player through three states: no info node, a record with an empty picture, and a
// record with a picture. The first two must look the same to the caller.
TEST_F(DataBaseRecords, BlankPictureCountsAsNoRecordLikeAMissingNode)
{
    const QString uid = signUp(QStringLiteral("info@example.com"));
    // The outer optional tells whether the callback ran, the inner one whether a record was found.
    // The callback writes to a local by reference, so the task has to be ready before the lambda
    // returns. A callback that did not run fails the expectation first and is then returned as no
    // record.
    auto read = [&] {
        std::optional<std::optional<UserPersonalInfoClass>> got;
        Task<void> t = db->GetUserPersonalData([&](std::optional<UserPersonalInfoClass> info) { got = info; });
        EXPECT_TRUE(stepUntil([&] { return t.isReady(); }));
        EXPECT_TRUE(got.has_value());
        return got.value_or(std::nullopt);
    };
    EXPECT_FALSE(read().has_value());   // no "info" node

    db->SaveUserPersonalInfoData(QStringLiteral("Peru"), QStringLiteral("f"), QStringLiteral("info@example.com"), QStringLiteral("Ana"), QString(), uid);
    stepFrames(20);
    // The save hands back nothing that is awaited here, so the test polls the server's own copy
    // until the node appears. Reading earlier could find the missing node again and pass for the
    // wrong reason.
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/info")).isObject(); }));
    EXPECT_FALSE(read().has_value());   // "PhotoUrl" is ""

    // The id passed here is not the player's, yet the new picture is awaited under the player's
    // own node: the write goes by the signed-in user and not by this argument.
    db->UpdateSpecificPerosnalInfo(UserInfoChildrenNamesEnum::PhotoUrl, QStringLiteral("any-id"), QStringLiteral("Graphics/Avatar/female/2"));
    ASSERT_TRUE(stepUntil([&] {
        return adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/info/PhotoUrl")).toString() == QStringLiteral("Graphics/Avatar/female/2");
    }));
    const auto info = read();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Country, QStringLiteral("Peru"));
    EXPECT_EQ(info->Gender, QStringLiteral("f"));
    EXPECT_EQ(info->Name, QString());   // not read
    // Written whole in the stored key order, the unset picture as "".
    const QJsonObject stored = adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/info")).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("Name")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(stored.value(QStringLiteral("Email")).toString(), QStringLiteral("info@example.com"));
}

TEST_F(DataBaseRecords, StatWithOnlyTotalReadsZerosForTheRest)
{
    const QString uid = signUp(QStringLiteral("stat@example.com"));
    auto load = [&] {
        std::optional<std::optional<UserGameStatClass>> got;
        db->LoadUserStatData(uid, [&](std::optional<UserGameStatClass> s) { got = s; });
        EXPECT_TRUE(stepUntil([&] { return got.has_value(); }));
        return got.value_or(std::nullopt);
    };
    // The sign-in's merge stored the new player's values; without them there is no record.
    ASSERT_TRUE(adminSend(*server, "DELETE", QStringLiteral("users/") + uid + QStringLiteral("/stat"), {}));
    EXPECT_FALSE(load().has_value());
    ASSERT_TRUE(await(DatabaseClient::root().child(QStringLiteral("users/") + uid + QStringLiteral("/stat")).setRawJson(R"({"TotalKP":4321})")).ok);
    const auto stat = load();
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->Level, 0);
    EXPECT_EQ(stat->LevelKP, 0);
    EXPECT_EQ(stat->TotalKP, 4321);

    data->setUserLevel(4);
    data->setUserLevelKP(120);
    data->setUserTotalKP(5520);
    await(db->SaveUserGameStatDataFromPrefsAsync());
    EXPECT_EQ(adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/stat")).toObject(),
              (QJsonObject{{QStringLiteral("Level"), 4}, {QStringLiteral("LevelKP"), 120}, {QStringLiteral("TotalKP"), 5520}}));
}

TEST_F(DataBaseRecords, RewardsAndChallengesRoundTrip)
{
    const QString inviter = signUp(QStringLiteral("inviter@example.com"));
    QList<UserRequestRewardClass> rewards{UserRequestRewardClass()};
    bool called = false;
    db->RetriveInviteRewards([&](QList<UserRequestRewardClass> r) { rewards = r; called = true; });
    ASSERT_TRUE(stepUntil([&] { return called; }));
    EXPECT_TRUE(rewards.isEmpty());

    const QString invitee = signUp(QStringLiteral("invitee@example.com"));
    // Rewards are the server's to write (its invitation redemption); here the operator stands in for it.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("users/%1/rewards/%2").arg(inviter, invitee),
                         R"({"ToName":"Zed","RewardType":"Invite","CreateDate":"01/01/2027"})"));

    UserFireBaseArtistChallengesClass progress;
    progress.artistname = QStringLiteral("Band");
    progress.level = 3;
    progress.genretagid = 16;
    db->SaveChallengesToUser(invitee, QStringLiteral("a1b2-c3"), progress);
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/challenges/artists/a1b2-c3").arg(invitee)).isObject(); }));
    const QList<UserArtistChallengesClass> challenges = await(db->RetriveChallengesFromUserAsync(invitee));
    ASSERT_EQ(challenges.size(), 1);
    EXPECT_EQ(challenges.first().mbid, QStringLiteral("a1b2-c3"));
    EXPECT_EQ(challenges.first().name, QStringLiteral("Band"));
    EXPECT_EQ(challenges.first().level, 3);
    EXPECT_EQ(challenges.first().genre_tag_id, 16);

    AuthClient::instance().signOut();
    ASSERT_TRUE(await(AuthClient::instance().signInWithCredential(AuthCredential::fromEmail(QStringLiteral("inviter@example.com"), QStringLiteral("s3cret-pass")))).ok());
    stepFrames(2);
    called = false;
    db->RetriveInviteRewards([&](QList<UserRequestRewardClass> r) { rewards = r; called = true; });
    ASSERT_TRUE(stepUntil([&] { return called; }));
    ASSERT_EQ(rewards.size(), 1);
    EXPECT_EQ(rewards.first().FromFireBaseUserId, invitee);
    EXPECT_EQ(rewards.first().ToName, QStringLiteral("Zed"));
    EXPECT_EQ(rewards.first().RewardType, QStringLiteral("Invite"));
    EXPECT_TRUE(rewards.first().Request_Object_Id.isEmpty());
}

TEST_F(DataBaseRecords, DeletingAPlayerIssuesTenRemovals)
{
    const QString uid = signUp(QStringLiteral("gone@example.com"));
    ASSERT_TRUE(await(DatabaseClient::root().child(QStringLiteral("users/") + uid + QStringLiteral("/stat")).setRawJson(R"({"Level":1,"LevelKP":0,"TotalKP":5})")).ok);
    ASSERT_TRUE(await(DatabaseClient::root().child(QStringLiteral("Leaders/hiphop/") + uid).setRawJson(entry(QStringLiteral("G"), 40))).ok);
    log::Capture capture;
    db->DeleteUserFromDataBase(uid);
    ASSERT_TRUE(stepUntil([&] { return capture.count(QStringLiteral("from database from genre")) == 9; }));
    ASSERT_TRUE(stepUntil([&] { return capture.contains(QStringLiteral("Deleted user %1 from database").arg(uid)); }));
    EXPECT_EQ(capture.count(QStringLiteral("Deleting from genre ")), 9);
    for (const char* key : {"rock", "pop", "electronic", "hiphop", "dance", "rap", "country", "french", "latin"})
        EXPECT_TRUE(capture.contains(QStringLiteral("Deleted user %1 from database from genre %2").arg(uid, QLatin1String(key)))) << key;
    EXPECT_TRUE(adminGet(*server, QStringLiteral("users/") + uid).isNull());
    EXPECT_TRUE(adminGet(*server, QStringLiteral("Leaders/hiphop/") + uid).isNull());
}

// Takes the update notice through three cases: absent, present with one field left out, and asked
// for when the database is not initialised.
TEST_F(DataBaseRecords, MissingUpdateNoticeCallsBackWithNothing)
{
    // An outer value with an empty inner one means the callback ran and reported no notice. The
    // returned task is itself optional, since no task is started when the database is missing.
    std::optional<std::optional<NotificationDataRecived>> got;
    auto task = db->GetNotificationIfAny([&](std::optional<NotificationDataRecived> n) { got = n; });
    ASSERT_TRUE(task.has_value());
    ASSERT_TRUE(stepUntil([&] { return task->isReady(); }));
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());

    ASSERT_TRUE(adminPut(*server, QStringLiteral("UpdateNotification"), R"({"Title":"New","BelowVersion":1.5,"IsCritical":true})"));
    // Emptied so that the checks below speak about the second call and not the first.
    got.reset();
    task = db->GetNotificationIfAny([&](std::optional<NotificationDataRecived> n) { got = n; });
    ASSERT_TRUE(stepUntil([&] { return task->isReady(); }));
    ASSERT_TRUE(got.has_value() && got->has_value());
    EXPECT_EQ((*got)->Title, QStringLiteral("New"));
    EXPECT_FLOAT_EQ((*got)->BelowVersion, 1.5f);
    EXPECT_TRUE((*got)->IsCritical);
    // The stored JSON has no such field, and an absent flag reads as false.
    EXPECT_FALSE((*got)->IsDisableUpdateButton);

    // From here the model has no database, so this case comes last. The call must return no task
    // and leave its callback alone; the FAIL inside the lambda reports a callback that runs
    // anyway.
    db->InitializeDatabase(false);
    log::Capture capture;
    EXPECT_FALSE(db->GetNotificationIfAny([](std::optional<NotificationDataRecived>) { FAIL(); }).has_value());
    EXPECT_TRUE(capture.contains(QStringLiteral("Database is missing")));
}

// --- leaderboards ---

class LeaderBoard : public AccountsTest {
protected:
    // Lowers the server's limit to three entries, so a test can fill a board with three writes.
    QStringList serverArgs() const override { return {QStringLiteral("--max-leaders"), QStringLiteral("3")}; }

    // Whether the score entered the board; nothing when no answer came.
    std::optional<bool> submit(int score, int round, GameGenreEnum genre = GameGenreEnum::rock)
    {
        std::optional<bool> answer;
        int calls = 0;
        Task<void> t = db->AddLeaderBoardNewScoreAsync(score, round, 7, genre, [&](BoardSubmission outcome) {
            EXPECT_NE(outcome, BoardSubmission::Failed);
            answer = outcome == BoardSubmission::Entered;
            ++calls;
        });
        EXPECT_TRUE(stepUntil([&] { return t.isReady(); }));
        EXPECT_LE(calls, 1);
        return answer;
    }
};

// One row of the submission table: the board before, the score submitted and the board expected
// after. Scores of others become entries other0, other1 and so on, and together with the player's
// own entry they must not exceed the limit of three.
struct SubmissionCase {
    const char* name;
    QList<int> others;   // scores of other players' entries
    int own;             // the player's stored score; -1 for none
    int score;
    bool accepted;
    int storedAfter;     // the player's score afterwards; -1 for none
    bool lowestRemoved;
};

class LeaderSubmission : public LeaderBoard, public ::testing::WithParamInterface<SubmissionCase> {};

// Seeds the board through the admin side, submits once as a signed-in player, then compares the
// stored board with the row.
TEST_P(LeaderSubmission, FollowsTheSubmissionTable)
{
    const SubmissionCase& c = GetParam();
    const QString uid = signUp(QStringLiteral("player@example.com"));
    // These details differ from what entry() writes, so an accepted score shows as a new name and
    // picture on the stored entry.
    setDetails(QStringLiteral("Me"), QStringLiteral("Norway"), QStringLiteral("https://pictures.example/me.png"));
    for (int i = 0; i < c.others.size(); ++i)
        ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rock/other%1").arg(i), entry(QStringLiteral("O%1").arg(i), c.others[i])));
    if (c.own >= 0) {
        ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rock/") + uid, entry(QStringLiteral("Old name"), c.own)));
    }

    // Round 4 differs from the seeded round 1, so the round shows whether the entry was really
    // rewritten.
    const std::optional<bool> answer = submit(c.score, 4);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.accepted);

    const QJsonObject board = adminGet(*server, QStringLiteral("Leaders/rock")).toObject();
    if (c.storedAfter < 0) {
        EXPECT_FALSE(board.contains(uid));
    } else {
        const QJsonObject mine = board.value(uid).toObject();
        EXPECT_EQ(mine.value(QStringLiteral("score")).toInt(), c.storedAfter);
        // A refused score is checked by its stored value alone. In the row with 50 stored and 30
        // submitted, the 50 has to survive.
        if (c.accepted) {
            EXPECT_EQ(mine.value(QStringLiteral("round")).toInt(), 4);
            EXPECT_EQ(mine.value(QStringLiteral("name")).toString(), QStringLiteral("Me"));
            EXPECT_EQ(mine.value(QStringLiteral("photourl")).toString(), QStringLiteral("https://pictures.example/me.png"));
        }
    }
    if (!c.others.isEmpty()) {
        // The position of the smallest score is also the number in that entry's key. For 20, 30,
        // 40 it is 0, so other0 is the entry expected to go when 25 is accepted.
        const int lowestOther = int(std::min_element(c.others.begin(), c.others.end()) - c.others.begin());
        EXPECT_EQ(!board.contains(QStringLiteral("other%1").arg(lowestOther)), c.lowestRemoved);
    }
    // Holds for accepted scores too: with 20, 30, 40 and a new 25, the 20 leaves and three entries
    // remain.
    EXPECT_LE(board.size(), 3);
}

// On a full board a score must be strictly above the lowest: against 20, 30, 40 a 20 is refused
// and a 25 replaces the 20. A player's own higher score is kept, so 30 does not replace 50. An
// equal score is rewritten while there is room, but refused when the board is full and the own
// entry is the lowest. When the player already has an entry on a full board, as with 25 raised to
// 40, it is rewritten and nobody is removed.
INSTANTIATE_TEST_SUITE_P(
    Rows, LeaderSubmission,
    ::testing::Values(SubmissionCase{"NotFullNoEntry", {50}, -1, 10, true, 10, false},
                      SubmissionCase{"FullNoEntryNotAboveLowest", {20, 30, 40}, -1, 20, false, -1, false},
                      SubmissionCase{"FullNoEntryAboveLowest", {20, 30, 40}, -1, 25, true, 25, true},
                      SubmissionCase{"EntryHigherThanNewScore", {20}, 50, 30, false, 50, false},
                      SubmissionCase{"NotFullEqualScoreRewrites", {20}, 50, 50, true, 50, false},
                      SubmissionCase{"FullEntryRewrittenNobodyRemoved", {20, 30}, 25, 40, true, 40, false},
                      SubmissionCase{"FullOwnLowestEntryEqual", {30, 40}, 20, 20, false, 20, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeaderBoard, ZeroScoreOrGuestIsRefusedWithoutReading)
{
    // Must come before signUp, while nobody is signed in. The score of 500 would be good enough,
    // so the refusal is due to the guest alone.
    EXPECT_EQ(submit(500, 1), std::optional<bool>(false));   // a guest
    signUp(QStringLiteral("zero@example.com"));
    log::Capture capture;
    EXPECT_EQ(submit(0, 1), std::optional<bool>(false));
    EXPECT_TRUE(capture.contains(QStringLiteral("The score is 0 or the player is not signed in: nothing to add")));
    // This message belongs to reading the board's lowest score; its absence shows that the refusal
    // came before that read.
    EXPECT_FALSE(capture.contains(QStringLiteral("Received the lowest score of the leaderboard")));
}

// The enum is spelled hip_hop but the stored key is hiphop. The same key names the board's node
// and the remembered count, so both conversions have to agree with it.
TEST_F(LeaderBoard, HipHopUsesItsKeyForNodeAndCount)
{
    const QString uid = signUp(QStringLiteral("hh@example.com"));
    setDetails(QStringLiteral("H"), QStringLiteral("Chile"), QString());
    EXPECT_EQ(DataBaseModel::GenreKey(GameGenreEnum::hip_hop), QStringLiteral("hiphop"));
    EXPECT_EQ(DataBaseModel::GenreFromKey(QStringLiteral("hiphop")), std::optional<GameGenreEnum>(GameGenreEnum::hip_hop));
    EXPECT_EQ(submit(77, 2, GameGenreEnum::hip_hop), std::optional<bool>(true));
    EXPECT_EQ(adminGet(*server, QStringLiteral("Leaders/hiphop/%1/score").arg(uid)).toInt(), 77);
    EXPECT_EQ(PreferenceStore::instance().getInt(QStringLiteral("hiphop")), 0);   // counted before the entry was added
    // A node named after the enum spelling would be a second board that the key lookup does not
    // reach.
    EXPECT_TRUE(adminGet(*server, QStringLiteral("Leaders/hip_hop")).isNull());
}

TEST_F(LeaderBoard, FullBoardIsCountedOnceThenRemembered)
{
    signUp(QStringLiteral("count@example.com"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/pop/o%1").arg(i), entry(QStringLiteral("O"), 100 + i)));
    std::optional<bool> first;
    db->AddLeaderBoardNewScoreAsync(5, 1, 1, GameGenreEnum::pop, [&](BoardSubmission r) { first = r == BoardSubmission::Entered; });
    ASSERT_TRUE(stepUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(*first);
    EXPECT_EQ(PreferenceStore::instance().getInt(QStringLiteral("pop")), 3);
    log::Capture capture;
    std::optional<bool> second;
    db->AddLeaderBoardNewScoreAsync(6, 1, 1, GameGenreEnum::pop, [&](BoardSubmission r) { second = r == BoardSubmission::Entered; });
    ASSERT_TRUE(stepUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(capture.contains(QStringLiteral("Not loading the number of entries from the database")));
}

// No one signs up in this test. The check compares a score with the lowest entry and stores
// nothing on the board.
TEST_F(LeaderBoard, GuestQualifiesAgainstTheLowestEntry)
{
    auto check = [&](int score) {
        std::optional<bool> answer;
        db->CheckLowestGenreScoreForNotLoggedInUser(score, GameGenreEnum::french, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(stepUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };
    // Needs the board still empty, so it runs before the entry is written. Any score above 0
    // passes here.
    EXPECT_TRUE(check(1));    // an empty board: lowest 0 with an empty key
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/french/f1"), entry(QStringLiteral("F"), 300)));
    // The board has one entry and room for two more, yet an equal score is refused: the check goes
    // by the lowest score and not by free places. 301 is the first score to pass.
    EXPECT_FALSE(check(300));
    EXPECT_TRUE(check(301));
    EXPECT_FALSE(check(0));
}

TEST_F(LeaderBoard, RowsReadUnknownCountryAndDefaultAvatarSortedByScore)
{
    // Each row lacks something different: Zoe has no country and a picture of blanks, Abe has no
    // round or level, and Max has a name and score alone.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rap"),
                         R"({"z":{"name":"Zoe","score":30,"round":2,"level":5,"photourl":"  "},
                             "a":{"name":"Abe","score":10,"country":"Peru","photourl":"https://p.example/a.png"},
                             "m":{"name":"Max","score":30}})"));
    const QList<LeaderBoardRow> rows = await(db->RetriveLeaderBoardAsync(GameGenreEnum::rap));
    ASSERT_EQ(rows.size(), 3);
    // Rows come lowest score first, so Abe with 10 leads and the two scores of 30 follow.
    EXPECT_EQ(rows[0].UserId, QStringLiteral("a"));
    EXPECT_EQ(rows[0].country, QStringLiteral("Peru"));
    EXPECT_EQ(rows[0].photourl, QStringLiteral("https://p.example/a.png"));
    EXPECT_EQ(rows[1].UserId, QStringLiteral("m"));   // equal scores keep the order read (by key)
    EXPECT_EQ(rows[2].UserId, QStringLiteral("z"));
    EXPECT_EQ(rows[2].country, QStringLiteral("Unknown"));
    EXPECT_EQ(rows[2].photourl, QStringLiteral("Graphics/Avatar/User-Login"));
    EXPECT_EQ(rows[2].round, 2);
    EXPECT_EQ(rows[1].level, 0);
    // Here country is the music genre, not the field of a row. A board without entries gives an
    // empty list.
    EXPECT_TRUE(await(db->RetriveLeaderBoardAsync(GameGenreEnum::country)).isEmpty());
}

// Registering the listener brings one notice for what the board already holds. That one must be
// swallowed, and the next real change must emit the signal.
TEST_F(LeaderBoard, ChangeListenerSkipsItsFirstNotice)
{
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/hiphop/h1"), entry(QStringLiteral("H1"), 10)));
    QSignalSpy changed(db, &DataBaseModel::highScoresChanged);
    Task<void> t = db->AddValueChangedToGenreLeaderBoard(GameGenreEnum::hip_hop);
    ASSERT_TRUE(stepUntil([&] { return t.isReady(); }));
    // The genre's key marks a first notice still to come. It is taken off the list when that
    // notice arrives, which is what the next wait looks for.
    EXPECT_EQ(db->firstTimeChangedTriggerList, QStringList{QStringLiteral("hiphop")});
    ASSERT_TRUE(stepUntil([&] { return db->firstTimeChangedTriggerList.isEmpty(); }));
    // Gives a wrongly emitted signal time to arrive before the count is checked.
    stepFrames(10);
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/hiphop/h0"), entry(QStringLiteral("H0"), 5)));
    ASSERT_TRUE(stepUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.first().at(0).value<GameGenreEnum>(), GameGenreEnum::hip_hop);
    // The signal carries the genre and then the whole board, not just the changed entry: both rows
    // are there, with 5 ahead of 10.
    const auto rows = changed.first().at(1).value<QList<LeaderBoardRow>>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.first().name, QStringLiteral("H0"));
}

TEST_F(LeaderBoard, UpdatingDetailsRewritesOnlyExistingEntries)
{
    const QString uid = signUp(QStringLiteral("rename@example.com"));
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rock/") + uid, entry(QStringLiteral("Old"), 60, 3)));
    // Works on a copy of the signed-in details; the three changed fields reach the model through
    // the call below.
    UserLoginDetails details = auth->UserLoginDetails;
    details.name = QStringLiteral("New");
    details.country = QStringLiteral("Iceland");
    details.photoUrl = QStringLiteral("Graphics/Avatar/male/4");
    db->UpdateLeaderBoardInfoOnUpdate(details);
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("Leaders/rock/%1/name").arg(uid)).toString() == QStringLiteral("New"); }));
    const QJsonObject mine = adminGet(*server, QStringLiteral("Leaders/rock/") + uid).toObject();
    EXPECT_EQ(mine.value(QStringLiteral("country")).toString(), QStringLiteral("Iceland"));
    // Score and round must outlive the change of details, so 60 and 3 are expected as seeded.
    EXPECT_EQ(mine.value(QStringLiteral("score")).toInt(), 60);
    EXPECT_EQ(mine.value(QStringLiteral("round")).toInt(), 3);
    // An unwanted entry on another board could arrive later than the rock update, so some frames
    // pass before its absence is checked.
    stepFrames(20);
    EXPECT_TRUE(adminGet(*server, QStringLiteral("Leaders/pop/") + uid).isNull());
}

// --- experience list and position ---

class LeaderExperience : public AccountsTest {
protected:
    // Seeds one player per rule: a total of 0, no info node, an info node without a name, and a
    // complete record. It returns void because ASSERT_TRUE needs that.
    void seedPlayers()
    {
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/zero"), R"({"stat":{"TotalKP":0,"Level":1},"info":{"Name":"Zero"}})"));
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/noinfo"), R"({"stat":{"TotalKP":900,"Level":4}})"));
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/noname"), R"({"stat":{"TotalKP":300,"Level":2},"info":{"PhotoUrl":""}})"));
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/top"),
                             R"({"stat":{"TotalKP":800,"Level":6},"info":{"Name":"Top","Country":"Spain","PhotoUrl":"Graphics/Avatar/female/1"}})"));
    }
};

// Of the four seeded players two remain. The 900 of noinfo would be the highest total, but it is
// dropped for want of an info node, and the 0 is dropped as well. The rest come lowest first, 300
// before 800.
TEST_F(LeaderExperience, TopListSkipsZeroTotalsAndPlayersWithoutInfo)
{
    seedPlayers();
    const QList<LeaderBoardRow> rows = await(db->RetriveTop100XPScoresAsync());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].UserId, QStringLiteral("noname"));
    EXPECT_EQ(rows[0].name, QStringLiteral("No Name"));
    EXPECT_EQ(rows[0].country, QStringLiteral("Unknown"));
    EXPECT_EQ(rows[0].photourl, QStringLiteral("Graphics/Avatar/User-Login"));
    EXPECT_EQ(rows[0].score, 300);
    EXPECT_EQ(rows[1].UserId, QStringLiteral("top"));
    EXPECT_EQ(rows[1].level, 6);
    EXPECT_EQ(rows[1].country, QStringLiteral("Spain"));
}

TEST_F(LeaderExperience, PositionCountsFromTheTopAndSkipsTheReadWhenBelowTheLowest)
{
    seedPlayers();
    const QString uid = signUp(QStringLiteral("xp@example.com"));
    ASSERT_TRUE(await(DatabaseClient::root().child(QStringLiteral("users/") + uid).setRawJson(R"({"stat":{"Level":1,"LevelKP":0,"TotalKP":500},"info":{"Name":"Me"}})")).ok);

    // Counted: zero(0), noname(300), me(500), top(800); noinfo is read but not counted.
    EXPECT_EQ(await(db->RetriveYourXPPosition(uid)), 2);
    EXPECT_EQ(data->LowestScoreTop100XP(), 0);
    EXPECT_EQ(await(db->RetriveYourXPPosition(QStringLiteral("top"))), 1);
    EXPECT_EQ(await(db->RetriveYourXPPosition(QStringLiteral("stranger"))), 6);

    data->setLowestScoreTop100XP(1000);
    data->setUserTotalKP(10);
    server->stop();
    log::Capture capture;
    EXPECT_EQ(await(db->RetriveYourXPPosition(uid)), 6);
    EXPECT_TRUE(capture.contains(QStringLiteral("No database read: returning 5")));
}

} // namespace accountstest
