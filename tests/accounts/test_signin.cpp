// The sign-in's state handling against the real stand-in: sign-up through the form, a restart restoring the
// player once, what ends a session and what does not, failures that are not success, the guest at start,
// provider restoration and the experience merge.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include "accounts/databasemodel.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "signinfixture.h"

using namespace orb;

namespace accountstest {

using SignIn = SignInTest;

// A guest with experience signs up, the server's records are checked, and then the game is
// restarted on the same saved session. The second half counts log lines to show that the restored
// sign-in runs its loading once and leaves the experience unchanged.
TEST_F(SignIn, SignUpWritesTheRecordsAndARestartRestoresThePlayerOnce)
{
    data->setUserTotalKP(75);   // earned as a guest
    const QString uid = signUpWithForm(QStringLiteral("nova@example.com"), QStringLiteral("Nova"));
    ASSERT_FALSE(uid.isEmpty());
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("email"));
    const QString users = QStringLiteral("users/") + uid;
    // The form's sign-up can return before the record is on the server, so the name is awaited
    // before the other fields are read.
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, users + QStringLiteral("/info/Name")).toString() == QStringLiteral("Nova"); }));
    const QJsonObject info = adminGet(*server, users + QStringLiteral("/info")).toObject();
    EXPECT_EQ(info.value(QStringLiteral("PhotoUrl")).toString(), QStringLiteral("Graphics/Avatar/female/1"));
    EXPECT_EQ(info.value(QStringLiteral("Gender")).toString(), QStringLiteral("f"));
    // The 75 earned as a guest moves into the new account's record.
    EXPECT_EQ(adminGet(*server, users + QStringLiteral("/stat/TotalKP")).toInt(), 75);
    // A new player is on the experience list.
    const QList<LeaderBoardRow> list = await(db->RetriveTop100XPScoresAsync());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().UserId, uid);
    EXPECT_EQ(list.first().name, QStringLiteral("Nova"));
    EXPECT_EQ(top->userName(), QStringLiteral("Nova"));

    // Capturing starts after the sign-up, so the counts below belong to the restart alone.
    log::Capture capture;
    restartGame();
    QSignalSpy notices(auth, &AuthModel::sessionChanged);
    // Being logged in is not enough here: the experience is settled only when the merge is done.
    ASSERT_TRUE(stepUntil([&] { return auth->IsLoggedIn() && auth->mergeDone().isReady(); }));
    // Extra frames give a second, unwanted restore time to show up; counting at once could miss
    // it.
    stepFrames(30);
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_EQ(capture.count(QStringLiteral("[PopulateUserDataEmailLogin] start")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("Loading the experience from the database")), 1);
    // Still 75, not 150: the stored total is taken over, not added to the local one.
    EXPECT_EQ(data->UserTotalKP(), 75);
}

TEST_F(SignIn, OnlyARefusedRefreshTokenEndsTheSession)
{
    const QString uid = signUpWithForm(QStringLiteral("kept@example.com"), QStringLiteral("Kept"));
    ASSERT_FALSE(uid.isEmpty());
    const QString session = Paths::dataDir() + QStringLiteral("/cloud-session.json");

    // No answer at all: still signed in, and the renewal is tried again until the service is back.
    server->stop();
    Task<AuthResult> renewal = AuthClient::instance().idToken(true);
    stepFrames(120);   // two seconds of the loop's clock: the first tries and their back-off
    EXPECT_FALSE(renewal.isReady());
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_TRUE(AuthClient::instance().currentUser().has_value());
    EXPECT_TRUE(QFile::exists(session));
    ASSERT_TRUE(server->restart());
    ASSERT_TRUE(stepUntil([&] { return renewal.isReady(); }, 30000));
    EXPECT_TRUE(renewal.result().ok());
    EXPECT_TRUE(auth->IsLoggedIn());

    // The service refuses the refresh token: the session ends on both sides.
    ASSERT_TRUE(cloudCommand({QStringLiteral("revoke"), uid}));
    const AuthResult refused = await(AuthClient::instance().idToken(true));
    EXPECT_FALSE(refused.ok());
    stepFrames(3);
    EXPECT_FALSE(AuthClient::instance().currentUser().has_value());
    EXPECT_FALSE(auth->IsLoggedIn());
    EXPECT_TRUE(auth->UserLoginDetails.userId.isEmpty());
    EXPECT_EQ(data->LoginProvider(), QString());
    EXPECT_EQ(top->userName(), QStringLiteral("Guest"));
    EXPECT_FALSE(QFile::exists(session));
    EXPECT_TRUE(keychainToken().isEmpty());
}

