// The engine layer's hosted-service clients against the real stand-in: database reads, writes, conditional
// writes and ordered queries, event-stream listeners, the auth client's session and error codes, the
// analytics events and the push-message stream.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <httplib.h>

#include "accounts/analyticsmodel.h"
#include "accounts/authmodel.h"
#include "accounts/crashlyticsmanager.h"
#include "accounts/firebasemanager.h"
#include "accounts/pushmessagesmodel.h"
#include "cloudfixture.h"
#include "rsa_key.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/cloud/cloudapp.h"
#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/settings.h"

using namespace orb;

namespace accountstest {

using CloudDatabase = AccountsTest;

TEST_F(CloudDatabase, WritesReadsUpdatesAndRemovesAPlayersNode)
{
    const QString uid = signUp(QStringLiteral("rw@example.com"));
    // The player's free-form node (the experience record may not shrink).
    const DatabaseReference stat = DatabaseClient::root().child(QStringLiteral("multiplayer/") + uid);
    ASSERT_TRUE(await(stat.setRawJson(R"({"Level":2,"LevelKP":50,"TotalKP":1250})")).ok);

    DatabaseResult read = await(stat.get());
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.snapshot.key(), uid);
    EXPECT_EQ(read.snapshot.childrenCount(), 3);
    EXPECT_EQ(read.snapshot.child(QStringLiteral("TotalKP")).toInteger(), 1250);

    ASSERT_TRUE(await(stat.updateChildren({{QStringLiteral("Level"), 3}})).ok);
    ASSERT_TRUE(await(stat.child(QStringLiteral("LevelKP")).setValue(7)).ok);
    read = await(stat.get());
    EXPECT_EQ(read.snapshot.child(QStringLiteral("Level")).toInteger(), 3);
    EXPECT_EQ(read.snapshot.child(QStringLiteral("LevelKP")).toInteger(), 7);
    EXPECT_EQ(read.snapshot.child(QStringLiteral("TotalKP")).toInteger(), 1250);   // left as it was

    ASSERT_TRUE(await(stat.remove()).ok);
    read = await(stat.get());
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.snapshot.exists());
    EXPECT_TRUE(read.snapshot.rawJson().isEmpty());
}

// A refusal comes back as an ordinary result with the HTTP status and an error text, so callers
// must look at ok before using the snapshot.
TEST_F(CloudDatabase, RefusedWriteReportsTheServiceError)
{
    signUp(QStringLiteral("me@example.com"));
    const DatabaseResult r = await(DatabaseClient::root().child(QStringLiteral("users/someone-else/stat")).setValue(1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 403);
    EXPECT_FALSE(r.error.isEmpty());
}

// Compare-and-set of a player's own best score: a write made with a tag that another write has made stale
// is refused with 412, changes nothing and hands back the current value and tag, with which it then applies.
TEST_F(CloudDatabase, ConditionalWriteAppliesOnlyWhileTheETagMatches)
{
    const QString uid = signUp(QStringLiteral("cas@example.com"));
    const DatabaseReference best = DatabaseClient::root().child(QStringLiteral("users/") + uid + QStringLiteral("/best"));
    DatabaseResult read = await(best.getWithETag());
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_FALSE(read.snapshot.exists());
    const QString absent = read.etag;
    ASSERT_FALSE(absent.isEmpty());
    ASSERT_TRUE(await(best.setIfMatch(QJsonObject{{QStringLiteral("score"), 40}}, absent)).ok);

    read = await(best.getWithETag());
    const QString stale = read.etag;
    EXPECT_NE(stale, absent);
    ASSERT_TRUE(await(best.setValue(QJsonObject{{QStringLiteral("score"), 70}})).ok);   // another device's write

    const DatabaseResult refused = await(best.setIfMatch(QJsonObject{{QStringLiteral("score"), 55}}, stale));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 412);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(refused.snapshot.child(QStringLiteral("score")).toInteger(), 70);
    EXPECT_EQ(await(best.get()).snapshot.child(QStringLiteral("score")).toInteger(), 70);   // unchanged

    const DatabaseResult retried = await(best.setIfMatch(QJsonObject{{QStringLiteral("score"), 90}}, refused.etag));
    EXPECT_TRUE(retried.ok) << retried.error.toStdString();
    EXPECT_EQ(retried.etag, await(best.getWithETag()).etag);
    EXPECT_EQ(await(best.get()).snapshot.child(QStringLiteral("score")).toInteger(), 90);

    // No tag at all is no condition: refused before anything is sent.
    const DatabaseResult untagged = await(best.setIfMatch(QJsonObject{{QStringLiteral("score"), 1}}, QString()));
    EXPECT_FALSE(untagged.ok);
    EXPECT_EQ(untagged.status, 0);
    EXPECT_EQ(await(best.get()).snapshot.child(QStringLiteral("score")).toInteger(), 90);
}

