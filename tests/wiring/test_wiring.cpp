// The composed program (composition root, real QML offscreen, stepped clock): each feature here is built and
// tested on its own elsewhere; these check that the program itself reaches it — the time away that earns the
// rating reward, the notification switch, the start hint, the rating prompt's level step, the download share
// button, the extra-spins label, and C++-made texts following a language switch.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "accounts/authmodel.h"
#include "accounts/pushmessagesmodel.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "challenges/challengesmanager.h"
#include "leaderboards/leaderboardmanager.h"
#include "leaderboards/leaderboardxpmanager.h"
#include "app/appmodel.h"
#include "app/composition.h"
#include "common/qmlapp.h"
#include "core/datacontroller.h"
#include "core/ticks.h"
#include "engine/base/prefs.h"
#include "engine/device/desktopwindow.h"
#include "engine/device/device.h"
#include "engine/notify/notifications.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "engine/time/wallclock.h"
#include "gameplay/gamecontroller.h"
#include "progression/uiusertopinfo.h"
#include "rewards/fortunewheelaccess.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/localnotificationmanager.h"
#include "settings/fingerhints.h"
#include "settings/languagemanager.h"
#include "settings/nativecontroller.h"
#include "settings/settingsmanager.h"
#include "settings/uirankus.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

QQuickItem* findVisible(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisible(child, name))
            return found;
    return nullptr;
}

// Every visible text item's text under `item`.
void visibleTexts(QQuickItem* item, QStringList& out)
{
    if (!item || !item->isVisible())
        return;
    if (item->inherits("QQuickText"))
        out << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        visibleTexts(child, out);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        PreferenceStore::instance().deleteAll();
        LocalNotifications::instance().resetForTest();
        wallclock::setForTest(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::LocalTime));
        Device::instance().setBrowser([this](const QUrl& url) {
            opened << url;
            return true;
        });
        app = std::make_unique<orbtest::QmlApp>();
        ASSERT_NE(app->window, nullptr);
        SceneManager::instance().load(QStringLiteral("StartUp"));
        GameLoop::instance().advance(1.3);
        ASSERT_TRUE(app->model.gameLoaded());
        GameLoop::instance().advance(1.0);
        ui = app->model.ui();
    }
    void TearDown() override
    {
        SceneManager::instance().unloadAll();
        app.reset();
        tweens::killAll();
        Device::instance().setBrowser({});
        wallclock::resetForTest();
    }
    template <class T>
    T* find() const
    {
        return SceneManager::instance().findObjectOfType<T>();
    }
    // Presses and releases at the centre of the visible item of that name, through the window.
    bool tap(const QString& name)
    {
        QQuickItem* item = findVisible(app->window->contentItem(), name);
        if (!item)
            return false;
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(app->window, Qt::LeftButton, {}, at);
        GameLoop::instance().step(2);
        return true;
    }
    QStringList screenTexts() const
    {
        QStringList out;
        visibleTexts(app->window->contentItem(), out);
        return out;
    }

    std::unique_ptr<orbtest::QmlApp> app;
    UIController* ui = nullptr;
    QList<QUrl> opened;
};

// The player taps "rate", the game's window goes away for the store (minimised), and comes back: more than the
// prompt's six seconds away earn the spins, less earns nothing and keeps the prompt waiting. Leaving and coming
// back are announced once each, in order: focus lost, paused; resumed, focus regained.
TEST_F(Program, TheTimeAwayFromTheWindowEarnsTheRatingReward)
{
    UIRankUs* rankUs = find<UIRankUs>();
    ASSERT_NE(rankUs, nullptr);
    DesktopWindow desktop(app->window, QSize(360, 640), QSize(432, 768));
    desktop.show();
    GameLoop::instance().step(2);
    QStringList heard;
    QObject context;
    QObject::connect(&GameLoop::instance(), &GameLoop::focusChanged, &context, [&](bool f) { heard << (f ? "focus" : "blur"); });
    QObject::connect(&GameLoop::instance(), &GameLoop::pauseChanged, &context, [&](bool p) { heard << (p ? "pause" : "resume"); });
    const auto away = [&](double seconds) {
        app->window->showMinimized();
        GameLoop::instance().advance(seconds);
        app->window->showNormal();
        GameLoop::instance().step(2);
    };
    ui->SubMenuSlide(QStringLiteral("RankUsPanel"));
    GameLoop::instance().advance(1.0);

    rankUs->OnClick_RankUs();
    EXPECT_EQ(opened.size(), 1) << "the store page";
    away(5.0);
    EXPECT_EQ(heard, QStringList({"blur", "pause", "resume", "focus"}));
    EXPECT_NEAR(find<GameController>()->TotalTimeOutFocus, 5.0, 0.1);
    EXPECT_FALSE(rankUs->rewardGrantedVisible());
    EXPECT_TRUE(rankUs->checking());

    rankUs->OnClick_RankUs();
    away(7.0);
    EXPECT_TRUE(rankUs->rewardGrantedVisible());
    EXPECT_EQ(DataController::Instance()->RankGameClicked(), 1);
}