// Covers results that carry no usable error code, then a real sign-in with the server stopped.
// Callers read 0 as success, so a failure must not come out as 0.
TEST_F(SignIn, FailuresWithoutAnAuthCodeAreNotSuccess)
{
    watchDialogs();
    AuthResult canceled;
    canceled.canceled = true;
    EXPECT_EQ(auth->LogTaskCompletion(canceled, QStringLiteral("Sign-in")), AuthModel::kCanceled);
    AuthResult uncoded;
    // There is an error in the list, but its code is None; the mere presence of the error has to
    // make the result nonzero.
    uncoded.errors.append({AuthErrorCode::None, QStringLiteral("?")});
    EXPECT_NE(auth->LogTaskCompletion(uncoded, QStringLiteral("Sign-in")), 0);

    // A sign-in that gets no answer: the player stays a guest and learns why; the button comes back.
    server->stop();
    login->InputFieldLogInEmail = QStringLiteral("nobody@example.com");
    login->InputFieldLogInPass = QStringLiteral("s3cret-pass");
    // Optional, because 0 is itself a valid code and could not stand for "no answer yet".
    std::optional<int> code;
    QObject::connect(login, &UILoginManager::requestFinished, login, [&](int c) { code = c; });
    login->OnClick_LoginEmail();
    // Checked before any frame is stepped: the button must be off as soon as the click returns,
    // which keeps a second click from starting another sign-in.
    EXPECT_FALSE(login->emailLoginEnabled);
    ASSERT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
    stepFrames(2);
    EXPECT_EQ(*code, int(AuthErrorCode::NetworkRequestFailed));
    EXPECT_TRUE(login->emailLoginEnabled);
    EXPECT_FALSE(auth->IsLoggedIn());
    // Compares the whole list, so a second dialog of this type would fail too.
    EXPECT_EQ(dialogTexts(EnumDialogMessageType::NoInternet), QStringList{QStringLiteral("Please connect to the internet")});
}

TEST_F(SignIn, AGuestAtStartGetsTheHintOnlyAtLevelOne)
{
    for (int level : {1, 3}) {
        data->setUserLevel(level);
        // Cleared before the restart; otherwise the wait below would end at once on the entry left
        // by the first level.
        guestHints.clear();
        restartGame();
        ASSERT_TRUE(stepUntil([&] { return !guestHints.isEmpty(); }));
        // Both levels report one entry, and its value tells them apart: true for level 1, false
        // for level 3.
        EXPECT_EQ(guestHints, QList<bool>{level == 1}) << level;
        EXPECT_FALSE(auth->IsLoggedIn());
    }
}

TEST_F(SignIn, ProviderIsRestoredFromTheAccountWhenThePreferencesWereDeleted)
{
    const QString uid = signUpWithForm(QStringLiteral("again@example.com"), QStringLiteral("Again"));
    ASSERT_FALSE(uid.isEmpty());
    // Only the provider is cleared. The session is still there, so the restart signs the player in
    // and has to find the provider again from the account.
    data->setLoginProvider(QString());   // the app's preferences were deleted
    restartGame();
    ASSERT_TRUE(stepUntil([&] { return auth->IsLoggedIn() && !data->LoginProvider().isEmpty(); }));
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("email"));

    // From the address's providers, and "facebook" when nothing is known.
    struct Case {
        QString email;
        QString expected;
    };
    for (const Case& c : {Case{QStringLiteral("again@example.com"), QStringLiteral("email")},
                          Case{QStringLiteral("unknown@example.com"), QStringLiteral("facebook")},
                          Case{QString(), QStringLiteral("facebook")}}) {
        // Needed before each case, because a provider that is already set is left alone, as the
        // "apple" check below shows.
        data->setLoginProvider(QString());
        await(auth->CheckAndSetUserProviderIncasePrefsDeleted(c.email));
        EXPECT_EQ(data->LoginProvider(), c.expected) << c.email.toStdString();
    }
    // The address belongs to an e-mail account, so a lookup would give "email"; the stored "apple"
    // has to win.
    data->setLoginProvider(QStringLiteral("apple"));
    await(auth->CheckAndSetUserProviderIncasePrefsDeleted(QStringLiteral("again@example.com")));
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("apple"));
}

// --- the experience merge ---

struct MergeCase {
    const char* name;
    const char* stored;    // the "stat" record before the sign-in; nullptr: none
    bool failRead;         // the read of the record fails
    int level, levelKP, totalKP;     // the local values afterwards
    const char* storedAfter;         // the record afterwards
};