TEST_F(CloudDatabase, OrderedQueriesComeInAscendingOrderWithTiesByKey)
{
    // The children are sent out of order, and "b" and "c" share the score 30, so neither the
    // sending order nor the score alone could produce the expected list.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rock"),
                         R"({"e":{"name":"E","score":50},"a":{"name":"A","score":10},"c":{"name":"C","score":30},
                             "b":{"name":"B","score":30},"d":{"name":"D","score":40}})"));
    const DatabaseReference board = DatabaseClient::root().child(QStringLiteral("Leaders/rock"));

    // No player is signed in here; a leaderboard can be read without an account.
    const DatabaseResult lowest = await(board.orderByChild(QStringLiteral("score")).limitToFirst(1).get());
    ASSERT_TRUE(lowest.ok) << lowest.error.toStdString();
    ASSERT_EQ(lowest.snapshot.childrenCount(), 1);
    EXPECT_EQ(lowest.snapshot.children().first().key(), QStringLiteral("a"));

    // limitToLast cuts from the high end but keeps the ascending order. Of a=10, b=30, c=30, d=40
    // and e=50 it drops "a", and the tie at 30 is settled by key.
    const DatabaseResult top = await(board.orderByChild(QStringLiteral("score")).limitToLast(4).get());
    QStringList keys;
    for (const DataSnapshot& c : top.snapshot.children())
        keys.append(c.key());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
}

using CloudStream = AccountsTest;

// Follows one node through an empty first notice, two plain writes and a patch, with the
// operator's HTTP requests playing the other client.
TEST_F(CloudStream, ListenerSeesAnotherClientsWrite)
{
    QList<ValueChange> changes;
    QObject owner;
    DatabaseClient::root().child(QStringLiteral("Leaders/pop")).addValueListener(&owner, [&](const ValueChange& c) { changes.append(c); });
    // The first notice is awaited before anything is written; otherwise it could already contain
    // the write, and the counts below would no longer match.
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 1; }));
    EXPECT_FALSE(changes.first().snapshot.exists());   // the first notice carries the node as it is: empty

    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/pop/p1"), R"({"name":"P","score":12})"));
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 2; }));
    // The listener sits on the board, so a write to p1 arrives as a snapshot of the whole board,
    // and the path is relative to "pop".
    EXPECT_EQ(changes.last().snapshot.child(QStringLiteral("p1/score")).toInteger(), 12);
    EXPECT_EQ(changes.last().snapshot.key(), QStringLiteral("pop"));

    // A multi-path update arrives as one patch: a changed leaf, a new child and a removal.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/pop/p2"), R"({"name":"Q","score":3})"));
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 3; }));
    // A patch key may be a path: "p1/score" replaces one leaf and keeps the name beside it, null
    // removes p2, and p3 is new. That leaves p1 and p3, hence the child count of 2.
    ASSERT_TRUE(adminSend(*server, "PATCH", QStringLiteral("Leaders/pop"), R"({"p1/score":20,"p2":null,"p3":{"name":"R","score":1}})"));
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 4; }));
    const DataSnapshot node = changes.last().snapshot;
    EXPECT_EQ(node.child(QStringLiteral("p1/score")).toInteger(), 20);
    EXPECT_EQ(node.child(QStringLiteral("p1/name")).toText(), QStringLiteral("P"));
    EXPECT_FALSE(node.hasChild(QStringLiteral("p2")));
    EXPECT_EQ(node.child(QStringLiteral("p3/name")).toText(), QStringLiteral("R"));
    EXPECT_EQ(node.childrenCount(), 2);
}

TEST_F(CloudStream, ListenerReconnectsByItselfAfterTheServerRestarts)
{
    QList<ValueChange> changes;
    QObject owner;
    ValueListener* listener = DatabaseClient::root().child(QStringLiteral("Leaders/dance"))
                                  .addValueListener(&owner, [&](const ValueChange& c) { changes.append(c); });
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 1; }));

    // The restart kills the process, which breaks the open stream, and serves the same port again,
    // so the listener's address remains valid.
    ASSERT_TRUE(server->restart()) << server->failure().toStdString();
    // Both conditions are needed: just after the restart the listener may not have noticed the
    // break and could still call itself connected. The reconnect count rules that moment out.
    ASSERT_TRUE(stepUntil([&] { return listener->reconnectCount() > 0 && listener->isConnected(); }, 15000));
    EXPECT_EQ(changes.size(), 1);   // the same empty node again is no change

    // A write after the reconnect proves that the new stream delivers changes and is not merely
    // open.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/dance/d1"), R"({"name":"D","score":5})"));
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last().snapshot.child(QStringLiteral("d1/name")).toText(), QStringLiteral("D"));
}

