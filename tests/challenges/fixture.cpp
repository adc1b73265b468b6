#include "fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"

namespace challengestest {

using accountstest::stepFrames;
using accountstest::stepUntil;

// The tests rely on these exact values. Genre 2 holds ranks 1, 1, 2, 1 and 5, so a level 4 player
// has one locked artist there, Epsilon, and the markup in the Hotel name is there to be shown as
// plain text.
const Artist kArtists[] = {
    {"aa-0001", "Alpha Completed", 2, 1}, {"bb-0002", "Beta Progress", 2, 1}, {"cc-0003", "Gamma Progress", 2, 2},
    {"dd-0004", "Delta New", 2, 1},       {"ee-0005", "Epsilon Locked", 2, 5}, {"ff-0006", "Foxtrot Rock", 1, 1},
    {"gg-0007", "Golf Rock", 1, 2},       {"hh-0008", "Hotel <b>Dance</b> & Co", 20, 1},
    {"ii-0009", "India Latin", 100, 3},   {"jj-0010", "Juliet Country", 61, 1},
};
// The header declares the array without a size, so other files need this count to loop over it.
const int kArtistCount = int(std::size(kArtists));

void ChallengesTest::SetUp()
{
    QJsonArray artists;
    for (const Artist& a : kArtists)
        artists.append(QJsonObject{{"mbid", a.mbid}, {"name", a.name}, {"genre_tag_id", a.genre}, {"artist_rank", a.rank}});
    const QByteArray bank = QJsonDocument(QJsonObject{{"artists", artists}}).toJson();
    web = std::make_unique<orbtest::WebService>(bank);
    if (!web->ok())
        GTEST_SKIP() << web->failure().toStdString();
    // The picture storage draws the same bank's artists.
    QFile bankFile(serverFiles.filePath(QStringLiteral("artists.json")));
    ASSERT_TRUE(bankFile.open(QIODevice::WriteOnly) && bankFile.write(bank) == bank.size());
    bankFile.close();
    cloud = std::make_unique<accountstest::CloudServer>(QStringList{QStringLiteral("--artists"), bankFile.fileName()});
    if (!cloud->ok())
        GTEST_SKIP() << cloud->failure().toStdString();
    orb::Settings::instance().loadFromJson(QJsonObject{
        {"Services", QJsonObject{{"WebUrl", web->url()},
                                 {"WebCredentials", QString::fromLatin1(orbtest::WebService::kUser) + ':' +
                                                        QString::fromLatin1(orbtest::WebService::kPassword)},
                                 {"CloudUrl", cloud->url()},
                                 {"DataDir", gameData.path()}}}});
    orb::PreferenceStore::instance().open(gameData.filePath("prefs.json"));
    scene = std::make_unique<orb::Scene>(QStringLiteral("Game"));
    data = scene->addNode("DataController")->add<orb::DataController>();
    auth = scene->addNode("AuthModel")->add<orb::AuthModel>();
    db = scene->addNode("DataBaseModel")->add<orb::DataBaseModel>();
    api = scene->addNode("API")->add<orb::APIChallengeController>();
    orb::SceneNode* node = scene->addNode("ChallengesManager");
    challenges = node->add<orb::ChallengesManager>();
    screens = node->add<orb::UIArtistChallengeManager>();
    challenges->api = api;
    challenges->screen = screens;
    screens->challenges = challenges;
    scene->startAll();
    db->InitializeDatabase(true);
    auth->InitializeAuth(true);
    stepFrames(3);
}

void ChallengesTest::TearDown()
{
    scene.reset();
    // The two clients are shared by the whole process and outlive the scene, so they are let go by
    // hand before the next test brings a new server.
    orb::AuthClient::instance().release();
    orb::DatabaseClient::release();
    stepFrames(2);
    cloud.reset();
    web.reset();
}

// Waits twice: for the account to be created, then for AuthModel to take over its uid and for the
// bonus filling to end. A daily bonus may therefore be drawn already when this returns, which is
// why some tests clear the bonus or reset its date afterwards.
QString ChallengesTest::signUp(const QString& email)
{
    orb::AuthClient::instance().signOut();
    auto created = orb::AuthClient::instance().createUserWithEmailAndPassword(email, "s3cret-pass");
    EXPECT_TRUE(stepUntil([&] { return created.isReady(); }));
    const QString uid = created.result().user.uid;
    EXPECT_TRUE(stepUntil([&] { return auth->UserLoginDetails.userId == uid && !challenges->isBonusFilling(); }));
    return uid;
}

void ChallengesTest::signOut()
{
    orb::AuthClient::instance().signOut();
    EXPECT_TRUE(stepUntil([&] { return !orb::AuthClient::instance().currentUser(); }));
    stepFrames(3);
}

// The level is the next one to play, so 3 means two levels passed and 6 means all five. A player
// must be signed in. The record takes level before genre, the reverse of the parameters here.
void ChallengesTest::store(const QString& mbid, const QString& name, int genre, int level)
{
    db->SaveChallengesToUser(auth->UserLoginDetails.userId, mbid, orb::UserFireBaseArtistChallengesClass{name, level, genre});
    auto read = db->RetriveChallengesFromUserAsync(auth->UserLoginDetails.userId);
    // Writes are not awaited: read until the stored record is there.
    ASSERT_TRUE(stepUntil([&] {
        if (!read.isReady())
            return false;
        for (const auto& r : read.result())
            if (r.mbid == mbid && r.level == level)
                return true;
        // This read came back without the record, so a new one is started and looked at on a later
        // step.
        read = db->RetriveChallengesFromUserAsync(auth->UserLoginDetails.userId);
        return false;
    }));
}

void ChallengesTest::fillCatalogue(orb::GameGenreEnum genre)
{
    challenges->PopulateChallengesPanelAsync(genre, genre != challenges->selectedGenreEnumFromTab);
    ASSERT_TRUE(stepUntil([&] { return !challenges->isFilling(); }));
    stepFrames(2);
}

// The sign-in row appears as a marker, so its place among the artists can be compared too.
QStringList ChallengesTest::shownNames() const
{
    QStringList names;
    for (const orb::ChallengeRow* r : challenges->shownRows())
        names << (r->isLoginRow ? QStringLiteral("<sign-in>") : r->artistName);
    return names;
}

// Needs the exact name and gives null when no row carries it.
orb::ChallengeRow* ChallengesTest::shownRow(const QString& name) const
{
    for (orb::ChallengeRow* r : challenges->shownRows())
        if (r->artistName == name)
            return r;
    return nullptr;
}

} // namespace challengestest
