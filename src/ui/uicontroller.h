#pragma once
// The one screen controller of the main scene. It owns every panel of the canvas and the rules for moving
// between them: full screens slide in from the left, sub-menus are laid over the current screen (some stay
// attached to named screens), a loading panel with tips, the top decoration, dialog pop-ups and the back key.
// QML binds to its properties and calls its OnClick_* handlers; it never reaches into QML.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <utility>

#include "engine/scene/component.h"
#include "engine/time/scope.h"
#include "core/gamemodel.h"
#include "rewards/fortunewheelaccess.h"
#include "rewards/wheelmenus.h"
#include "core/userartistchallenges.h"
#include "ui/dialogpopup.h"
#include "gameplay/gamemenus.h"
#include "gameplay/gameplayscreen.h"
#include "ui/panel.h"
#include "core/uienums.h"

namespace orb {

// The window's backdrop beside the canvas for one genre (GameGenreEnum's value; 0 before a genre is chosen).
struct GenreBackdrop {
    Q_GADGET
    Q_PROPERTY(int Genre MEMBER Genre)
    Q_PROPERTY(QString Top MEMBER Top)
    Q_PROPERTY(QString Bottom MEMBER Bottom)
public:
    bool operator==(const GenreBackdrop&) const = default;
    int Genre = 0;
    QString Top;
    QString Bottom;
};

} // namespace orb
ORB_JSON_RECORD(orb::GenreBackdrop)
namespace orb {

struct UIControllerSettings {
    Q_GADGET
    Q_PROPERTY(float SlideMenuSpeed MEMBER SlideMenuSpeed)
    Q_PROPERTY(double CanvasWidth MEMBER CanvasWidth)
    Q_PROPERTY(double CanvasHeight MEMBER CanvasHeight)
    Q_PROPERTY(QStringList LoadingsTips MEMBER LoadingsTips)
    Q_PROPERTY(QStringList Screens MEMBER Screens)
    Q_PROPERTY(QStringList SubMenus MEMBER SubMenus)
    Q_PROPERTY(QStringList IgnoreBackKey MEMBER IgnoreBackKey)
    Q_PROPERTY(QList<orb::DialogSettings> DialogSettings MEMBER DialogSettingsTable)
    Q_PROPERTY(QString ColorBase MEMBER ColorBase)
    Q_PROPERTY(QString ColorHighlighted MEMBER ColorHighlighted)
    Q_PROPERTY(orb::gameenums::EnumGameMusicYears EnumStartFromYear MEMBER EnumStartFromYear)
    Q_PROPERTY(QList<int> PercentagesForScore MEMBER PercentagesForScore)
    Q_PROPERTY(float HoursForFreeBonus MEMBER HoursForFreeBonus)
    Q_PROPERTY(int TimesAllowFortuneWheel MEMBER TimesAllowFortuneWheel)
    Q_PROPERTY(QList<orb::GenreBackdrop> GenreBackdrops MEMBER GenreBackdrops)
public:
    float SlideMenuSpeed = 0.75f;
    double CanvasWidth = 1080;
    double CanvasHeight = 1920;
    QStringList LoadingsTips;
    QStringList Screens;
    QStringList SubMenus;
    QStringList IgnoreBackKey;
    QList<orb::DialogSettings> DialogSettingsTable;
    QString ColorBase = QStringLiteral("#3b1a78");
    QString ColorHighlighted = QStringLiteral("#ff5fd2");
    EnumGameMusicYears EnumStartFromYear = EnumGameMusicYears::_1980;
    QList<int> PercentagesForScore{100, 60, 40, 30, 20};
    float HoursForFreeBonus = 12;
    int TimesAllowFortuneWheel = 2;
    QList<orb::GenreBackdrop> GenreBackdrops;
};

class GameController;
class UIUserTopInfoAndProgBars;

// It is the menus of the game controller (GameMenus) and of the fortune wheel (WheelMenus).
class UIController : public Component, public GameMenus, public WheelMenus {
    Q_OBJECT
    Q_PROPERTY(bool genreForDuel READ genreForDuel NOTIFY genreForDuelChanged)
    Q_PROPERTY(orb::Panel* currentActiveUI READ currentActiveUI NOTIFY screenChanged)
    Q_PROPERTY(orb::Panel* previousActiveUI READ previousActiveUI NOTIFY screenChanged)
    Q_PROPERTY(QString currentSubMenuName READ GetCurrentActiveSubName NOTIFY subMenusChanged)
    Q_PROPERTY(QList<QObject*> panels READ panelObjects CONSTANT)
    Q_PROPERTY(QList<QObject*> dialogs READ dialogObjects NOTIFY dialogsChanged)
    Q_PROPERTY(double canvasWidth READ canvasWidth CONSTANT)
    Q_PROPERTY(double canvasHeight READ canvasHeight CONSTANT)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY loadingChanged)
    Q_PROPERTY(QString tipText READ tipText NOTIFY loadingChanged)
    Q_PROPERTY(orb::Panel* tip READ tip CONSTANT)
    Q_PROPERTY(bool topTwirlVisible READ topTwirlVisible NOTIFY decorationChanged)
    Q_PROPERTY(bool spectrumVisible READ spectrumVisible NOTIFY decorationChanged)
    Q_PROPERTY(orb::GamePlayScreen* gamePlay READ GamePlay CONSTANT)
    Q_PROPERTY(QList<QObject*> genreToggles READ genreToggleObjects NOTIFY genreTogglesChanged)
    Q_PROPERTY(double sliderStart READ sliderStart NOTIFY sliderChanged)
    Q_PROPERTY(double sliderEnd READ sliderEnd NOTIFY sliderChanged)
    Q_PROPERTY(QString textSliderStart READ textSliderStart NOTIFY sliderChanged)
    Q_PROPERTY(QString textSliderEnd READ textSliderEnd NOTIFY sliderChanged)
    Q_PROPERTY(QString textScoreBonusPercentage READ textScoreBonusPercentage NOTIFY sliderChanged)
    Q_PROPERTY(int scoreBonusFontSize READ scoreBonusFontSize NOTIFY sliderChanged)
    Q_PROPERTY(orb::ScreenItem* playButton READ playButton CONSTANT)
    Q_PROPERTY(orb::ScreenItem* sliderOne READ sliderOne CONSTANT)
    Q_PROPERTY(orb::ScreenItem* sliderTwo READ sliderTwo CONSTANT)
    Q_PROPERTY(orb::FortuneWheelAccess* fortuneWheel READ fortuneWheel CONSTANT)
    // The window's backdrop beside the canvas: the chosen genre's two colours, top and bottom.
    Q_PROPERTY(QStringList backdrop READ backdrop NOTIFY genreChanged)
public:
    explicit UIController(QObject* parent = nullptr);
    ~UIController() override;