// Puts 500 listeners on one node and checks that a single write reaches each of them once.
TEST_F(CloudStream, FiveHundredListenersOnOneBoardEachSeeAWrite)
{
    constexpr int kListeners = 500;
    QObject owner;
    std::vector<int> seen(kListeners, 0);
    for (int i = 0; i < kListeners; ++i)
        DatabaseClient::root().child(QStringLiteral("Leaders/latin")).addValueListener(&owner, [&seen, i](const ValueChange& c) {
            // Counting just the notices that contain l1 makes the timing harmless. A listener that
            // connects before the write counts its second notice, and one that connects after it
            // counts its first.
            if (c.snapshot.hasChild(QStringLiteral("l1")))
                ++seen[i];
        });
    stepFrames(5);
    ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/latin/l1"), R"({"name":"L","score":9})"));
    // The test is for exactly one: a listener that was told twice before the others were done
    // would stand at 2, and the wait would run out.
    ASSERT_TRUE(stepUntil([&] { return std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }); }));
}

// --- auth ---

using Auth = AccountsTest;

// One row of the failure table: the request to make, the account that must exist beforehand, and
// the number LogTaskCompletion must return.
struct AuthErrorCase {
    const char* name;
    const char* email;
    const char* password;
    bool signUpFirst;   // the address exists already, with password "s3cret-pass"
    bool createAccount; // the step that fails is a sign-up (else a sign-in)
    int code;
};

class AuthErrors : public AccountsTest, public ::testing::WithParamInterface<AuthErrorCase> {};

TEST_P(AuthErrors, FailuresMapToTheGamesCodes)
{
    const AuthErrorCase& c = GetParam();
    // signUp leaves its account signed in. Without the sign-out, the check at the end for no
    // current user would find that account instead of testing the failed request.
    if (c.signUpFirst) {
        signUp(QString::fromLatin1(c.email));
        AuthClient::instance().signOut();
    }
    const AuthResult r = c.createAccount
                             ? await(AuthClient::instance().createUserWithEmailAndPassword(QString::fromLatin1(c.email), QString::fromLatin1(c.password)))
                             : await(AuthClient::instance().signInWithCredential(AuthCredential::fromEmail(QString::fromLatin1(c.email), QString::fromLatin1(c.password))));
    ASSERT_FALSE(r.ok());
    // The capture starts after the request, so the error line looked for below has to come from
    // LogTaskCompletion itself.
    log::Capture capture;
    EXPECT_EQ(auth->LogTaskCompletion(r, QStringLiteral("Sign-in")), c.code);
    EXPECT_TRUE(capture.contains(QStringLiteral("Sign-in encountered an error.")));
    EXPECT_FALSE(AuthClient::instance().currentUser().has_value());
}

