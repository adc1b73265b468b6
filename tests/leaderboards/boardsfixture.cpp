#include "boardsfixture.h"

#include <QJsonDocument>

#include "challenges/challengesmanager.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/time/tween.h"

using namespace orb;

namespace boardstest {

QJsonObject entry(const QString& name, int score, const QString& country, const QString& photo, int round, int level)
{
    return QJsonObject{{QStringLiteral("name"), name},       {QStringLiteral("score"), score},
                       {QStringLiteral("round"), round},     {QStringLiteral("level"), level},
                       {QStringLiteral("country"), country}, {QStringLiteral("photourl"), photo}};
}

// Total is the number the experience list ranks by and prints: 9000 gives the row "1 Top 9000".
QJsonObject player(const QString& name, int total, int level, const QString& country)
{
    return QJsonObject{
        {QStringLiteral("info"), QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("Country"), country},
                                             {QStringLiteral("PhotoUrl"), QStringLiteral("Graphics/Avatar/female/3")}}},
        {QStringLiteral("stat"), QJsonObject{{QStringLiteral("Level"), level}, {QStringLiteral("LevelKP"), 0},
                                             {QStringLiteral("TotalKP"), total}}}};
}

void Boards::SetUp()
{
    server = std::make_unique<accountstest::CloudServer>();
    if (!server->ok())
        GTEST_SKIP() << server->failure().toStdString();
    if (throughProxy())
        proxy = std::make_unique<orbtest::HoldProxy>(quint16(QUrl(server->url()).port()));
    Settings::instance().loadFromJson(QJsonObject{{QStringLiteral("Services"),
                                                   QJsonObject{{QStringLiteral("CloudUrl"), proxy ? proxy->url() : server->url()},
                                                               {QStringLiteral("DataDir"), gameData.path()}}}});
    PreferenceStore::instance().open(gameData.filePath(QStringLiteral("prefs.json")));
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    data = scene->addNode(QStringLiteral("DataController"))->add<DataController>();
    auth = scene->addNode(QStringLiteral("AuthModel"))->add<AuthModel>();
    db = scene->addNode(QStringLiteral("DataBaseModel"))->add<DataBaseModel>();
    scene->addNode(QStringLiteral("ChallengesManager"))->add<ChallengesManager>();
    ui = scene->addNode(QStringLiteral("Canvas"))->add<UIController>();
    UIControllerSettings uiSettings;
    uiSettings.Screens = {QStringLiteral("MainMenuPanel"), QStringLiteral("LeaderBoardPanel")};
    uiSettings.SubMenus = {QStringLiteral("UserProfilePopup")};
    ui->configure(uiSettings);

    SceneNode* boards = scene->addNode(QStringLiteral("LeaderBoardPanel"));
    screen = boards->add<LeaderBoardScreen>();
    profile = boards->add<UIUserProfile>();
    QObject::connect(screen, &LeaderBoardScreen::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
    xp = boards->add<LeaderBoardXPManager>();
    genres = boards->add<LeaderBoardManager>();
    tournaments = boards->add<DailyTournamentManager>();
    for (LeaderBoard* board : QList<LeaderBoard*>{xp, genres, tournaments}) {
        LeaderBoardSettings s;
        s.Title = board->metaObject()->className();
        s.MaxScoreRows = 100;
        s.IsFirstTab = board == xp;
        board->configure(s);
        board->screen = screen;
        board->screenVisit = [this]() -> Scope& { return ui->screenVisit(); };
        QObject::connect(board, &LeaderBoard::profileCardFilled, ui, &UIController::OnClick_UserProfilePopup);
        board->userProfile = profile;
    }
    scene->startAll();
    DataBaseModelSettings dbSettings;
    dbSettings.LeaderBoardMaxScoreRows = 100;
    dbSettings.XPMaxScoreRows = 100;
    db->configure(dbSettings);
    db->InitializeDatabase(true);
    auth->InitializeAuth(true);
    stepFrames(3);
}

void Boards::TearDown()
{
    tweens::killAll();
    scene.reset();
    AuthClient::instance().release();
    DatabaseClient::release();
    stepFrames(2);
    proxy.reset();
    server.reset();
}

QString Boards::signIn(const QString& email, const QString& name, const QString& country, const QString& photo)
{
    const AuthResult r = await(AuthClient::instance().createUserWithEmailAndPassword(email, QStringLiteral("s3cret-pass")));
    EXPECT_TRUE(r.ok());
    // The model learns of the new account some frames after the client does, so the details are
    // written only once it reports the login. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    EXPECT_TRUE(stepUntil([&] { return auth->IsLoggedIn(); }));
    auth->UserLoginDetails.name = name;
    auth->UserLoginDetails.country = country;
    auth->UserLoginDetails.photoUrl = photo;
    return r.user.uid;
}

void Boards::seed(const QString& path, const QJsonObject& value)
{
    // A failed ASSERT leaves only this helper; the calling test carries on and then fails on its
    // missing data.
    ASSERT_TRUE(adminPut(*server, path, QJsonDocument(value).toJson(QJsonDocument::Compact))) << path.toStdString();
}

QStringList Boards::drawn() const
{
    QStringList out;
    for (const LeaderBoardRowPrefab* r : screen->rowList())
        out << QStringLiteral("%1 %2 %3").arg(r->NumberText, r->NameText, r->ScoreText);
    return out;
}

} // namespace boardstest