    void configure(const UIControllerSettings& settings);
    void awake() override;
    void start() override;

    // Panels by their unique name; nullptr for an unknown name.
    Q_INVOKABLE orb::Panel* panel(const QString& name) const;
    bool panelActive(const QString& name) const override;
    void followPanel(const QString& name, QObject* context, std::function<void(bool active)> changed) override;

    // Navigation.
    bool SlideMenus(Panel* to);
    Q_INVOKABLE bool SlideMenus(const QString& to) override { return SlideMenus(panel(to)); }
    void SubMenuSlide(Panel* to, const QStringList& mainMenuStickedNames = {});
    Q_INVOKABLE void SubMenuSlide(const QString& to) { SubMenuSlide(panel(to)); }
    void SubMenuClose(Panel* close, bool IsCloseAllOtherSubs, const QStringList& subMenuStickedNames = {});
    QString GetCurrentActiveSubName() const override;
    // A panel other than a round's result panels is on top: the player is using it (a form, a card).
    bool IsPanelOpenOverTheResults() const;
    QStringList openSubMenuNames() const;
    // The panel a player is using: the top sub-menu not closing, else the screen shown or sliding in.
    Panel* focusPanel() const;
    Q_INVOKABLE void OnClick_CloseCurrentActiveSub() override;
    Q_INVOKABLE void OnClick_CloseAllActiveSubMenus();
    void CloseAllButStickySubMenus(const QStringList& SubMenuStickedNames);
    Q_INVOKABLE void OnClick_CloseAllButSticky();
    Q_INVOKABLE void OnClick_CloseSurvivalCompleteTryAgainPoPupups();
    Q_INVOKABLE bool ShowPreviousActiveMenu() override;
    Q_INVOKABLE void ShowMainMenu();
    // The rating prompt's level step: it opens on the way back to the main menu once the player's level
    // passes each multiple of it, until the game has been rated (set by the scene that has the prompt; below
    // 0 there is none).
    int ShowRankUsLevel = -1;
    Q_INVOKABLE void OnClick_QuitGamePanel();
    // The leaderboard screen and the profile card over it.
    Q_INVOKABLE void OnClick_HighScoreBoardsPanel();
    void ShowLeaderBoardPanel();
    Q_INVOKABLE void OnClick_UserProfilePopup();
    Q_INVOKABLE void OnClick_QuitGame();
    void ShowHideLoadingPanel(bool value) override;
    void IsTopTwirlDecoration(bool value) override;
    // The device's back key: the quit prompt on the main menu, otherwise back to the main menu unless the
    // current screen ignores it.
    void HandleBackKey(const QStringList& ignoreScreens) override;