// The first three rows fail while creating an account, the last three while signing in. The
// closing lambda turns each row's name into the test's suffix, such as "/WeakPassword", so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Codes, AuthErrors,
                         ::testing::Values(AuthErrorCase{"EmailExists", "taken@example.com", "another-pass", true, true, 8},
                                           AuthErrorCase{"WeakPassword", "weak@example.com", "123", false, true, 23},
                                           AuthErrorCase{"InvalidEmail", "not-an-address", "s3cret-pass", false, true, 11},
                                           AuthErrorCase{"MissingPassword", "nopass@example.com", "", false, false, 38},
                                           AuthErrorCase{"WrongPassword", "known@example.com", "wrong-pass", true, false, 12},
                                           AuthErrorCase{"UnknownEmail", "nobody@example.com", "s3cret-pass", false, false, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST without the fixture: the texts come from static functions, so this runs even where
// the server is absent and the other tests are skipped.
TEST(AuthTexts, DialogTextFollowsTheInterfaceLanguage)
{
    EXPECT_EQ(AuthModel::ErrorText(12, QStringLiteral("Spanish")), QStringLiteral("El password es incorrecto"));
    // A language without its own text for a code falls back to English.
    EXPECT_EQ(AuthModel::ErrorText(12, QStringLiteral("Arabic")), QStringLiteral("The password is incorrect"));
    // The fallback works per text, not per language: Spanish has a translation for code 12 but
    // none for code 4.
    EXPECT_EQ(AuthModel::ErrorText(4, QStringLiteral("Spanish")), QStringLiteral("The supplied auth credential is malformed or has expired."));
    // An unknown code gets a general text, which is itself translated.
    EXPECT_EQ(AuthModel::ErrorText(99, QStringLiteral("English")), QStringLiteral("A bizzare error occurred"));
    EXPECT_EQ(AuthModel::ErrorText(99, QStringLiteral("Spanish")), QStringLiteral("Se produjo un error bizzare"));
    // The service appends an explanation to its error name, and the mapping must recognise the
    // name in spite of it.
    EXPECT_EQ(authErrorCodeFor(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters")), AuthErrorCode::WeakPassword);
}

// The result is built by hand, with no request. Its code says nothing useful, so the 6 has to come
// from the message text.
TEST_F(Auth, UnnumberedAccountExistsFailureCountsAsCodeSix)
{
    AuthResult r;
    r.errors.append({AuthErrorCode::Unimplemented, QStringLiteral("An account already exists with the same email address")});
    EXPECT_EQ(auth->LogTaskCompletion(r, QStringLiteral("Sign-in")), 6);
}

TEST_F(Auth, EmailSignUpSignsInWithTheTypedName)
{
    UserLoginDetails form;
    form.email = QStringLiteral("new@example.com");
    form.password = QStringLiteral("s3cret-pass");
    form.name = QStringLiteral("Nova");
    // Goes through AuthModel, as the sign-up form does, and not through the fixture's signUp,
    // which talks to the client directly and would set no display name.
    Task<int> t = auth->CreateUserWithEmailAsync(form);
    ASSERT_TRUE(stepUntil([&] { return t.isReady(); }));
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_FALSE(auth->UserLoginDetails.userId.isEmpty());
    EXPECT_EQ(auth->UserLoginDetails.name, QStringLiteral("Nova"));
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("email"));
    // Reloading asks the service for the account, which shows that the typed name was stored there
    // and not just in the local login details.
    const AuthResult reloaded = await(AuthClient::instance().reload());
    EXPECT_EQ(reloaded.user.displayName, QStringLiteral("Nova"));
    ASSERT_FALSE(reloaded.user.providerData.isEmpty());
    // The service calls this provider "password", while the game's own name for it, checked above,
    // is "email". The two must not be compared with each other.
    EXPECT_EQ(reloaded.user.providerData.first().providerId, QStringLiteral("password"));
}

TEST_F(Auth, EmailSignInSetsTheProvider)
{
    signUp(QStringLiteral("back@example.com"));
    AuthClient::instance().signOut();
    // A few frames give the sign-out notice time to arrive before the next sign-in starts.
    stepFrames(2);
    Task<int> t = auth->SigninWithEmailCredentialAsync(QStringLiteral("back@example.com"), QStringLiteral("s3cret-pass"));
    ASSERT_TRUE(stepUntil([&] { return t.isReady(); }));
    stepFrames(2);
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("email"));
}

TEST_F(Auth, SessionSurvivesARestartThroughTheKeychainAndNoTokenIsLoggedOrFiled)
{
    log::Capture capture;
    const QString uid = signUp(QStringLiteral("keep@example.com"));
    const QString idToken = await(AuthClient::instance().idToken()).idToken;
    ASSERT_FALSE(idToken.isEmpty());

    // Who the player is stays in a private file; the refresh token only in the keychain.
    const QString session = Paths::dataDir() + QStringLiteral("/cloud-session.json");
    ASSERT_TRUE(QFile::exists(session));
    EXPECT_EQ(QFile::permissions(session) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString refresh = keychainToken();
    ASSERT_FALSE(refresh.isEmpty());
    EXPECT_FALSE(folderContains(Paths::dataDir(), refresh));
    EXPECT_FALSE(folderContains(Paths::dataDir(), idToken));

    // A new run: the client reads the session and tells its listeners the player is back.
    scene.reset();
    AuthClient::instance().release();
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    data = scene->addNode(QStringLiteral("DataController"))->add<DataController>();
    auth = scene->addNode(QStringLiteral("AuthModel"))->add<AuthModel>();
    scene->startAll();
    auth->InitializeAuth(true);
    ASSERT_TRUE(stepUntil([&] { return auth->IsLoggedIn(); }));
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    const AuthResult renewed = await(AuthClient::instance().idToken());
    ASSERT_TRUE(renewed.ok());   // the kept session holds no id token: this one was renewed with the refresh token
    EXPECT_FALSE(renewed.idToken.isEmpty());

    for (const QString& line : capture.lines()) {
        EXPECT_FALSE(line.contains(idToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(refresh)) << line.toStdString();
        EXPECT_FALSE(line.contains(renewed.idToken)) << line.toStdString();
    }
    EXPECT_FALSE(folderContains(Paths::dataDir(), keychainToken()));
}

TEST_F(Auth, ASessionFileFromBeforeTheKeychainIsMovedIntoIt)
{
    const QString uid = signUp(QStringLiteral("old@example.com"));
    const QString refresh = keychainToken();
    ASSERT_FALSE(refresh.isEmpty());
    scene.reset();
    AuthClient::instance().signOut();
    ASSERT_TRUE(keychainToken().isEmpty());
    // The file as an older version wrote it, the token in it.
    const QString session = Paths::dataDir() + QStringLiteral("/cloud-session.json");
    {
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("localId"), uid}, {QStringLiteral("email"), QStringLiteral("old@example.com")},
                                          {QStringLiteral("refreshToken"), refresh}})
                    .toJson());
    }
    AuthClient::instance().release();
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    data = scene->addNode(QStringLiteral("DataController"))->add<DataController>();
    auth = scene->addNode(QStringLiteral("AuthModel"))->add<AuthModel>();
    scene->startAll();
    auth->InitializeAuth(true);
    ASSERT_TRUE(stepUntil([&] { return auth->IsLoggedIn(); }));
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_EQ(keychainToken(), refresh);
    EXPECT_FALSE(folderContains(Paths::dataDir(), refresh));
    EXPECT_TRUE(await(AuthClient::instance().idToken(true)).ok());
}