// Switching notifications on schedules the daily bonus's too, after the time left to the next draw.
TEST_F(Program, NotificationsSwitchedOnScheduleTheDailyBonus)
{
    DataController* data = DataController::Instance();
    // The last draw an hour ago.
    data->setLastChallengeBonusDate(QString::number(ticks::fromDateTime(wallclock::now().addSecs(-3600))));
    const qint64 leftMs = find<ChallengesManager>()->GetTimeSpanLeftForNewBonusChallenge();
    ASSERT_GT(leftMs, 3600'000);
    SettingsManager::Instance()->PushMessageToggleChanged(true);
    QList<ScheduledNotification> daily, free;
    for (const ScheduledNotification& n : LocalNotifications::instance().pending()) {
        if (n.channelId == QLatin1String("DailyChallengeBonusReady"))
            daily << n;
        else if (n.channelId == QLatin1String("FreeFortuneWheelReady"))
            free << n;
    }
    ASSERT_EQ(daily.size(), 1);
    EXPECT_EQ(daily[0].title, QStringLiteral("Daily Challenge Bonus!"));
    EXPECT_LE(std::abs(daily[0].fireTime.secsTo(wallclock::now().addMSecs(leftMs))), 61);
    EXPECT_EQ(free.size(), 1);
}

// A new guest (level 1) is shown the finger on the dial once the sign-in state is known at start; it goes by
// itself, and a guest past level 1 is not shown it.
TEST_F(Program, ALevelOneGuestIsShownTheDialHint)
{
    FingerHints* hints = find<FingerHints>();
    ASSERT_NE(hints, nullptr);
    ASSERT_EQ(hints->hints().size(), 1);
    EXPECT_TRUE(hints->hints()[0]->arc);
    GameLoop::instance().advance(3.0);
    EXPECT_TRUE(hints->hints().isEmpty()) << "the hint goes by itself";
    emit AuthModel::Instance()->guestAtStart(false);
    EXPECT_TRUE(hints->hints().isEmpty());
}

// Back on the main menu above each multiple of the prompt's level step, the rating prompt opens, once per
// step, and never after the game was rated.
TEST_F(Program, TheRatePromptOpensOnTheWayBackAboveEachLevelStep)
{
    DataController* data = DataController::Instance();
    const int step = find<UIRankUs>()->showRankUsLevel();
    ASSERT_GT(step, 0);
    struct Visit {
        int level;
        int rated;
        bool prompt;
    };
    const QList<Visit> visits{{step, 0, false}, {step + 1, 0, true}, {step + 1, 0, false}, {2 * step + 1, 1, false},
                              {2 * step + 1, 0, true}};
    for (const Visit& v : visits) {
        data->setUserLevel(v.level);
        data->setRankGameClicked(v.rated);
        ui->OnClick_HighScoreBoardsPanel();
        GameLoop::instance().advance(1.5);
        ui->ShowMainMenu();
        GameLoop::instance().advance(1.5);
        EXPECT_EQ(ui->openSubMenuNames().contains(QStringLiteral("RankUsPanel")), v.prompt) << v.level;
        ui->OnClick_CloseAllActiveSubMenus();
        GameLoop::instance().advance(1.0);
    }
}

// The settings panel has the download share, and it shares the game's invitation.
TEST_F(Program, TheSettingsPanelSharesTheGame)
{
    NativeController* share = find<NativeController>();
    QStringList shared;
    share->shareSheet = [&](const QString& file, const QString& subject, const QString& text) {
        shared = {file, subject, text};
        return true;
    };
    SettingsManager::Instance()->OnClick_OpenSettings();
    GameLoop::instance().advance(1.5);
    ASSERT_TRUE(tap(QStringLiteral("settingsShareGame")));
    GameLoop::instance().advance(0.5);
    ASSERT_EQ(shared.size(), 3);
    EXPECT_TRUE(shared[0].endsWith(QStringLiteral("shared trivia.png")));
    EXPECT_TRUE(shared[2].startsWith(QStringLiteral("Download the innovating music video streaming trivia game")));
}

// The wheel's extra-spins sector says how many spins it gives.
TEST_F(Program, TheExtraSpinsSectorShowsItsSpins)
{
    FortuneWheelManager* wheel = find<FortuneWheelManager>();
    ui->SlideMenus(QStringLiteral("FortuneWheelPanel"));
    GameLoop::instance().advance(1.5);
    const int spins = wheel->spinAmountReward();
    EXPECT_TRUE(screenTexts().contains(QStringLiteral("+%1 SPINS").arg(spins)));
    wheel->settings().SpinAmountReward = spins + 3;
    emit wheel->wheelChanged();
    GameLoop::instance().step(2);
    EXPECT_TRUE(screenTexts().contains(QStringLiteral("+%1 SPINS").arg(spins + 3))) << screenTexts().join(", ").toStdString();
}

// A language switch changes the texts C++ made for the main menu at once: the guest's name, the genre
// buttons, the years and the free spin's "SPIN NOW".
TEST_F(Program, CppMadeTextsFollowALanguageSwitchAtOnce)
{
    LanguageManager* language = LanguageManager::Instance();
    UIUserTopInfoAndProgBars* top = find<UIUserTopInfoAndProgBars>();
    ASSERT_EQ(top->userName(), QStringLiteral("Guest"));
    ASSERT_EQ(ui->fortuneWheel()->TextTimerBonus->text(), QStringLiteral("SPIN NOW"));
    ASSERT_EQ(ui->textSliderEnd(), QStringLiteral("Today"));
    language->SetLanguage(QStringLiteral("Spanish"));
    GameLoop::instance().step(1);
    EXPECT_EQ(top->userName(), QStringLiteral("Invitado"));
    EXPECT_EQ(ui->fortuneWheel()->TextTimerBonus->text(), QStringLiteral("GIRAR AHORA"));
    EXPECT_EQ(ui->textSliderEnd(), QStringLiteral("Hoy"));
    QStringList genres;
    for (ScreenItem* toggle : ui->genreToggles())
        genres << toggle->text();
    EXPECT_TRUE(genres.contains(QStringLiteral("ELECTRÓNICA"))) << genres.join(", ").toStdString();
    language->SetLanguage(QStringLiteral("English"));
    GameLoop::instance().step(1);
    EXPECT_EQ(top->userName(), QStringLiteral("Guest"));
    genres.clear();
    for (ScreenItem* toggle : ui->genreToggles())
        genres << toggle->text();
    EXPECT_TRUE(genres.contains(QStringLiteral("ELECTRONIC")));
}

// Texts the screens draw themselves are in the chosen language too: the high-score table's heads and the
// wheel's extra-spins sector.
TEST_F(Program, ScreenTextsAreInTheChosenLanguage)
{
    LanguageManager::Instance()->SetLanguage(QStringLiteral("Spanish"));
    GameLoop::instance().step(2);
    ui->SlideMenus(QStringLiteral("HighScorePanel"));
    GameLoop::instance().advance(1.5);
    const QStringList board = screenTexts();
    for (const char* head : {"GÉNERO", "PUNTOS", "RONDA"})
        EXPECT_TRUE(board.contains(QString::fromUtf8(head))) << head << ": " << board.join(", ").toStdString();
    ui->SlideMenus(QStringLiteral("FortuneWheelPanel"));
    GameLoop::instance().advance(1.5);
    EXPECT_TRUE(screenTexts().contains(QStringLiteral("+%1 GIROS").arg(find<FortuneWheelManager>()->spinAmountReward())));
    LanguageManager::Instance()->SetLanguage(QStringLiteral("English"));
}

// The rows and tabs of scrolling lists press by the scrolling-list rule: a tap fires, a drag that scrolls the
// list fires nothing, whatever the finger lifts over.
TEST(ScrollingLists, ARowFiresOnATapAndNotOnADragThatScrolls)
{
    AppModel model;
    registerScenes(&model); // the QML types the screens use
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window {
    width: 400; height: 600; visible: true
    property int taps: 0
    Flickable {
        objectName: "list"
        anchors.fill: parent
        contentHeight: 3000
        ScrollTap { objectName: "row"; width: 400; height: 300; onTapped: taps++ }
    }
})", QUrl(QStringLiteral("qrc:/qml/ScrollingListTest.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    GameLoop::instance().step(2);

    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 150));
    GameLoop::instance().step(2);
    EXPECT_EQ(root->property("taps").toInt(), 1);

    // A drag up the list, lifted back over the row it started on.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 250));
    for (int y = 240; y >= 60; y -= 20) {
        QTest::mouseMove(window, QPoint(200, y), 16);
        GameLoop::instance().step(1);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(200, 100), 16);
    GameLoop::instance().step(2);
    EXPECT_EQ(root->property("taps").toInt(), 1);
}

