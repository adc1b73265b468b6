#include "app/composition.h"
#include "duels/duelsscreen.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QQmlEngine>

#include "app/appmodel.h"
#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "core/startupmanager.h"
#include "accounts/analyticsmodel.h"
#include "accounts/authmodel.h"
#include "accounts/crashlyticsmanager.h"
#include "accounts/databasemodel.h"
#include "accounts/facebookmanager.h"
#include "accounts/firebasemanager.h"
#include "accounts/signinwithapple.h"
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiloginmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "accounts/pushmessagesmodel.h"
#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/datacontroller.h"
#include "gameplay/gamecontroller.h"
#include "core/gamemodel.h"
#include "gameplay/powerupscontroller.h"
#include "progression/highscoremanager.h"
#include "leaderboards/dailytournamentmanager.h"
#include "leaderboards/leaderboardmanager.h"
#include "leaderboards/leaderboardscreen.h"
#include "leaderboards/leaderboardxpmanager.h"
#include "leaderboards/uiuserprofile.h"
#include "progression/uiusertopinfo.h"
#include "rewards/admobcontroller.h"
#include "results/uireportcontroller.h"
#include "results/uiresultsflow.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/localnotificationmanager.h"
#include "services/apichallengecontroller.h"
#include "services/apiemailcontroller.h"
#include "services/apierrorcontroller.h"
#include "services/apiquestioncontroller.h"
#include "services/apitournamentcontroller.h"
#include "services/geocountry.h"
#include "video/videopollingcontroller.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "settings/buttonscroll.h"
#include "settings/fingerhints.h"
#include "settings/languagemanager.h"
#include "settings/nativecontroller.h"
#include "settings/settingsmanager.h"
#include "settings/uirankus.h"
#include "settings/uiupdatenotification.h"
#include "ui/buttonrotation.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

// Needs nothing but the scene, so it is registered as a plain function; the main scene's builder
// also needs the model and is wrapped in a lambda.
void buildStartUp(Scene& scene) { scene.addNode(QStringLiteral("StartupManager"))->add<StartupManager>(); }

// The results' adverts go through the advert controller, and a tap on a wheel button stops a result's count.
void wireAdverts(UIController* ui, UIResultsFlow* results, AdMobController* ads)
{
    ui->fortuneWheel()->stopResultCount = [results] {
        if (!results->isCounting())
            return;
        log::info(QStringLiteral("taskInterstitial running, stopping!!"));
        results->StopScoreCounts();
        if (const CurrentGameStat* last = results->lastGameStat())
            results->UpdateRoundScoreTextAndGameScore(last->Score, last->TotalGameScore);
    };
    if (!ads)
        return;
    ads->playerBusy = [ui] { return ui->IsPanelOpenOverTheResults(); };
    QObject::connect(results, &UIResultsFlow::interstitialRequested, ads,
                     [ads](int answered, int round, GameTypeEnum kind) { ads->ExecuteInterstitial(answered, round, kind); });
    QObject::connect(results, &UIResultsFlow::rewardedAdvertRequested, ads, [ads](const QString& type) {
        if (const std::optional<EnumAdRewards> reward = enumFromName<EnumAdRewards>(type))
            ads->ExecuteRewardAd(*reward);
    });
    QObject::connect(ads, &AdMobController::rewardNotEarned, results, [results](EnumAdRewards type) {
        if (type == EnumAdRewards::RewardAdDoubleScore)
            results->DoubleScoreAdvertClosedWithoutReward();
    });
}

// The fortune wheel opens in the menus and returns through them, and turns the dial.
void wireWheel(UIController* ui, FortuneWheelManager* wheel, ButtonRotation* dial)
{
    wheel->setMenus(ui);
    QObject::connect(ui->fortuneWheel(), &FortuneWheelAccess::freeSpinOnMainMenu, dial,
                     &ButtonRotation::AutoRotateToFreeBonus);
    QObject::connect(wheel, &FortuneWheelManager::backToMainMenu, dial, &ButtonRotation::AutoRotateToMainMenu);
}