// Has the server issue id tokens with a lifetime of 1, which the 1500 ms wait in the test below
// outlasts.
class AuthShortTokens : public AccountsTest {
protected:
    QStringList serverArgs() const override { return {QStringLiteral("--token-lifetime"), QStringLiteral("1")}; }
};

TEST_F(AuthShortTokens, ExpiredTokenIsRenewedBeforeARequestAndListenersCarryOn)
{
    const QString uid = signUp(QStringLiteral("short@example.com"));
    const DatabaseReference stat = DatabaseClient::root().child(QStringLiteral("users/") + uid + QStringLiteral("/stat"));
    QList<ValueChange> changes;
    QObject owner;
    stat.addValueListener(&owner, [&](const ValueChange& c) { changes.append(c); });
    ASSERT_TRUE(stepUntil([&] { return changes.size() == 1; }));
    stepUntil([] { return false; }, 1500);   // the token runs out meanwhile
    const DatabaseResult write = await(stat.setRawJson(R"({"Level":1,"LevelKP":0,"TotalKP":1})"));
    EXPECT_TRUE(write.ok) << write.error.toStdString();
    ASSERT_TRUE(stepUntil([&] { return !changes.isEmpty() && changes.last().snapshot.child(QStringLiteral("TotalKP")).toInteger() == 1; }));
    for (const ValueChange& c : changes)
        EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
}

TEST_F(Auth, SignOutForgetsTheSession)
{
    signUp(QStringLiteral("bye@example.com"));
    ASSERT_FALSE(keychainToken().isEmpty());
    AuthClient::instance().signOut();
    EXPECT_FALSE(QFile::exists(Paths::dataDir() + QStringLiteral("/cloud-session.json")));
    EXPECT_TRUE(keychainToken().isEmpty());
    EXPECT_FALSE(AuthClient::instance().currentUser().has_value());
    EXPECT_EQ(await(AuthClient::instance().tokenForRequest()), QString());
}

TEST_F(Auth, DeletingTheAccountForgetsTheSession)
{
    signUp(QStringLiteral("gone@example.com"));
    ASSERT_FALSE(keychainToken().isEmpty());
    ASSERT_TRUE(await(AuthClient::instance().deleteUser()).ok());
    EXPECT_FALSE(AuthClient::instance().currentUser().has_value());
    EXPECT_FALSE(QFile::exists(Paths::dataDir() + QStringLiteral("/cloud-session.json")));
    EXPECT_TRUE(keychainToken().isEmpty());
}

// --- analytics ---

using Analytics = AccountsTest;