    // The gameplay screen and the way into a game.
    GamePlayScreen* GamePlay() const override { return gamePlay_; }
    Q_INVOKABLE void OnClick_ShowGamePlayPanel(int gameKind);
    Q_INVOKABLE void OnClick_ReplayGame() override { OnClick_ShowGamePlayPanel(lastGameTypeValue); }
    void ShowGamePlayPanel_SrvivalContinue();
    // The menu's current choice, written into the game type when a game starts.
    GameGenreEnum selectedGameGenre = GameGenreEnum::rock;
    EnumGameMusicYears selectedMusicYearStart = EnumGameMusicYears::_1980;
    EnumGameMusicYears selectedMusicYearEnd = EnumGameMusicYears::_Today;
    int lastGameTypeValue = 0;

    // The main menu and the genre menu.
    void generateGenreButtons();
    // The menu's C++-made texts (genre buttons, years) again, in the interface language of now.
    void retranslateMainMenu();
    static QString genreLabel(int genre); // the genre's name as its button shows it, in English
    Q_INVOKABLE void OnClick_Genre(int genre, bool isOn);
    void OnValuesChanges(float value1, float value2);
    // The year slider's handles as the player moves them; they stay at least one stop apart.
    Q_INVOKABLE void moveYearSlider(double value1, double value2);
    static EnumGameMusicYears numberToYear(float number);
    void OnClick_MainMenuMainPlayButton(EnumMenuSelections selection);
    Q_INVOKABLE void OnClick_ShowGenreMenu() override;
    // The genre menu's play and back buttons: a survival game, or (picked for a duel) the duel's genre and years.
    Q_INVOKABLE void OnClick_GenrePlay();
    Q_INVOKABLE void OnClick_GenreBack();
    void ShowGenreMenuForDuel();
    bool genreForDuel() const { return genreForDuel_; }
    // The duels panel (the main menu's DUEL button).
    Q_INVOKABLE void OnClick_DuelsPanel();
    // To the challenge screen: tag 0 keeps the genre tab chosen last, any other value is a genre to open
    // (a daily bonus row passes its artist's genre).
    Q_INVOKABLE void OnClick_ChallengesPanel(int tag);
    // A challenge row was pressed: fills the pre-game panel and slides to it.
    void OnClick_ArtistChallenge(const UserArtistChallengesClass& artistData);
    // The pre-game panel's play button.
    Q_INVOKABLE void OnClick_PlayArtistChallenge() { OnClick_ShowGamePlayPanel(int(GameTypeEnum::Artist)); }
    QList<ScreenItem*> genreToggles() const { return genreToggles_; }
    double sliderStart() const { return sliderStart_; }
    double sliderEnd() const { return sliderEnd_; }
    QString textSliderStart() const { return textSliderStart_; }
    QString textSliderEnd() const { return textSliderEnd_; }
    QString textScoreBonusPercentage() const { return textScoreBonusPercentage_; }
    int scoreBonusFontSize() const { return scoreBonusFontSize_; }
    ScreenItem* playButton() const { return playButton_; }
    ScreenItem* sliderOne() const { return sliderOne_; }
    ScreenItem* sliderTwo() const { return sliderTwo_; }

    // The free-spin timer and the ways into the fortune wheel.
    FortuneWheelAccess* fortuneWheel() const override { return fortuneWheel_; }
    QStringList backdrop() const;

    // Dialog pop-ups. A notice that is no answer to what the player is doing (a reward, a notification) waits
    // while a form the player fills in is open, so it never covers the form; it is then null.
    DialogPopup* InstantiateDialogPopUp(const QString& Text, EnumDialogMessageType MessageType);
    bool formOpen() const;
    Q_INVOKABLE void showDialog(const QString& text, int messageType)
    {
        InstantiateDialogPopUp(text, EnumDialogMessageType(messageType));
    }
    const QList<DialogSettings>& dialogSettings() const { return settings_.DialogSettingsTable; }
    QList<DialogPopup*> dialogs() const { return dialogs_; }