// A saved profile (a new name) shows in the experience list at its next opening: the list read before is
// dropped, the genre lists stay.
TEST_F(Program, ASavedProfileDropsTheExperienceListRead)
{
    auto* xp = find<LeaderBoardXPManager>();
    auto* genres = find<LeaderBoardManager>();
    ASSERT_TRUE(xp && genres);
    xp->updateGenrerDict.insert(QLatin1String(LeaderBoardXPManager::kCacheKey), {LeaderBoardRow()});
    genres->updateGenrerDict.insert(QStringLiteral("rock"), {LeaderBoardRow()});
    emit find<UIProfilePanelController>()->saved();
    EXPECT_FALSE(xp->updateGenrerDict.contains(QLatin1String(LeaderBoardXPManager::kCacheKey)));
    EXPECT_TRUE(genres->updateGenrerDict.contains(QStringLiteral("rock")));
}

} // namespace

// The duels' ways in, as a guest reaches them: the main menu's DUEL button opens the duels panel, which asks a
// guest to sign in; the genre menu picked for a duel says so on its play button, its choice reaches the duels
// (which ask the guest to sign in), and its back button leads back to the duels panel.
TEST_F(Program, TheDuelsAreReachedFromTheMainMenuAndTheGenreMenu)
{
    ASSERT_TRUE(tap(QStringLiteral("mainDuel")));
    GameLoop::instance().advance(1.5);
    ASSERT_EQ(ui->currentActiveUI()->name(), QStringLiteral("DuelsPanel"));
    EXPECT_TRUE(screenTexts().contains(QStringLiteral("Sign in to duel other players."))) << screenTexts().join(", ").toStdString();
    ASSERT_TRUE(tap(QStringLiteral("duelsNew")));
    GameLoop::instance().advance(1.5);
    EXPECT_EQ(ui->GetCurrentActiveSubName(), QStringLiteral("LoginPanel"));
    ui->OnClick_CloseAllActiveSubMenus();
    GameLoop::instance().advance(1.0);

    QStringList chosen;
    QObject::connect(ui, &UIController::duelGenreChosen, ui, [&](const QString& genre, int first, int last) {
        chosen << QStringLiteral("%1 %2-%3").arg(genre).arg(first).arg(last);
    });
    ui->ShowGenreMenuForDuel();
    GameLoop::instance().advance(1.5);
    ASSERT_TRUE(tap(QStringLiteral("genre0")));
    GameLoop::instance().advance(1.0);
    EXPECT_TRUE(screenTexts().contains(QStringLiteral("DUEL")));
    ASSERT_TRUE(tap(QStringLiteral("genrePlay")));
    GameLoop::instance().advance(1.5);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen[0].startsWith(QStringLiteral("rock "))) << chosen[0].toStdString();
    EXPECT_EQ(ui->GetCurrentActiveSubName(), QStringLiteral("LoginPanel")) << "a guest's duel asks for the sign-in";
    EXPECT_FALSE(ui->genreForDuel());

    ui->OnClick_CloseAllActiveSubMenus();
    GameLoop::instance().advance(1.0);
    ui->ShowGenreMenuForDuel();
    GameLoop::instance().advance(1.5);
    ASSERT_TRUE(tap(QStringLiteral("genreBack")));
    GameLoop::instance().advance(1.5);
    EXPECT_EQ(ui->currentActiveUI()->name(), QStringLiteral("DuelsPanel"));
}

// A push message that challenges the player shows as a notice, its text as data (never markup).
TEST_F(Program, AChallengeByPushMessageShowsItsTextAsData)
{
    PushMessagesModel* push = PushMessagesModel::Instance();
    ASSERT_NE(push, nullptr);
    CloudMessage message;
    message.title = QStringLiteral("<b>Eve</b> challenged you");
    message.data = {{QStringLiteral("duel"), QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-")}};
    push->OnMessageReceived(message);
    GameLoop::instance().advance(1.0);
    QStringList shown;
    for (DialogPopup* d : ui->dialogs())
        shown << d->property("text").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("&lt;b&gt;Eve&lt;/b&gt; challenged you"))) << shown.join(" | ").toStdString();
    // Other messages are no duel's.
    CloudMessage other;
    other.title = QStringLiteral("New songs");
    push->OnMessageReceived(other);
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(ui->dialogs().size(), shown.size());
}