TEST_F(Analytics, EventsCarryTheirParametersAndReachTheService)
{
    ASSERT_EQ(await(CloudApp::checkDependencies({QUrl(server->url()), QStringLiteral("orbitune-test"), {}})), DependencyStatus::Available);
    auto* analytics = scene->addNode(QStringLiteral("AnalyticsModel"))->add<AnalyticsModel>();
    analytics->InitializeAnalytics(true);
    log::Capture capture;
    analytics->SetGamePlayStart(GameTypeEnum::Survival, GameGenreEnum::hip_hop, EnumGameMusicYears::_1980, EnumGameMusicYears::_Today, 3);
    analytics->SetGamePlayEnd(GameTypeEnum::Survival, QStringLiteral("rock"), 4, 7, 3, 900, 2);
    analytics->SetArtistChallengeStart(QStringLiteral("Artist"), 999, 2);
    EXPECT_TRUE(capture.contains(QStringLiteral("Analytics event game_play_start: game_type=Survival, genre=hip_hop, year_range=1980-Today, user_level=3")));
    EXPECT_TRUE(capture.contains(QStringLiteral("total_answers=10, correct_answers=7, score=900, round=2")));
    EXPECT_TRUE(capture.contains(QStringLiteral("artist=Artist, genre=999, challenge_level=2")));
    // The reports are not awaited by the game: the service's inbox is asked until they are in.
    QByteArray out;
    auto stored = [&] {
        QProcess events;
        events.start(CloudServer::binary(), {QStringLiteral("events"), QStringLiteral("--data"), server->dataDir()});
        events.waitForFinished(10000);
        out = events.readAllStandardOutput();
        return out.contains("game_play_end");
    };
    ASSERT_TRUE(stepUntil(stored, 15000)) << out.toStdString();
    // Each event's parameters arrive in the order the event defines, not sorted by name.
    EXPECT_TRUE(out.contains(R"("params":{"game_type":"Survival","genre":"hip_hop","year_range":"1980-Today","user_level":3})"))
        << out.toStdString();
    EXPECT_TRUE(out.contains(R"("params":{"game_type":"Survival","genre":"rock","total_answers":10,"correct_answers":7,"score":900,"round":2})"))
        << out.toStdString();
    EXPECT_TRUE(out.contains(R"("params":{"artist":"Artist","genre":"999","challenge_level":2})")) << out.toStdString();
    CloudApp::release();
}

TEST_F(Analytics, OneDeviceCanBeLeftOut)
{
    auto* manager = scene->addNode(QStringLiteral("FireBaseManager"))->add<FireBaseManager>();
    auto* analytics = scene->addNode(QStringLiteral("AnalyticsModel"))->add<AnalyticsModel>();
    manager->settings.IsRemoveDeviceIdFromAnalytics = true;
    // With the device's own id on the ignore list, initialising must leave collection switched
    // off.
    manager->settings.DevicIdToIgnore = AnalyticsClient::deviceUniqueId();
    analytics->InitializeAnalytics(true);
    EXPECT_FALSE(AnalyticsClient::instance().isCollectionEnabled());
    EXPECT_EQ(analytics->activeDeviceId.size(), 32);

    // Another id of the same length no longer matches. Initialising again has to judge the setting
    // afresh and switch collection back on.
    manager->settings.DevicIdToIgnore = QStringLiteral("0123456789abcdef0123456789abcdef");
    analytics->InitializeAnalytics(true);
    EXPECT_TRUE(AnalyticsClient::instance().isCollectionEnabled());
    EXPECT_EQ(AnalyticsClient::instance().sessionTimeout(), 1800);
}

// --- push messages ---

using PushMessages = AccountsTest;