    Panel* currentActiveUI() const { return current_; }
    QString currentActiveUIName() const override { return current_ ? current_->name() : QString(); }
    bool isSlidingMenus() const override;   // a slide between menus runs (SlideMenus refuses another meanwhile)
    // The visit of the menu showing (or sliding in): it begins as a slide to the menu starts and ends as
    // the slide away from it starts. Work for that menu (a read whose answer opens a card on it) runs in it.
    Scope& screenVisit() { return screenVisit_; }
    Panel* previousActiveUI() const { return previous_; }
    QString previousActiveUIName() const override { return previous_ ? previous_->name() : QString(); }
    QList<QObject*> panelObjects() const;
    QList<QObject*> dialogObjects() const;
    double canvasWidth() const { return settings_.CanvasWidth; }
    double canvasHeight() const { return settings_.CanvasHeight; }
    QPointF outSideLeftScreen() const { return {-0.5 * canvasWidth(), 0.5 * canvasHeight()}; }
    QPointF outSideRightScreen() const { return {1.5 * canvasWidth(), 0.5 * canvasHeight()}; }
    QPointF centreScreen() const { return {0.5 * canvasWidth(), 0.5 * canvasHeight()}; }
    bool loadingVisible() const override { return loadingVisible_; }
    QString tipText() const { return tipText_; }
    Panel* tip() const { return tip_; }
    bool topTwirlVisible() const { return topTwirlVisible_; }
    bool spectrumVisible() const { return spectrumVisible_; }

signals:
    // The screen a slide has finished at (reported to analytics by its owner).
    void screenChanged();
    void screenShown(const QString& name);
    void subMenusChanged();
    void dialogsChanged();
    void loadingChanged();
    void decorationChanged();
    // A survival or try-again result pop-up is being closed: the top bar stops showing score and name.
    void closingResultPopup();
    // A game of this kind is about to start (reported to analytics by its owner).
    void gameStarting(int gameKind);
    // The genre menu's choice for a duel: the genre's word as the question service names it, and the years.
    void duelGenreChosen(const QString& genre, int firstYear, int lastYear);
    void genreForDuelChanged();
    void genreTogglesChanged();
    void sliderChanged();
    void genreChanged();

private:
    struct SubMenuList {
        Panel* SubMenuPanel;
        QStringList StickedMainMenuNames;
        bool closing = false;
        bool arriving = false;
    };
    void slideOutSubMenu(int index);
    void updateTopBarResponse();
    void showHeldDialog();
    Panel* addPanel(const QString& name);

    UIControllerSettings settings_;
    QList<Panel*> panelList_;
    QHash<QString, Panel*> panels_;
    Panel* current_ = nullptr;
    Scope screenVisit_;
    Panel* previous_ = nullptr;
    Panel* arriving_ = nullptr; // the screen sliding in, until it is the current one
    QList<SubMenuList> currentActiveSubMenuUI;
    QList<DialogPopup*> dialogs_;
    // The latest notice waiting for the open form to be left (one card shows at a time, a newer one ends the older).
    std::optional<std::pair<QString, EnumDialogMessageType>> heldDialog_;
    GamePlayScreen* gamePlay_;
    QList<QObject*> genreToggleObjects() const;
    QList<ScreenItem*> genreToggles_;
    ScreenItem* lastToggle = nullptr;
    double sliderStart_ = 0, sliderEnd_ = 5;
    QString textSliderStart_, textSliderEnd_, textScoreBonusPercentage_;
    int scoreBonusFontSize_ = 0;
    ScreenItem* playButton_;
    ScreenItem* sliderOne_;
    ScreenItem* sliderTwo_;
    FortuneWheelAccess* fortuneWheel_;
    GameController* gameController_ = nullptr;
    UIUserTopInfoAndProgBars* topBar_ = nullptr;
    bool loadingVisible_ = false;
    bool genreForDuel_ = false; // the genre menu picks a duel's genre and years
    QString tipText_;
    Panel* tip_;
    bool topTwirlVisible_ = false;
    bool spectrumVisible_ = false;
};

} // namespace orb
