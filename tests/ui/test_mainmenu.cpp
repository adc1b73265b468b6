// The main-menu dial's snap and steps, and the genre menu's toggles and year slider.
#include <cmath>
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "core/gamemodel.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "ui/buttonrotation.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

// One release angle with the stop, turn time and mode expected for it; angles are in degrees.
struct SnapCase {
    double angle;
    double target;
    double duration;
    EnumMenuSelections selection;
};

class DialSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(DialSnap, ReleaseAngleChoosesModeAndTurnTime)
{
    const SnapCase c = GetParam();
    ButtonRotation::Snap s;
    ASSERT_TRUE(ButtonRotation::snapFor(c.angle, s));
    // The target is folded into one turn, so that a forward turn ending at 360 counts as stop 0.
    EXPECT_DOUBLE_EQ(std::fmod(s.target, 360.0), c.target);
    EXPECT_NEAR(s.duration, c.duration, 1e-12);
    EXPECT_EQ(s.selection, c.selection);
}

// Below 60 the turn time is angle / 179. Above, it is |120 / a - 1|, with a measured from 0 in the
// Bonus range, from 120 for Challenge and from 240 for the return to Trivia. So 180 gives 120 / 60
// - 1 = 1, and 359 gives 120 / 119 - 1, almost nothing. The edges 180 and 300 belong to the range
// that begins there.
INSTANTIATE_TEST_SUITE_P(Table, DialSnap,
                         ::testing::Values(SnapCase{0, 0, 0, EnumMenuSelections::Trivia},
                                           SnapCase{59, 0, 59.0 / 179.0, EnumMenuSelections::Trivia},
                                           SnapCase{61, 120, std::abs(120.0 / 61.0 - 1.0), EnumMenuSelections::Bonus},
                                           SnapCase{120, 120, 0, EnumMenuSelections::Bonus},
                                           SnapCase{179, 120, std::abs(120.0 / 179.0 - 1.0), EnumMenuSelections::Bonus},
                                           SnapCase{180, 240, std::abs(120.0 / 60.0 - 1.0), EnumMenuSelections::Challenge},
                                           SnapCase{299, 240, std::abs(120.0 / 179.0 - 1.0), EnumMenuSelections::Challenge},
                                           SnapCase{300, 0, 1.0, EnumMenuSelections::Trivia},
                                           SnapCase{359, 0, std::abs(120.0 / 119.0 - 1.0), EnumMenuSelections::Trivia}));

TEST(DialSnapEdge, AboveThreeFiftyNineDoesNotTurn)
{
    ButtonRotation::Snap s;
    EXPECT_FALSE(ButtonRotation::snapFor(359.5, s));
}

TEST(DialSnapEdge, HalfStepsRoundToTheEvenStep)
{
    // A full turn has 24 steps of 15 degrees. Halves go to the even step, so 0.5 falls to 0 while
    // 1.5 rises to 2; ordinary rounding would turn 0.5 into 1.
    double v = 0.5 / 24.0; // between step 0 and step 1
    EXPECT_DOUBLE_EQ(ButtonRotation::SnapToPosition(v), 0.0);
    v = 1.5 / 24.0; // between 1 and 2
    EXPECT_DOUBLE_EQ(ButtonRotation::SnapToPosition(v), 2.0 / 24.0);
    v = 2.4 / 24.0;
    EXPECT_DOUBLE_EQ(ButtonRotation::SnapToPosition(v), 2.0 / 24.0);
}

class Dial : public ::testing::Test {
protected:
    QList<orb::GenreBackdrop> backdrops;
    void SetUp() override
    {
        UIControllerSettings s;
        s.Screens = {"MainMenuPanel", "MusicGenreMenu", "GamePlayPanel"};
        s.SubMenus = {"SettingsPanel"};
        s.GenreBackdrops = backdrops;
        ui = scene.addNode("Canvas")->add<UIController>();
        ui->configure(s);
        dial = scene.addNode("MainSpinButton")->add<ButtonRotation>();
        dial->UIController_ = ui;
        scene.startAll();
    }
    void TearDown() override
    {
        tweens::killAll();
        SceneManager::instance().unloadAll(); // the game-type table lives on a node that survives scene loads
    }
    // The pointer on a circle of radius 300 around the dial's centre, at a counter-clockwise angle.
    static QPointF at(double degrees)
    {
        const double r = qDegreesToRadians(degrees);
        return {300 * std::cos(r), -300 * std::sin(r)};
    }
    void drag(double from, double to, double step)
    {
        const QPointF p = at(from);
        dial->pointerPressed(p.x(), p.y(), "MainSpinButton");
        GameLoop::instance().step();
        for (double a = from; from < to ? a <= to : a >= to; a += step) {
            const QPointF q = at(a);
            dial->pointerMoved(q.x(), q.y());
            GameLoop::instance().step();
        }
    }
    void release()
    {
        dial->pointerReleased();
        GameLoop::instance().advance(1.5);
    }