TEST_F(PushMessages, ArriveThroughTheStreamAgainAfterTheServiceRestartsAndStopAtSignOut)
{
    ASSERT_EQ(await(CloudApp::checkDependencies({QUrl(server->url()), QStringLiteral("orbitune-test"), {}})), DependencyStatus::Available);
    const QString uid = signUp(QStringLiteral("push@example.com"));
    ASSERT_FALSE(uid.isEmpty());
    auto* push = scene->addNode(QStringLiteral("PushMessagesModel"))->add<PushMessagesModel>();
    QStringList tokens;
    QObject owner;   // the connection goes with the test
    QObject::connect(&MessagingClient::instance(), &MessagingClient::tokenReceived, &owner, [&](const QString& t) { tokens.append(t); });
    log::Capture capture;
    push->InitializePushMessaging(true);
    MessagingClient& client = MessagingClient::instance();
    ASSERT_TRUE(stepUntil([&] { return client.isListening(); }, 15000));
    auto send = [&](const QString& body) {
        QProcess p;
        p.start(CloudServer::binary(), {QStringLiteral("push"), QStringLiteral("--data"), server->dataDir(), QStringLiteral("--to"), uid,
                                        QStringLiteral("--title"), QStringLiteral("Hi"), QStringLiteral("--body"), body});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(send(QStringLiteral("first")), QStringLiteral("delivered to 1 running game"));
    ASSERT_TRUE(stepUntil([&] { return capture.contains(QStringLiteral("body: first")); }));
    EXPECT_TRUE(capture.contains(QStringLiteral("title: Hi")));
    EXPECT_TRUE(capture.contains(QStringLiteral("from: orbitune-cloud")));

    // The stream comes back by itself after a restart, with the same device.
    ASSERT_TRUE(server->restart()) << server->failure().toStdString();
    ASSERT_TRUE(stepUntil([&] { return !client.isListening(); }, 15000));
    ASSERT_TRUE(stepUntil([&] { return client.isListening(); }, 15000));
    EXPECT_EQ(send(QStringLiteral("second")), QStringLiteral("delivered to 1 running game"));
    ASSERT_TRUE(stepUntil([&] { return capture.contains(QStringLiteral("body: second")); }));
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(QSet<QString>(tokens.begin(), tokens.end()).size(), 1);   // one device throughout
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(tokens.first())) << line.toStdString();

    // Signed out, the game listens no more; the next player registers a device of his own.
    AuthClient::instance().signOut();
    ASSERT_TRUE(stepUntil([&] { return !client.isListening(); }));
    EXPECT_EQ(send(QStringLiteral("nobody")), QStringLiteral("delivered to 0 running games"));
    ASSERT_FALSE(signUp(QStringLiteral("next@example.com")).isEmpty());
    ASSERT_TRUE(stepUntil([&] { return client.isListening(); }, 15000));
    EXPECT_NE(tokens.last(), tokens.first());
    CloudApp::release();
    EXPECT_FALSE(client.isListening());
}

