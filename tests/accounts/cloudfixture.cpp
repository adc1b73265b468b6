#include "cloudfixture.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>

#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/cloud/internal/cloud_keychain.h"
#include "engine/base/paths.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"

namespace accountstest {

QString keychainToken()
{
    // Read as the game reads it, through the keychain's own client on the test's private session bus.
    QString token;
    bool done = false;
    QObject owner;
    orb::internal::readSecret(orb::internal::secretPlace(orb::Paths::dataDir() + QStringLiteral("/cloud-session.json")), &owner,
                              [&](const QString& secret) {
                                  token = secret;
                                  done = true;
                              });
    EXPECT_TRUE(stepUntil([&] { return done; }));
    return token;
}

bool folderContains(const QString& folder, const QString& text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

void AccountsTest::SetUp()
{
    server = std::make_unique<CloudServer>(serverArgs());
    if (!server->ok())
        GTEST_SKIP() << server->failure().toStdString();
    if (throughProxy())
        proxy = std::make_unique<orbtest::HoldProxy>(quint16(QUrl(server->url()).port()));
    const QString cloudUrl = proxy ? proxy->url() : server->url();
    orb::Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("CloudUrl"), cloudUrl}, {QStringLiteral("DataDir"), gameData.path()}}}});
    orb::PreferenceStore::instance().open(gameData.filePath(QStringLiteral("prefs.json")));
    startGame();
}

void AccountsTest::startGame()
{
    scene = std::make_unique<orb::Scene>(QStringLiteral("Game"));
    data = scene->addNode(QStringLiteral("DataController"))->add<orb::DataController>();
    auth = scene->addNode(QStringLiteral("AuthModel"))->add<orb::AuthModel>();
    db = scene->addNode(QStringLiteral("DataBaseModel"))->add<orb::DataBaseModel>();
    addComponents(*scene);
    scene->startAll();
    orb::DataBaseModelSettings s;
    s.LeaderBoardMaxScoreRows = 3;
    s.XPMaxScoreRows = 5;
    db->configure(s);
    // The database comes up before auth, because a sign-in notice starts the experience merge,
    // which writes to it.
    db->InitializeDatabase(true);
    auth->InitializeAuth(true);
    stepFrames(3);   // the service's first state notice
}

void AccountsTest::restartGame()
{
    // The server and its data folder stay as they are, so the new run finds what the last one
    // stored.
    scene.reset();
    orb::AuthClient::instance().release();
    orb::DatabaseClient::release();
    stepFrames(2);
    startGame();
}

void AccountsTest::TearDown()
{
    scene.reset();
    orb::AuthClient::instance().release();
    orb::DatabaseClient::release();
    stepFrames(2);
    proxy.reset();
    server.reset();
}

QString AccountsTest::signUp(const QString& email, const QString& password)
{
    // Signing out first lets one test create several accounts in turn.
    orb::AuthClient::instance().signOut();
    const orb::AuthResult r = await(orb::AuthClient::instance().createUserWithEmailAndPassword(email, password));
    EXPECT_TRUE(r.ok()) << (r.errors.isEmpty() ? std::string() : r.errors.first().message.toStdString());
    stepFrames(2);
    // The sign-in notice starts the experience merge; tests begin once it has written what it writes.
    EXPECT_TRUE(stepUntil([&] { return auth->mergeDone().isReady(); }));
    return r.user.uid;
}

void AccountsTest::setDetails(const QString& name, const QString& country, const QString& photoUrl)
{
    // Changes the in-memory details alone: userId keeps its value and nothing is sent to the
    // service.
    auth->UserLoginDetails.name = name;
    auth->UserLoginDetails.country = country;
    auth->UserLoginDetails.photoUrl = photoUrl;
}

} // namespace accountstest