    Scene scene{"Game"};
    UIController* ui = nullptr;
    ButtonRotation* dial = nullptr;
};

TEST_F(Dial, ThreeStepClicksThroughFortyFiveDegrees)
{
    log::Capture cap;
    drag(0, 45, 1);
    // Steps are 15 degrees apart, so 45 one-degree moves cross three of them. A click per move
    // would log far more.
    EXPECT_EQ(cap.count("Vibrate"), 3) << cap.lines().join("\n").toStdString();
    EXPECT_NEAR(dial->rotation(), 45.0, 1e-9);
}

TEST_F(Dial, ReleasedPastSixtySnapsToBonusAndArmsIt)
{
    drag(0, 75, 5);
    release();
    EXPECT_DOUBLE_EQ(dial->rotation(), 120.0);
    EXPECT_EQ(dial->selectedMenuItem(), EnumMenuSelections::Bonus);
    EXPECT_TRUE(dial->armed());
    EXPECT_TRUE(dial->bonusEnabled());
}

TEST_F(Dial, ReleasedBackwardsPastThreeHundredReturnsToTrivia)
{
    drag(0, -30, -5);
    // Turning back from 0 wraps round: -30 reads as 330, which lies past 300 and so snaps to
    // Trivia instead of Challenge.
    EXPECT_NEAR(dial->rotation(), 330.0, 1e-9);
    release();
    EXPECT_NEAR(std::fmod(dial->rotation(), 360.0), 0.0, 1e-9);
    EXPECT_EQ(dial->selectedMenuItem(), EnumMenuSelections::Trivia);
}

// The keyboard's turn goes round the three modes in order, each one armed as a drag released there would be, and
// a second turn while one is under way is ignored.
TEST_F(Dial, TheKeyboardTurnGoesRoundTheModesInOrder)
{
    const struct { double rotation; EnumMenuSelections mode; } stops[] = {
        {120.0, EnumMenuSelections::Bonus}, {240.0, EnumMenuSelections::Challenge}, {0.0, EnumMenuSelections::Trivia},
        {120.0, EnumMenuSelections::Bonus}};
    for (const auto& stop : stops) {
        dial->OnClick_TurnToNext();
        GameLoop::instance().step();
        dial->OnClick_TurnToNext();
        GameLoop::instance().advance(1.0);
        EXPECT_NEAR(std::fmod(dial->rotation(), 360.0), stop.rotation, 1e-9);
        EXPECT_EQ(dial->selectedMenuItem(), stop.mode);
        EXPECT_TRUE(dial->armed());
    }
}

TEST_F(Dial, AOneFrameTapOnTheRingLightsItAgainAndKeepsItsMode)
{
    dial->pointerPressed(at(0).x(), at(0).y(), "MainSpinButton");
    GameLoop::instance().step();
    EXPECT_FALSE(dial->glowVisible()) << "a press puts the lights out";
    // Nothing was dragged, yet the release must still go through the snap, or the ring would stay
    // dark and unarmed.
    release();
    EXPECT_TRUE(dial->glowVisible());
    EXPECT_TRUE(dial->triviaEnabled());
    EXPECT_TRUE(dial->armed());
    EXPECT_DOUBLE_EQ(dial->rotation(), 0.0);
}

TEST_F(Dial, APressDuringAnAutomaticTurnEndsOnAStop)
{
    dial->AutoRotateToFreeBonus();
    GameLoop::instance().advance(0.15 + 0.5); // half way to Bonus
    ASSERT_GT(dial->rotation(), 30.0);
    ASSERT_LT(dial->rotation(), 90.0);
    // The tap interrupts the automatic turn; the drag then starts from the stop where the tap's
    // release left the dial.
    for (bool dragged : {false, true}) {
        if (dragged)
            drag(0, 10, 5);
        else {
            dial->pointerPressed(at(0).x(), at(0).y(), "MainSpinButton");
            GameLoop::instance().step();
        }
        release();
        const double r = dial->rotation();
        // Compared exactly, because a finished snap should land on the stop itself. 360 is the
        // same place as 0, reached by turning forwards.
        EXPECT_TRUE(r == 0.0 || r == 120.0 || r == 240.0 || r == 360.0) << "stuck at " << r;
        EXPECT_TRUE(dial->armed());
        EXPECT_TRUE(dial->glowVisible());
    }
}

