// Screen and sub-menu navigation on the stepped clock.
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/device/device.h"
#include "engine/time/tween.h"
#include "progression/uiusertopinfo.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

// Opens, closes and slides panels through one UIController and checks which screen and sub-menus
// it reports. Slides run on the GameLoop clock, so nothing moves until a test advances it: a short
// advance stops in the middle of a slide, and settle() adds a full second, enough for a slide to
// end. The first fixture owns its scene directly. The second loads one through SceneManager,
// because there the controller must also find the top bar. In both, the panels come from the names
// given to configure(), and p() looks them up by those names.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings go in before startAll(), so the controller knows its panels when it starts.
        // The tests rely on MainMenuPanel, the first entry of Screens, being the opening screen.
        UIControllerSettings s;
        s.Screens = {"MainMenuPanel", "MusicGenreMenu", "GamePlayPanel", "LeaderBoardPanel"};
        s.SubMenus = {"QuitGamePanel", "SettingsPanel", "ResultTriviaGamePopUp", "LoginPanel"};
        s.LoadingsTips = {"one", "two"};
        ui = scene.addNode("Canvas")->add<UIController>();
        ui->configure(s);
        scene.startAll();
    }
    // Tweens are stopped while the scene still exists, since it is a fixture member and is
    // destroyed only after TearDown.
    void TearDown() override { tweens::killAll(); }
    void settle() { GameLoop::instance().advance(1.0); }
    Panel* p(const char* name) { return ui->panel(name); }

    Scene scene{"Game"};
    UIController* ui = nullptr;
};

// The screen controller finds the top bar through the scene manager: this scene is loaded by name.
class NavigationTopBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The builder captures this fixture, and gtest creates a new fixture for each test, so the
        // scene must be registered again every time. Both pointers stay null until load() below
        // has run the builder.
        SceneManager::instance().registerScene("NavigationTopBar", [this](Scene& scene) {
            topBar = scene.addNode("TopBar")->add<UIUserTopInfoAndProgBars>();
            UIControllerSettings s;
            s.SubMenus = {"QuitGamePanel", "SettingsPanel", "ResultTriviaGamePopUp", "LoginPanel"};
            ui = scene.addNode("Canvas")->add<UIController>();
            ui->configure(s);
        });
        SceneManager::instance().load("NavigationTopBar");
    }
    void TearDown() override
    {
        // Tweens go first, so that none is left running on panels that unloadAll() then removes.
        tweens::killAll();
        SceneManager::instance().unloadAll();
    }
    void settle() { GameLoop::instance().advance(1.0); }
    Panel* p(const char* name) { return ui->panel(name); }

    UIController* ui = nullptr;
    UIUserTopInfoAndProgBars* topBar = nullptr;
};

TEST_F(Navigation, StartsOnTheMainMenuWithNothingOpen)
{
    ASSERT_NE(ui->currentActiveUI(), nullptr);
    EXPECT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel");
    EXPECT_EQ(ui->previousActiveUI(), nullptr);
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "");
}

TEST_F(Navigation, ScreenChangesOnlyWhenTheSlideEnds)
{
    EXPECT_TRUE(ui->SlideMenus(p("MusicGenreMenu")));
    EXPECT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel"); // still the old one while sliding
    GameLoop::instance().advance(0.5);
    EXPECT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel");
    // The clock now stands at 0.5 + 0.35 = 0.85 s, so the slide has to end somewhere between half
    // a second and that point. A longer slide time would break this check.
    GameLoop::instance().advance(0.35);
    EXPECT_EQ(ui->currentActiveUI()->name(), "MusicGenreMenu");
    EXPECT_EQ(ui->previousActiveUI()->name(), "MainMenuPanel");
    EXPECT_FALSE(p("MainMenuPanel")->active());
    EXPECT_EQ(p("MusicGenreMenu")->pos(), ui->centreScreen());
}

TEST_F(Navigation, ASecondSlideWithinTheFirstIsRefused)
{
    EXPECT_TRUE(ui->SlideMenus(p("MusicGenreMenu")));
    GameLoop::instance().advance(0.4);
    // A refused slide is dropped, not queued: after settling, the genre menu is current and the
    // leader board has not followed it. The same request is accepted once the first slide is over.
    EXPECT_FALSE(ui->SlideMenus(p("LeaderBoardPanel")));
    settle();
    EXPECT_EQ(ui->currentActiveUI()->name(), "MusicGenreMenu");
    EXPECT_TRUE(ui->SlideMenus(p("LeaderBoardPanel")));
}