// One run per MergeCase: the server's record and the local values are set to differ, the player
// signs in, and both sides are compared with the row.
class Merge : public SignInTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(Merge, FollowsTheMergeTable)
{
    const MergeCase& c = GetParam();
    const QString uid = signUp(QStringLiteral("merge@example.com"));
    const QString stat = QStringLiteral("users/") + uid + QStringLiteral("/stat");
    // The sign-up is needed just for the account. Signing out lets the sign-in further down do the
    // merge against the record prepared here.
    AuthClient::instance().signOut();
    stepFrames(3);
    if (c.stored)
        ASSERT_TRUE(adminPut(*server, stat, c.stored));
    else
        ASSERT_TRUE(adminSend(*server, "DELETE", stat, {}));
    // Set after the sign-out, so these count as a guest's progress. They differ from the stored
    // numbers in the table, so the result shows which side won.
    data->setUserLevel(2);
    data->setUserLevelKP(30);
    data->setUserTotalKP(630);
    // Stops the server when the login is announced. Earlier, the sign-in itself would fail; at
    // this point it has succeeded and the read of the record gets no answer.
    if (c.failRead)
        QObject::connect(auth, &AuthModel::sessionChanged, auth, [&] { if (auth->IsLoggedIn()) server->stop(); });
    await(auth->SigninWithEmailCredentialAsync(QStringLiteral("merge@example.com"), QStringLiteral("s3cret-pass")));
    // The merge has its own task, which can end after the sign-in's, so it is awaited separately.
    ASSERT_TRUE(stepUntil([&] { return auth->mergeDone().isReady(); }, 20000));
    EXPECT_EQ(data->UserLevel(), c.level);
    EXPECT_EQ(data->UserLevelKP(), c.levelKP);
    EXPECT_EQ(data->UserTotalKP(), c.totalKP);
    if (c.failRead)
        ASSERT_TRUE(server->restart());
    // The whole object is compared, so a field added by the merge would fail as well. In
    // "OnlyTotal" the record must not gain a Level.
    EXPECT_EQ(adminGet(*server, stat).toObject(), QJsonDocument::fromJson(c.storedAfter).object());
}

// A record that exists wins even when incomplete: "OnlyTotal" gives level 1 and 0 points, not the
// local 2 and 30. A missing record is filled from the local values. A failed read must not be
// taken for a missing one: the player keeps 630, and the stored 5000 is not overwritten.
INSTANTIATE_TEST_SUITE_P(
    Table, Merge,
    ::testing::Values(
        MergeCase{"RecordPresent", R"({"Level":3,"LevelKP":10,"TotalKP":900})", false, 3, 10, 900, R"({"Level":3,"LevelKP":10,"TotalKP":900})"},
        MergeCase{"RecordAbsent", nullptr, false, 2, 30, 630, R"({"Level":2,"LevelKP":30,"TotalKP":630})"},
        MergeCase{"OnlyTotal", R"({"TotalKP":4321})", false, 1, 0, 4321, R"({"TotalKP":4321})"},
        MergeCase{"FailedRead", R"({"Level":5,"LevelKP":1,"TotalKP":5000})", true, 2, 30, 630, R"({"Level":5,"LevelKP":1,"TotalKP":5000})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, ThreeInvitationsGiveThreeDialogsThreeRemovalsAndOneBonus)
{
    watchDialogs();
    const QString uid = signUp(QStringLiteral("host@example.com"));
    for (const char* friendId : {"friendA", "friendB", "friendC"})
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/%1/rewards/%2").arg(uid, QLatin1String(friendId)),
                             QStringLiteral(R"({"ToName":"<b>%1</b>","RewardType":"Invite","CreateDate":"1/1/26"})").arg(QLatin1String(friendId)).toUtf8()));
    // At level 3 with 700 of its 1800 points, the bonus is what the next level lacks, plus one.
    data->setUserLevel(3);
    data->setUserLevelKP(700);
    top->InitTopProfileButton();
    const int before = data->UserTotalKP();
    const int bonus = top->GetKPProgressBarMax() - 700 + 1;
    ASSERT_EQ(bonus, 1101);
    const RecordRead<QList<UserRequestRewardClass>> rewards = await(db->RetriveInviteRewardsAsync());
    ASSERT_TRUE(rewards.ok);
    ASSERT_EQ(rewards.record->size(), 3);
    await(auth->rewardUserForInvites(*rewards.record), 20000);
    stepFrames(3);
    const QStringList texts = dialogTexts(EnumDialogMessageType::Reward);
    ASSERT_EQ(texts.size(), 3);
    // The friend's name is text, not markup.
    EXPECT_EQ(texts.first(), QStringLiteral("You were ranked up by inviting <color=black>&lt;b&gt;friendA&lt;/b&gt;!</color>"));
    EXPECT_EQ(data->UserTotalKP(), before + bonus);
    EXPECT_EQ(data->UserLevel(), 4);
    EXPECT_EQ(data->UserLevelKP(), 1);
    EXPECT_EQ(top->level(), 4);
    // The top bar counts the bonus onto the total it shows.
    const int shownBefore = top->totalKP();
    stepUntil([&] { return top->totalKP() >= shownBefore + bonus; }, 20000);
    EXPECT_EQ(top->totalKP(), data->UserTotalKP());
    EXPECT_TRUE(adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/rewards")).isNull());
    EXPECT_EQ(adminGet(*server, QStringLiteral("users/") + uid + QStringLiteral("/stat/TotalKP")).toInt(), before + bonus);
}

} // namespace accountstest