TEST_F(Dial, PressesOutsideTheRingAndWhileSettingsAreOpenAreIgnored)
{
    // An empty name means the press was not on the ring. The move that follows must not turn the
    // dial, as no drag has begun.
    dial->pointerPressed(10, 10, "");
    GameLoop::instance().step();
    dial->pointerMoved(at(90).x(), at(90).y());
    GameLoop::instance().step();
    EXPECT_DOUBLE_EQ(dial->rotation(), 0.0);

    ui->SubMenuSlide(ui->panel("SettingsPanel"));
    // The same drag on the ring would normally turn the dial; here the open sub-menu has to block
    // it.
    drag(0, 90, 5);
    EXPECT_DOUBLE_EQ(dial->rotation(), 0.0);
}

TEST_F(Dial, CentreButtonOnTriviaOpensTheGenreMenu)
{
    dial->OnClick_CenterButton();
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(ui->currentActiveUI()->name(), "MusicGenreMenu");
}

TEST_F(Dial, AutoRotateToFreeBonusOnBonusPressesAtOnce)
{
    dial->AutoRotateToFreeBonus();
    GameLoop::instance().advance(1.5);
    EXPECT_DOUBLE_EQ(dial->rotation(), 120.0);
    // Starts after the first turn is over, so both messages must come from the second call, which
    // presses the button instead of turning.
    log::Capture cap;
    dial->AutoRotateToFreeBonus();
    EXPECT_TRUE(cap.contains("The dial already points at the free bonus"));
    EXPECT_TRUE(cap.contains("Main menu selection: Bonus"));
    dial->AutoRotateToMainMenu();
    GameLoop::instance().advance(1.5);
    EXPECT_NEAR(std::fmod(dial->rotation(), 360.0), 0.0, 1e-9);
    EXPECT_EQ(dial->selectedMenuItem(), EnumMenuSelections::Trivia);
}

// Adds the game-type table before the dial's set-up, because that set-up starts the scene. The
// table has a single entry, the one whose percentage the year slider changes.
class GenreMenu : public Dial {
protected:
    void SetUp() override
    {
        types = scene.addNode("Types")->add<GameTypeManager>();
        types->GameTypeList = {GameTypeListClass{}};
        Dial::SetUp();
    }
    GameTypeManager* types = nullptr;
};

TEST_F(GenreMenu, TogglesFollowTheGenreOrderWithUpperCaseLabels)
{
    QStringList labels;
    for (ScreenItem* t : ui->genreToggles())
        labels << t->text();
    EXPECT_EQ(labels, QStringList({"ROCK", "POP", "ELECTRONIC", "HIP-HOP", "DANCE", "RAP", "COUNTRY", "FRENCH", "LATIN"}));
    // The icon's file name uses the upper-case label, so renaming a genre's label also means
    // renaming its picture.
    EXPECT_EQ(ui->genreToggles()[3]->icon(), "qrc:/assets/Graphics/GenresIcons/HIP-HOP.svg");
}

TEST_F(GenreMenu, FirstPickRevealsPlayAndASecondPickResetsTheFirst)
{
    EXPECT_FALSE(ui->playButton()->clickable());
    ui->OnClick_Genre(int(GameGenreEnum::rock), true);
    EXPECT_TRUE(ui->playButton()->clickable());
    // The button can be clicked at once, but it needs this time to fade in fully.
    GameLoop::instance().advance(0.6);
    EXPECT_DOUBLE_EQ(ui->playButton()->opacity(), 1.0);
    ScreenItem* rock = ui->genreToggles()[0];
    EXPECT_EQ(rock->color(), QColor("#ff5fd2"));
    // Nobody switches rock off here: picking another genre has to reset its colour and its
    // selected state by itself.
    ui->OnClick_Genre(int(GameGenreEnum::latin), true);
    EXPECT_EQ(rock->color(), QColor("#3b1a78"));
    EXPECT_FALSE(rock->selected());
    EXPECT_EQ(ui->selectedGameGenre, GameGenreEnum::latin);
    ui->OnClick_Genre(int(GameGenreEnum::latin), false); // the group never goes empty once a genre was picked
    EXPECT_TRUE(ui->genreToggles()[8]->selected());
}