// A service (the web service's duels) reaches the signed-in game as the hosted messaging would: its
// service account, made by the sub-command, trades a signed assertion for a token and sends to the
// player's topic.
TEST_F(PushMessages, AServiceAccountsMessageReachesTheSignedInGame)
{
    ASSERT_EQ(await(CloudApp::checkDependencies({QUrl(server->url()), QStringLiteral("orbitune-test"), {}})), DependencyStatus::Available);
    const QString uid = signUp(QStringLiteral("service-push@example.com"));
    ASSERT_FALSE(uid.isEmpty());
    auto* push = scene->addNode(QStringLiteral("PushMessagesModel"))->add<PushMessagesModel>();
    log::Capture capture;
    push->InitializePushMessaging(true);
    ASSERT_TRUE(stepUntil([&] { return MessagingClient::instance().isListening(); }, 15000));

    QTemporaryDir keys;
    const QString file = keys.filePath(QStringLiteral("service.json"));
    QProcess make;
    make.start(CloudServer::binary(), {QStringLiteral("service-account"), QStringLiteral("--data"), server->dataDir(),
                                       QStringLiteral("--out"), file});
    ASSERT_TRUE(make.waitForFinished(20000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QFile accountFile(file);
    ASSERT_TRUE(accountFile.open(QIODevice::ReadOnly));
    const auto account = cloud::Json::parse(accountFile.readAll().toStdString());

    const auto key = cloud::RsaKey::fromPem(account["private_key"].get<std::string>());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::string assertion = cloud::Jwt::signRs256(
        key, {{"iss", account["client_email"]}, {"aud", account["token_uri"]}, {"iat", now}, {"exp", now + 3600},
              {"scope", "https://www.googleapis.com/auth/firebase.messaging"}});
    const QUrl base(server->url());
    httplib::Client http(base.host().toStdString(), base.port());
    auto granted = http.Post("/token", "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + assertion,
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(granted && granted->status == 200) << (granted ? granted->body : "no answer");
    const std::string token = cloud::Json::parse(granted->body)["access_token"];
    const cloud::Json message = {{"message", {{"topic", "user-" + uid.toStdString()},
                                              {"notification", {{"title", "Duel"}, {"body", "Ann challenged you"}}},
                                              {"data", {{"duel", "d1"}}}}}};
    auto sent = http.Post("/v1/projects/orbitune-local/messages:send", {{"Authorization", "Bearer " + token}},
                          message.dump(), "application/json");
    ASSERT_TRUE(sent && sent->status == 200) << (sent ? sent->body : "no answer");
    ASSERT_TRUE(stepUntil([&] { return capture.contains(QStringLiteral("body: Ann challenged you")); }));
    EXPECT_TRUE(capture.contains(QStringLiteral("title: Duel")));
    CloudApp::release();
}

// --- start-up ---

using CloudServices = AccountsTest;

TEST_F(CloudServices, StartInOrderAfterTheCheckAndReportToTheService)
{
    scene.reset();
    AuthClient::instance().release();
    DatabaseClient::release();
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    data = scene->addNode(QStringLiteral("DataController"))->add<DataController>();
    auto* analytics = scene->addNode(QStringLiteral("AnalyticsModel"))->add<AnalyticsModel>();
    db = scene->addNode(QStringLiteral("DataBaseModel"))->add<DataBaseModel>();
    auth = scene->addNode(QStringLiteral("AuthModel"))->add<AuthModel>();
    auto* push = scene->addNode(QStringLiteral("PushMessagesModel"))->add<PushMessagesModel>();
    auto* crash = scene->addNode(QStringLiteral("CrashlyticsManager"))->add<CrashlyticsManager>();
    auto* manager = scene->addNode(QStringLiteral("FireBaseManager"))->add<FireBaseManager>();
    // The scene's references, as the composition root places them.
    manager->AnalyticsModelBase = analytics;
    manager->DataBaseModel = db;
    manager->AuthModelBase = auth;
    manager->PushMessagesModel = push;
    log::Capture capture;
    scene->startAll();
    ASSERT_TRUE(stepUntil([&] { return manager->dependencyStatus == DependencyStatus::Available && manager->app; }));
    EXPECT_TRUE(db->reference.has_value());
    EXPECT_EQ(auth->auth, &AuthClient::instance());
    const QStringList lines = capture.lines();
    auto at = [&](const QString& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }) - lines.begin();
    };
    EXPECT_LT(at(QStringLiteral("Analytics collection enabled")), at(QStringLiteral("Enabling the database")));
    EXPECT_LT(at(QStringLiteral("Enabling the database")), at(QStringLiteral("Auth service is enabled")));
    EXPECT_LT(at(QStringLiteral("Auth service is enabled")), at(QStringLiteral("Push messaging initialised")));
    ASSERT_TRUE(stepUntil([&] { return capture.contains(QStringLiteral("RequestPermissionAsync completed")); }));

    signUp(QStringLiteral("crash@example.com"));
    crash->LogCaughtException();
    QByteArray out;
    auto stored = [&] {
        QProcess events;
        events.start(CloudServer::binary(), {QStringLiteral("crashes"), QStringLiteral("--data"), server->dataDir()});
        events.waitForFinished(10000);
        out = events.readAllStandardOutput();
        return out.contains("This exception should be caught");
    };
    EXPECT_TRUE(stepUntil(stored, 15000)) << out.toStdString();
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("cloud-messaging-token"))) << line.toStdString();
    manager->ClearnFirebase();
    EXPECT_FALSE(db->reference.has_value());
    EXPECT_EQ(auth->auth, nullptr);
    EXPECT_FALSE(CloudApp::isCreated());
}

TEST_F(CloudServices, AnUnusableAddressStartsNothing)
{
    scene.reset();
    AuthClient::instance().release();
    DatabaseClient::release();
    // Replaces the address that SetUp loaded. The settings are shared by the whole process, but
    // the next test's SetUp loads its own.
    Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("CloudUrl"), QStringLiteral("ftp://nowhere")}, {QStringLiteral("DataDir"), gameData.path()}}}});
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    db = scene->addNode(QStringLiteral("DataBaseModel"))->add<DataBaseModel>();
    auto* manager = scene->addNode(QStringLiteral("FireBaseManager"))->add<FireBaseManager>();
    // The manager's other references stay unset, so the database stands in for the services that
    // must not start.
    manager->DataBaseModel = db;
    scene->startAll();
    // An ftp address is no web address, so the check itself has to reject it, without a connection
    // attempt having to time out.
    ASSERT_TRUE(stepUntil([&] { return manager->dependencyStatus == DependencyStatus::UnavailableInvalid; }));
    // The extra frames give a service that was started in spite of the failed check time to show
    // itself.
    stepFrames(3);
    EXPECT_FALSE(manager->app);
    EXPECT_FALSE(db->reference.has_value());
}

} // namespace accountstest