TEST_F(Navigation, RefusesTheCurrentScreenAndUnknownPanels)
{
    EXPECT_FALSE(ui->SlideMenus(p("MainMenuPanel")));
    // SlideMenus also accepts a panel name, so the cast selects the overload that takes a pointer.
    EXPECT_FALSE(ui->SlideMenus(static_cast<Panel*>(nullptr)));
}

TEST_F(Navigation, StickySubMenuSurvivesASlideToItsScreenOthersClose)
{
    ui->SlideMenus(p("GamePlayPanel"));
    settle();
    ui->SubMenuSlide(p("SettingsPanel"));
    // The list names the screens this sub-menu belongs to. It stays open only when the slide goes
    // to one of them, so leaving GamePlayPanel for the genre menu closes it, while the later slide
    // to GamePlayPanel keeps it.
    ui->SubMenuSlide(p("ResultTriviaGamePopUp"), {"GamePlayPanel"});
    settle();
    ui->SlideMenus(p("MusicGenreMenu"));
    settle();
    // Neither is attached to the genre menu.
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "");

    ui->SubMenuSlide(p("SettingsPanel"));
    ui->SubMenuSlide(p("ResultTriviaGamePopUp"), {"GamePlayPanel"});
    settle();
    ui->SlideMenus(p("GamePlayPanel"));
    settle();
    EXPECT_EQ(ui->openSubMenuNames(), QStringList{"ResultTriviaGamePopUp"});
    EXPECT_TRUE(p("ResultTriviaGamePopUp")->active());
    EXPECT_FALSE(p("SettingsPanel")->active());
}

TEST_F(Navigation, ClosingSubMenuKeepsItsNameWhileSlidingOut)
{
    ui->SubMenuSlide(p("SettingsPanel"));
    settle();
    ui->OnClick_CloseCurrentActiveSub();
    // At 0.3 s the panel is still on its way out and counts as the current sub-menu. Code that
    // asks for the name right after a close therefore still gets the old one.
    GameLoop::instance().advance(0.3);
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "SettingsPanel");
    settle();
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "");
    EXPECT_FALSE(p("SettingsPanel")->active());
}

TEST_F(NavigationTopBar, TakesNoTapsUntilEverySubMenuSlidingOverItHasArrived)
{
    ASSERT_TRUE(topBar->interactable());
    ui->SubMenuSlide(p("SettingsPanel"));
    EXPECT_FALSE(topBar->interactable());
    GameLoop::instance().advance(0.5);
    ui->SubMenuSlide(p("LoginPanel"));
    // The first panel has had 0.5 + 0.4 = 0.9 s and the second only 0.4 s. The first arrival must
    // not switch the bar on by itself while another panel is still moving.
    GameLoop::instance().advance(0.4); // the first has arrived, the second not yet
    EXPECT_FALSE(topBar->interactable());
    settle();
    EXPECT_TRUE(topBar->interactable());

    // A sub-menu closed while it still slides in does not leave the bar switched off.
    ui->SubMenuSlide(p("QuitGamePanel"));
    GameLoop::instance().advance(0.2);
    ui->OnClick_CloseCurrentActiveSub();
    // The bar is free at once, with no clock step after the close. The second check, after
    // settling, shows that the interrupted slide-in does not switch it off later.
    EXPECT_TRUE(topBar->interactable());
    settle();
    EXPECT_TRUE(topBar->interactable());
}

TEST_F(Navigation, OpeningTheTopSubMenuAgainDoesNothing)
{
    ui->SubMenuSlide(p("SettingsPanel"));
    // No time passes between the two calls, so a sub-menu counts as open from the call itself and
    // not from its arrival.
    ui->SubMenuSlide(p("SettingsPanel"));
    EXPECT_EQ(ui->openSubMenuNames().size(), 1);
}

TEST_F(Navigation, CloseAllButStickyKeepsResultPopups)
{
    // Opened without a screen list, so its survival below does not depend on the list that
    // SubMenuSlide can take. It also lies beneath the other two, which shows that closing works
    // past the top entry.
    ui->SubMenuSlide(p("ResultTriviaGamePopUp"));
    ui->SubMenuSlide(p("LoginPanel"));
    ui->SubMenuSlide(p("SettingsPanel"));
    settle();
    ui->OnClick_CloseAllButSticky();
    settle();
    EXPECT_EQ(ui->openSubMenuNames(), QStringList{"ResultTriviaGamePopUp"});
    // This call makes no exception for sticky sub-menus, so the result pop-up goes too.
    ui->OnClick_CloseAllActiveSubMenus();
    settle();
    EXPECT_TRUE(ui->openSubMenuNames().isEmpty());
}