// The window's backdrop beside the canvas follows the chosen genre: genre 0's colours before a pick and for a
// genre the table leaves out.
class WindowBackdrop : public GenreMenu {
protected:
    void SetUp() override
    {
        const auto entry = [](int genre, const char* top, const char* bottom) {
            orb::GenreBackdrop e;
            e.Genre = genre;
            e.Top = QString::fromLatin1(top);
            e.Bottom = QString::fromLatin1(bottom);
            return e;
        };
        backdrops = {entry(0, "#200040", "#000010"), entry(int(GameGenreEnum::rock), "#500010", "#100000")};
        GenreMenu::SetUp();
    }
};

TEST_F(WindowBackdrop, FollowsTheChosenGenre)
{
    int changes = 0;
    QObject::connect(ui, &UIController::genreChanged, ui, [&changes] { ++changes; });
    EXPECT_EQ(ui->backdrop(), QStringList({"#200040", "#000010"})) << "no genre picked yet";
    ui->OnClick_Genre(int(GameGenreEnum::rock), true);
    EXPECT_EQ(ui->backdrop(), QStringList({"#500010", "#100000"}));
    ui->OnClick_Genre(int(GameGenreEnum::latin), true);
    EXPECT_EQ(ui->backdrop(), QStringList({"#200040", "#000010"})) << "latin has no colours of its own";
    EXPECT_EQ(changes, 2);
}

struct SpanCase {
    int first, last;
    int percent;
};
// GenreMenu is already a test fixture, so only the parameter part is added; TestWithParam would
// bring in a second test base.
class YearSpan : public GenreMenu, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(YearSpan, SpanSetsTheSurvivalPercentage)
{
    const SpanCase c = GetParam();
    ui->moveYearSlider(c.first, c.last);
    EXPECT_EQ(types->GameTypeList[0].ScorePercentage, c.percent);
    EXPECT_EQ(ui->textScoreBonusPercentage(), QString::number(c.percent) + "%");
}

// The narrower the span, the higher the bonus: one stop gives 100, two give 60, three 40 and five
// 20. The steps are uneven, so a straight line through them would not do.
INSTANTIATE_TEST_SUITE_P(Table, YearSpan,
                         ::testing::Values(SpanCase{0, 5, 20}, SpanCase{4, 5, 100}, SpanCase{1, 3, 60}, SpanCase{0, 3, 40}));

TEST_F(GenreMenu, HandlesStayAStopApartAndLabelsFollow)
{
    // Handles put on the same stop are pushed one apart. At the upper end the second cannot go
    // past 5, so the first moves back to 4, which reads 2015.
    ui->moveYearSlider(2, 2);
    EXPECT_EQ(ui->sliderEnd() - ui->sliderStart(), 1.0);
    ui->moveYearSlider(5, 5);
    EXPECT_EQ(ui->sliderStart(), 4.0);
    EXPECT_EQ(ui->textSliderStart(), "2015  -  ");
    EXPECT_EQ(ui->textSliderEnd(), "Today");
}

TEST_F(GenreMenu, CrossingAStopTapsMovingWithinOneDoesNot)
{
    log::Capture cap;
    ui->moveYearSlider(1, 5);
    // 1.2 and 1.4 still belong to stop 1, so the single log line comes from the first move.
    ui->moveYearSlider(1.2, 5);
    ui->moveYearSlider(1.4, 5);
    EXPECT_EQ(cap.count("Slider values:"), 1);
}

TEST(NumberToYear, StopsAndOutOfRange)
{
    EXPECT_EQ(UIController::numberToYear(0), EnumGameMusicYears::_1980);
    EXPECT_EQ(UIController::numberToYear(4), EnumGameMusicYears::_2015);
    EXPECT_EQ(UIController::numberToYear(5), EnumGameMusicYears::_Today);
    // A number beyond the last stop gives 1980, and so does one between two stops, such as 2.5.
    // The result alone therefore does not tell stop 0 from a bad value.
    EXPECT_EQ(UIController::numberToYear(7), EnumGameMusicYears::_1980);
    EXPECT_EQ(UIController::numberToYear(2.5f), EnumGameMusicYears::_1980);
}

} // namespace