// What a round drives above its layer: the menus, the top bar, the wheel's power-ups, the results, the chosen
// challenge; and what it announces: a new game to the wheel buttons, an abandoned game to the adverts, dialogs.
void wireGame(GameController* game, UIController* ui, UIUserTopInfoAndProgBars* top, FortuneWheelManager* wheel,
              UIResultsFlow* results, ChallengesManager* challenges, AdMobController* ads)
{
    game->setMenus(ui);
    game->setTopBar(top);
    game->setPowerUpBank(wheel);
    game->setResults(results);
    if (challenges)
        game->setChallenges(challenges);
    QObject::connect(game, &GameController::gameBeginning, ui->fortuneWheel(),
                     &FortuneWheelAccess::ResetFotuneWheelSpinCounter);
    QObject::connect(game, &GameController::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
    if (ads)
        QObject::connect(game, &GameController::interstitialRequested, ads, &AdMobController::ExecuteInterstitial);
}

// The duels' ways in and out run through the menus: the panel asks, the menus slide.
void wireDuels(DuelsScreen* duels, UIController* ui, GameController* game, AppModel* model)
{
    if (!duels)
        return;
    model->setDuels(duels);
    const auto slideTo = [ui](const QString& name) { return ui->SlideMenus(ui->panel(name)); };
    if (Panel* panel = ui->panel(QStringLiteral("DuelsPanel")))
        QObject::connect(panel, &Panel::activeChanged, duels, [duels, panel] { duels->setShown(panel->active()); });
    QObject::connect(duels, &DuelsScreen::genreAsked, ui, &UIController::ShowGenreMenuForDuel);
    QObject::connect(ui, &UIController::duelGenreChosen, duels, &DuelsScreen::createDuel);
    QObject::connect(duels, &DuelsScreen::codeDialogAsked, ui,
                     [ui] { ui->SubMenuSlide(ui->panel(QStringLiteral("DuelCodePanel"))); });
    QObject::connect(duels, &DuelsScreen::codeDialogClosed, ui, [ui] {
        if (ui->GetCurrentActiveSubName() == QLatin1String("DuelCodePanel"))
            ui->OnClick_CloseCurrentActiveSub();
    });
    QObject::connect(duels, &DuelsScreen::signInAsked, ui, [ui] {
        ui->InstantiateDialogPopUp(QCoreApplication::translate("Composition", "Sign in to duel other players."),
                                   EnumDialogMessageType::Notification);
        if (Panel* login = ui->panel(QStringLiteral("LoginPanel")))
            ui->SubMenuSlide(login);
    });
    QObject::connect(duels, &DuelsScreen::failed, ui,
                     [ui](const QString& text) { ui->InstantiateDialogPopUp(text, EnumDialogMessageType::Alert); });
    // A slide that is still running refuses the next: the round or result waits for it.
    const auto whenSlid = [duels, slideTo](const QString& name, std::function<void()> then) {
        auto attempt = std::make_shared<std::function<void(int)>>();
        *attempt = [duels, slideTo, name, then, attempt](int left) {
            if (slideTo(name)) {
                if (then)
                    then();
            } else if (left > 0) {
                duels->calls().after(0.2, [attempt, left] { (*attempt)(left - 1); });
            }
        };
        (*attempt)(15);
    };
    QObject::connect(duels, &DuelsScreen::roundAsked, game, [ui, game, whenSlid](RoundSource* source) {
        ui->OnClick_CloseAllActiveSubMenus();
        whenSlid(QStringLiteral("GamePlayPanel"), [game, source] { game->PlayRemoteRound(source); });
    });
    QObject::connect(duels, &DuelsScreen::resultAsked, ui, [whenSlid] { whenSlid(QStringLiteral("DuelResultPanel"), {}); });
    QObject::connect(duels->result(), &DuelResult::closeAsked, ui, [slideTo] { slideTo(QStringLiteral("DuelsPanel")); });
    QObject::connect(duels, &DuelsScreen::backAsked, ui, &UIController::ShowMainMenu);
}

void buildGame(Scene& scene, AppModel* model)
{
    const Settings& settings = Settings::instance();

    // The bus and the game-type table live on one node that survives scene loads.
    SceneNode* persistent = scene.addNode(QStringLiteral("EventSystem"));
    persistent->add<EventManager>();
    persistent->add<GameTypeManager>(); // reads its table from the scene settings
    persistent->dontDestroyOnLoad();

    scene.addNode(QStringLiteral("DataController"))->add<DataController>();
    // The language comes first, so every text the other components make is already in it.
    SceneNode* settingsNode = scene.addNode(QStringLiteral("Settings"));
    auto* language = settingsNode->add<LanguageManager>();

    // The hosted services: the manager checks the client set-up at start, then starts the four in order.
    SceneNode* services = scene.addNode(QStringLiteral("Firebase"));
    auto* firebase = services->add<FireBaseManager>();
    auto* analytics = services->add<AnalyticsModel>();
    auto* database = services->add<DataBaseModel>();
    auto* auth = services->add<AuthModel>();
    auto* push = services->add<PushMessagesModel>();
    services->add<CrashlyticsManager>();
    auto* facebook = services->add<FacebookManager>();
    if (facebook)
        facebook->configure(settings.section<FacebookManagerSettings>(QStringLiteral("FacebookManager")));
    services->add<SignInWithApple>()->configure(settings.section<SignInWithAppleSettings>(QStringLiteral("SignInWithApple")));
    if (database)
        database->configure(settings.section<DataBaseModelSettings>(QStringLiteral("DataBaseModel")));
    if (push)
        push->IsGenerateTestingToken =
            settings.value(QStringLiteral("PushMessagesModel.IsGenerateTestingToken")).toBool();
    if (firebase) {
        firebase->configure(settings.section<FireBaseManagerSettings>(QStringLiteral("FireBaseManager")));
        firebase->AnalyticsModelBase = analytics;
        firebase->AuthModelBase = auth;
        firebase->DataBaseModel = database;
        firebase->PushMessagesModel = push;
    }
    if (auto* sound = scene.addNode(QStringLiteral("SoundController"))->add<SoundController>())
        sound->configure(settings.section<SoundControllerSettings>(QStringLiteral("SoundController")));
    if (auto* powerUps = scene.addNode(QStringLiteral("PowerUpsController"))->add<PowerUpsController>())
        powerUps->configure(settings.section<PowerUpsSettings>(QStringLiteral("PowerUpsController")));
    SceneNode* challengesNode = scene.addNode(QStringLiteral("ChallengesManager"));
    auto* challenges = challengesNode->add<ChallengesManager>();
    auto* challengeScreens = challengesNode->add<UIArtistChallengeManager>();
    if (challenges)
        challenges->configure(settings.section<ChallengesManagerSettings>(QStringLiteral("ChallengesManager")));
    if (challengeScreens)
        challengeScreens->configure(
            settings.section<UIArtistChallengeManagerSettings>(QStringLiteral("UIArtistChallengeManager")));

    // The web service's clients share one node, as they share the authorization.
    SceneNode* api = scene.addNode(QStringLiteral("API"));
    api->add<APIQuestionController>();
    api->add<APIChallengeController>();
    api->add<APITournamentController>();
    api->add<APIErrorController>();
    auto* email = api->add<APIEmailController>();
    api->add<GeoCountry>();

    auto* pool = scene.addNode(QStringLiteral("VideoPollingController"))->add<VideoPollingController>();
    auto* ads = scene.addNode(QStringLiteral("AdMobController"))->add<AdMobController>();
    if (ads) {
        auto adSettings = settings.section<AdMobControllerSettings>(QStringLiteral("AdMobController"));
        adSettings.DevicIdToIgnore = settings.value(QStringLiteral("FireBaseManager.DevicIdToIgnore")).toString();
        ads->configure(adSettings, settings.section<HouseAdNetworkSettings>(QStringLiteral("HouseAdNetwork")));
        model->setAdverts(ads);
    }
    scene.addNode(QStringLiteral("LocalNotificationManager"))->add<LocalNotificationManager>();
    auto* wheel = scene.addNode(QStringLiteral("FortuneWheelManager"))->add<FortuneWheelManager>();
    wheel->configure(settings.section<FortuneWheelSettings>(QStringLiteral("FortuneWheelManager")));
    auto* top = scene.addNode(QStringLiteral("TopInfo"))->add<UIUserTopInfoAndProgBars>();
    TopInfoSettings topSettings = settings.section<TopInfoSettings>(QStringLiteral("UIUserTopInfoAndProgBars"));
    topSettings.XPMaxScoreRows = settings.section<DataBaseModelSettings>(QStringLiteral("DataBaseModel")).XPMaxScoreRows;
    top->configure(topSettings);

    auto* ui = scene.addNode(QStringLiteral("Canvas"))->add<UIController>();
    // What the clients below the menus ask of them.
    if (email)
        QObject::connect(email, &APIEmailController::outcomeToShow, ui, &UIController::InstantiateDialogPopUp);
    if (auth) {
        auth->topBar = top;
        QObject::connect(auth, &AuthModel::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
        QObject::connect(auth, &AuthModel::menusToClose, ui, &UIController::OnClick_CloseAllButSticky);
        QObject::connect(auth, &AuthModel::subMenusToClose, ui, &UIController::OnClick_CloseAllActiveSubMenus);
    }
    if (facebook)
        QObject::connect(facebook, &FacebookManager::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
    ui->configure(settings.section<UIControllerSettings>(QStringLiteral("UIController")));
    QObject::connect(top, &UIUserTopInfoAndProgBars::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
    if (analytics) {
        QObject::connect(ui, &UIController::screenShown, analytics,
                         [analytics](const QString& name) { analytics->SetCurrentScreen(name, name); });
        // A survival game and an artist challenge each send their start event; a rush game sends none.
        QObject::connect(ui, &UIController::gameStarting, analytics, [analytics](int kind) {
            if (kind == int(GameTypeEnum::Survival)) {
                const GameTypeListClass& entry = GameTypeManager::Instance()->GameTypeList[kind];
                analytics->SetGamePlayStart(entry.GameType, entry.MusicGenre, entry.MusicYearStart, entry.MusicYearEnd,
                                            DataController::Instance()->UserLevel());
            } else if (kind == int(GameTypeEnum::Artist)) {
                if (const ChallengesManager* challenges = ChallengesManager::Instance()) {
                    const UserArtistChallengesClass& challenge = challenges->ArtistSelectedChallengeClass;
                    analytics->SetArtistChallengeStart(challenge.name, challenge.genre_tag_id, challenge.level);
                }
            }
        });
    }
    ui->GamePlay()->configure(settings.section<GamePlayScreenSettings>(QStringLiteral("GamePlayScreen")));

    // The account screens: the login panel, the profile screen and the avatar picker.
    SceneNode* accountScreens = scene.addNode(QStringLiteral("AccountScreens"));
    auto* login = accountScreens->add<UILoginManager>();
    auto* profileEditor = accountScreens->add<UIProfilePanelController>();
    auto* avatars = accountScreens->add<UIAvatarManager>();
    model->setAccountScreens(auth, login, profileEditor, avatars);

    auto* results = ui->node()->add<UIResultsFlow>();
    ResultsSettings resultsSettings = settings.section<ResultsSettings>(QStringLiteral("UIResultsFlow"));
    resultsSettings.EnableAdMob = ads && ads->EnableAdMob();
    results->configure(resultsSettings);
    wireAdverts(ui, results, ads);
    results->report()->configure(settings.section<UIReportSettings>(QStringLiteral("UIReportController")));
    auto* highScores = scene.addNode(QStringLiteral("HighScoreManager"))->add<HighScoreManager>();
    // The leaderboard screen and its three panels; the experience tab is made first, so it leads the strip.
    SceneNode* boards = scene.addNode(QStringLiteral("LeaderBoardPanel"));
    auto* boardScreen = boards->add<LeaderBoardScreen>();
    auto* profile = boards->add<UIUserProfile>();
    boardScreen->configure(settings.section<LeaderBoardScreenSettings>(QStringLiteral("LeaderBoardScreen")));
    QObject::connect(boardScreen, &LeaderBoardScreen::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
    profile->configure(settings.section<UIUserProfileSettings>(QStringLiteral("UIUserProfile")));
    // The genre and experience lists are as long as the database keeps and counts them: one value each.
    auto wire = [&](LeaderBoard* board, const QString& section, std::optional<int> maxScoreRows = std::nullopt) {
        if (!board)
            return;
        LeaderBoardSettings boardSettings = settings.section<LeaderBoardSettings>(section);
        if (maxScoreRows)
            boardSettings.MaxScoreRows = *maxScoreRows;
        board->configure(boardSettings);
        board->screen = boardScreen;
        board->screenVisit = [ui]() -> Scope& { return ui->screenVisit(); };
        QObject::connect(board, &LeaderBoard::profileCardFilled, ui, &UIController::OnClick_UserProfilePopup);
        board->userProfile = profile;
    };
    auto* xpBoard = boards->add<LeaderBoardXPManager>();
    wire(xpBoard, QStringLiteral("LeaderBoardXPManager"),
         database ? std::optional(database->settings.XPMaxScoreRows) : std::nullopt);
    // A saved profile (a new name, country or picture) must show in the experience list at its next opening.
    if (xpBoard && profileEditor)
        QObject::connect(profileEditor, &UIProfilePanelController::saved, xpBoard,
                         &LeaderBoardXPManager::ClearLeaderBoardXPCaching);
    wire(boards->add<LeaderBoardManager>(), QStringLiteral("LeaderBoardManager"),
         database ? std::optional(database->settings.LeaderBoardMaxScoreRows) : std::nullopt);
    wire(boards->add<DailyTournamentManager>(), QStringLiteral("DailyTournamentManager"));
    model->setLeaderBoards(boardScreen, profile);

    if (challenges) {
        challenges->screen = challengeScreens;
        if (challengeScreens)
            challengeScreens->challenges = challenges;
        challenges->isChallengeScreenActive = [ui] {
            return ui->currentActiveUI() && ui->currentActiveUI()->name() == QLatin1String("ChallengesPanel");
        };
        QObject::connect(challenges, &ChallengesManager::challengeChosen, ui, &UIController::OnClick_ArtistChallenge);
        QObject::connect(challenges, &ChallengesManager::bonusRowPressed, ui, &UIController::OnClick_ChallengesPanel);
        // The daily bonus's notification: cancelled at sign-out and before each new one.
        QObject::connect(challenges, &ChallengesManager::cancelDailyBonusNotification, challenges,
                         [] { LocalNotificationManager::CancelNotification(EnumChannelId::DailyChallengeBonusReady); });
        QObject::connect(challenges, &ChallengesManager::scheduleDailyBonusNotification, challenges,
                         [](const QString& title, const QString& text, double minutes) {
                             LocalNotificationManager::SendSimpleNotification(title, text, minutes,
                                                                              EnumChannelId::DailyChallengeBonusReady);
                         });
        QObject::connect(challenges, &ChallengesManager::loginRequested, ui, [ui] {
            // The sign-in panel, where the build has one; otherwise the main menu's profile leads there.
            if (Panel* login = ui->panel(QStringLiteral("LoginPanel")))
                ui->SubMenuSlide(login);
            else
                ui->InstantiateDialogPopUp(QCoreApplication::translate("Composition", "Sign in to keep your challenge progress."),
                                           EnumDialogMessageType::Notification);
        });
    }

    auto* dial = scene.addNode(QStringLiteral("MainSpinButton"))->add<ButtonRotation>();
    dial->configure(settings.section<ButtonRotationSettings>(QStringLiteral("ButtonRotation")));
    dial->UIController_ = ui;
    wireWheel(ui, wheel, dial);

    auto* game = scene.addNode(QStringLiteral("GameController"))->add<GameController>();
    if (auth)
        auth->lastGameStat = [game] { return game->currentGameStat(); };
    game->configure(settings.section<GameControllerSettings>(QStringLiteral("GameController")));
    wireGame(game, ui, top, wheel, results, challenges, ads);

    auto* settingsPanel = settingsNode->add<SettingsManager>();
    if (settingsPanel)
        settingsPanel->configure(settings.section<SettingsManagerSettings>(QStringLiteral("SettingsManager")));
    auto* rankUs = settingsNode->add<UIRankUs>();
    if (rankUs)
        rankUs->configure(settings.section<UIRankUsSettings>(QStringLiteral("UIRankUs")));
    auto* notice = settingsNode->add<UIUpdateNotification>();
    if (auth && notice)
        QObject::connect(auth, &AuthModel::updateNotificationReceived, notice,
                         [notice](const NotificationDataRecived& n) { notice->CheckUpdateNotificationData(n); });
    auto* share = settingsNode->add<NativeController>();
    if (share)
        QObject::connect(share, &NativeController::sharingUnavailable, ui,
                         [ui](const QString& message) { ui->InstantiateDialogPopUp(message, EnumDialogMessageType::Alert); });
    auto* hints = ui->node()->add<FingerHints>();
    if (hints) {
        hints->configure(settings.section<FingerHintSettings>(QStringLiteral("FingerHints")));
        // A new guest at level 1 is shown how to turn the dial.
        if (auth)
            QObject::connect(auth, &AuthModel::guestAtStart, hints, [hints](bool showFingerHint) {
                if (showFingerHint)
                    hints->InstantiateFingerArcMovement(hints->arcHintPosition());
            });
    }
    // Notifications and the wheel belong to the rewards feature.
    if (settingsPanel) {
        const auto channel = [](const QString& name) {
            return EnumChannelId(QMetaEnum::fromType<EnumChannelId>().keyToValue(name.toLatin1().constData()));
        };
        settingsPanel->hooks.minutesToFreeSpin = [ui] {
            return double(ui->fortuneWheel()->GetTimeSpanLeftForFreeBonus()) / 600'000'000.0; // ticks of 100 ns
        };
        settingsPanel->hooks.minutesToDailyBonus = [challenges] {
            return challenges ? double(challenges->GetTimeSpanLeftForNewBonusChallenge()) / 60'000.0 : -1.0; // ms
        };
        settingsPanel->hooks.schedule = [channel](const QString& id, const QString& title, const QString& text,
                                                  double minutes) {
            LocalNotificationManager::SendSimpleNotification(title, text, minutes, channel(id));
        };
        settingsPanel->hooks.cancel = [channel](const QString& id) { LocalNotificationManager::CancelNotification(channel(id)); };
        // The panel's sign-out is the log-out button's; the panel closes after it.
        settingsPanel->hooks.signOut = [login, ui] {
            if (login)
                login->Logout();
            if (ui->GetCurrentActiveSubName() == QLatin1String("SettingsPanel"))
                ui->OnClick_CloseCurrentActiveSub();
        };
    }
    if (rankUs)
        ui->ShowRankUsLevel = rankUs->showRankUsLevel();
    if (rankUs && wheel) {
        rankUs->prepareWheel = [wheel](int spins) { wheel->InitFortuneWheel(spins); };
        rankUs->openWheel = [ui] { ui->fortuneWheel()->OnClick_OpenFortuneWheelClean(); };
    }
    model->setSettings(settingsPanel, language, rankUs, notice, share, hints);

    // The free-spin state follows the sign-in state; a guest gets it once the scene has started.
    if (auth) {
        QObject::connect(auth, &AuthModel::signedInOrOut, ui, [ui] { ui->fortuneWheel()->CheckAndSetBonusTimer(); });
    }
    QObject::connect(&SceneManager::instance(), &SceneManager::sceneLoaded, ui, [ui](const QString& name) {
        if (name == QLatin1String("Game"))
            ui->fortuneWheel()->CheckAndSetBonusTimer();
    });

    auto* duels = scene.addNode(QStringLiteral("Duels"))->add<DuelsScreen>();
    wireDuels(duels, ui, game, model);
    if (duels && auth)
        QObject::connect(auth, &AuthModel::sessionChanged, duels, &DuelsScreen::playerChanged);
    if (duels && push) {
        QObject::connect(push, &PushMessagesModel::messageArrived, duels,
                         [duels](const CloudMessage& m) { duels->onMessage(m.title, m.data); });
        QObject::connect(duels, &DuelsScreen::notice, ui,
                         [ui](const QString& text) { ui->InstantiateDialogPopUp(text, EnumDialogMessageType::Notification); });
    }
    if (duels && profile) {
        // The profile card shows the player's duel record and challenges him.
        QObject::connect(profile, &UIUserProfile::filled, duels, &DuelsScreen::readRecord);
        QObject::connect(duels, &DuelsScreen::recordRead, profile, &UIUserProfile::setDuelRecord);
        QObject::connect(profile, &UIUserProfile::challengeAsked, duels, [ui, duels](const QString& uid) {
            ui->OnClick_CloseAllActiveSubMenus();
            duels->challenge(uid);
        });
    }

    model->setMainScene(ui, game, top, pool->displaySurface(), dial, results, highScores, wheel);
    model->setChallenges(challenges, challengeScreens);
    QObject::connect(ui, &QObject::destroyed, model, [model] {
        model->setMainScene(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        model->setChallenges(nullptr, nullptr);
    });
}

} // namespace

void registerScenes(AppModel* model)
{
    // The QML types the screens build on (once per process: the QML engine keeps them).
    static const bool typesRegistered = [] {
        qmlRegisterType<ButtonScroll>("Orbitune.Widgets", 1, 0, "ButtonScroll");
        return true;
    }();
    Q_UNUSED(typesRegistered);
    SceneManager& scenes = SceneManager::instance();
    scenes.registerScene(QStringLiteral("StartUp"), buildStartUp);
    scenes.registerScene(QStringLiteral("Game"), [model](Scene& s) { buildGame(s, model); });
    QObject::connect(&scenes, &SceneManager::sceneLoaded, model, [model](const QString& name) {
        if (name == QLatin1String("StartUp"))
            model->setStartUpLoaded(true);
    });
    QObject::connect(&scenes, &SceneManager::sceneUnloaded, model, [model](const QString& name) {
        if (name == QLatin1String("StartUp"))
            model->setStartUpLoaded(false);
    });
}

void followLanguage(AppModel* model, QQmlEngine* engine)
{
    QObject::connect(model, &AppModel::changed, engine, [model, engine] {
        if (LanguageManager* language = model->language())
            QObject::connect(language, &LanguageManager::languageChanged, engine, &QQmlEngine::retranslate,
                             Qt::UniqueConnection);
    });
}

} // namespace orb