TEST_F(Navigation, ShowPreviousActiveMenuReturnsToTheScreenBefore)
{
    ui->SlideMenus(p("LeaderBoardPanel"));
    settle();
    ui->ShowPreviousActiveMenu();
    settle();
    EXPECT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel");
    // Going back is recorded like any other slide: the screen just left becomes the previous one.
    EXPECT_EQ(ui->previousActiveUI()->name(), "LeaderBoardPanel");
}

TEST_F(Navigation, BackKeyOnTheMainMenuOpensOneQuitPrompt)
{
    ui->HandleBackKey({});
    settle();
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "QuitGamePanel");
    // With the prompt already open, a second press neither closes it nor stacks another.
    ui->HandleBackKey({});
    settle();
    EXPECT_EQ(ui->openSubMenuNames(), QStringList{"QuitGamePanel"});
}

TEST_F(Navigation, BackKeyElsewhereGoesHomeUnlessTheScreenIgnoresIt)
{
    ui->SlideMenus(p("GamePlayPanel"));
    settle();
    // The argument lists the screens on which the back key is ignored. The empty list further down
    // lets the same press lead to the main menu.
    ui->HandleBackKey({"GamePlayPanel"});
    settle();
    EXPECT_EQ(ui->currentActiveUI()->name(), "GamePlayPanel");
    ui->HandleBackKey({});
    settle();
    EXPECT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel");
}

TEST_F(Navigation, LoadingPanelShowsATipThatFadesIn)
{
    ui->ShowHideLoadingPanel(true);
    EXPECT_TRUE(ui->loadingVisible());
    EXPECT_TRUE(ui->tipText() == "TIP: one" || ui->tipText() == "TIP: two") << ui->tipText().toStdString();
    EXPECT_EQ(ui->tip()->opacity(), 0.0);
    GameLoop::instance().advance(0.4);
    EXPECT_EQ(ui->tip()->opacity(), 0.0); // still in its half-second delay
    settle();
    EXPECT_DOUBLE_EQ(ui->tip()->opacity(), 1.0);
    ui->ShowHideLoadingPanel(false);
    EXPECT_FALSE(ui->loadingVisible());
}

TEST_F(Navigation, TipsFollowTheGamesSeedSoThatARunCanRepeat)
{
    const auto tips = [this] {
        // Each showing picks a tip anew, so hiding and showing the panel 12 times gives 12 draws
        // from the random generator.
        QStringList out;
        for (int i = 0; i < 12; ++i) {
            ui->ShowHideLoadingPanel(true);
            out << ui->tipText();
            ui->ShowHideLoadingPanel(false);
        }
        return out;
    };
    random::seed(42);
    const QStringList first = tips();
    random::seed(42);
    EXPECT_EQ(tips(), first);
    QStringList kinds = first;
    // removeDuplicates() returns how many entries it removed. Twelve draws of two different tips
    // leave 2 and remove 10; if only one tip ever came up, it would remove 11.
    EXPECT_EQ(kinds.removeDuplicates(), 10) << "both tips come up";
}

TEST_F(Navigation, TopDecorationFollowsAQuarterSecondLaterEvenWhenGameTimeStops)
{
    // The decoration is switched off and settled first, so that the delayed appearance starts from
    // a hidden state.
    ui->IsTopTwirlDecoration(false);
    settle();
    ui->IsTopTwirlDecoration(true);
    EXPECT_TRUE(ui->spectrumVisible());
    EXPECT_FALSE(ui->topTwirlVisible());
    // At scale zero, game time stands still while the loop advances 0.3 s, just past the
    // quarter-second delay. The decoration appears only if its delay runs on unscaled time.
    GameLoop::instance().setTimeScale(0.0);
    GameLoop::instance().advance(0.3);
    // The loop is a single shared instance, so a scale left at zero would freeze the tests that
    // run afterwards.
    GameLoop::instance().setTimeScale(1.0);
    EXPECT_TRUE(ui->topTwirlVisible());
}

} // namespace
