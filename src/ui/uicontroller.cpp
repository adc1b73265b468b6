#include "ui/uicontroller.h"
#include "core/scenetext.h"


#include "core/datacontroller.h"
#include "core/languagechange.h"
#include "core/eventmanager.h"
#include "engine/base/random.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "gameplay/gamecontroller.h"
#include "leaderboards/leaderboardscreen.h"
#include "engine/device/device.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "progression/uiusertopinfo.h"

namespace orb {

namespace {
const QString kMenuChangeAnim = QStringLiteral("MenuChangeAnim");

// Screens that slide in without the tap sound: the game's own flow already makes a sound there.
const QStringList kSilentScreens{
    QStringLiteral("QuizSurvivalContinueMenuPanel"), QStringLiteral("QuizArtistContinueMenuPanel"),
    QStringLiteral("GameOverSurvivalResultMenuPanel"), QStringLiteral("GamePlayPanel"),
    QStringLiteral("MusicGenreMenu"), QStringLiteral("ChallengesPanel")};

// The result pop-ups that survive sign-in and profile saves.
const QStringList kStickyResultPanels{
    QStringLiteral("QuizSurvivalContinueMenuPanel"), QStringLiteral("QuizArtistContinueMenuPanel"),
    QStringLiteral("GameOverSurvivalResultMenuPanel"), QStringLiteral("QuizArtistGameOverMenuPanel"),
    QStringLiteral("ResultContiunePopUpInnerPanel"), QStringLiteral("ResultGameOverPopUpInnerPanel"),
    QStringLiteral("QuizArtistCompletedPanel"), QStringLiteral("ResultTriviaGamePopUp"),
    QStringLiteral("AnswerReportSubPanel")};

const QString kMainMenu = QStringLiteral("MainMenuPanel");
const QString kQuitPanel = QStringLiteral("QuitGamePanel");
} // namespace

UIController::UIController(QObject* parent)
    : Component(parent),
      tip_(new Panel(QStringLiteral("TextTips"), this)),
      gamePlay_(new GamePlayScreen(this)),
      playButton_(new ScreenItem(this)),
      sliderOne_(new ScreenItem(this)),
      sliderTwo_(new ScreenItem(this)),
      fortuneWheel_(new FortuneWheelAccess(this, this))
{
    setObjectName(QStringLiteral("UIController"));
    connect(this, &UIController::subMenusChanged, this, &UIController::showHeldDialog);
    // The wheel buttons are this controller's own: their notices are its dialogs.
    connect(fortuneWheel_, &FortuneWheelAccess::dialogToShow, this, &UIController::InstantiateDialogPopUp);
}

UIController::~UIController() { tweens::killTarget(tip_); }

void UIController::configure(const UIControllerSettings& settings)
{
    settings_ = settings;
    fortuneWheel_->configure({settings.HoursForFreeBonus, settings.TimesAllowFortuneWheel});
    // Names already known are skipped, so a name in both lists or a second call adds no second
    // panel.
    for (const QString& name : settings_.Screens + settings_.SubMenus)
        if (!panels_.contains(name))
            addPanel(name);
}

Panel* UIController::addPanel(const QString& name)
{
    auto* p = new Panel(name, this);
    p->setPos(outSideRightScreen());
    panelList_.append(p);
    panels_.insert(name, p);
    return p;
}

void UIController::awake()
{
    // start uses the main menu panel without a null check, so it is made here when the settings
    // don't name it.
    if (!panels_.contains(kMainMenu))
        addPanel(kMainMenu);
}

void UIController::start()
{
    gameController_ = SceneManager::instance().findObjectOfType<GameController>();
    topBar_ = SceneManager::instance().findObjectOfType<UIUserTopInfoAndProgBars>();
    OnValuesChanges(float(settings_.EnumStartFromYear), 5.0f);
    generateGenreButtons();
    LanguageChange::follow(this, [this] { retranslateMainMenu(); });
    playButton_->setOpacity(0.0);
    playButton_->setClickable(false);
    current_ = panel(kMainMenu);
    current_->setPos(centreScreen());
    current_->setActive(true);
    screenVisit_.begin();
    IsTopTwirlDecoration(true);
    fortuneWheel_->start();
    emit screenChanged();
}

Panel* UIController::panel(const QString& name) const { return panels_.value(name, nullptr); }

bool UIController::panelActive(const QString& name) const
{
    const Panel* p = panel(name);
    return p && p->active();
}

void UIController::followPanel(const QString& name, QObject* context, std::function<void(bool active)> changed)
{
    if (Panel* p = panel(name))
        connect(p, &Panel::activeChanged, context, [p, changed] { changed(p->active()); });
}

QList<QObject*> UIController::panelObjects() const
{
    QList<QObject*> out;
    for (Panel* p : panelList_)
        out.append(p);
    return out;
}

QList<QObject*> UIController::dialogObjects() const
{
    QList<QObject*> out;
    for (DialogPopup* d : dialogs_)
        out.append(d);
    return out;
}

bool UIController::isSlidingMenus() const { return tweens::isRunning(kMenuChangeAnim); }

bool UIController::SlideMenus(Panel* to)
{
    if (!to || to == current_ || tweens::isRunning(kMenuChangeAnim) || to->active())
        return false;
    screenVisit_.begin();
    if (!kSilentScreens.contains(to->name()))
        if (SoundController* sound = SoundController::Instance())
            sound->PlaySound(QStringLiteral("button_tap"));

    const double w = canvasWidth();
    const double speed = settings_.SlideMenuSpeed;
    Panel* from = current_;
    const QPointF fromRest = from ? from->pos() : centreScreen();
    to->setPos(outSideLeftScreen());
    to->setActive(true);
    arriving_ = to;

    tweens::move(to, to->pos() + QPointF(w, 0), speed).id(kMenuChangeAnim).onComplete([this, from, fromRest, to] {
        arriving_ = nullptr;
        if (from) {
            from->setActive(false);
            from->setPos(fromRest);
        }
        previous_ = from;
        current_ = to;
        emit screenChanged();
        emit screenShown(to->name());
    });
    if (from)
        tweens::move(from, from->pos() + QPointF(w, 0), speed).id(kMenuChangeAnim);

    for (int i = 0; i < currentActiveSubMenuUI.size(); ++i) {
        const SubMenuList& sub = currentActiveSubMenuUI[i];
        if (!sub.closing && !sub.StickedMainMenuNames.contains(to->name()))
            slideOutSubMenu(i);
    }
    return true;
}

void UIController::slideOutSubMenu(int index)
{
    SubMenuList& sub = currentActiveSubMenuUI[index];
    sub.closing = true;
    sub.arriving = false; // its slide in was cut short
    updateTopBarResponse();
    Panel* p = sub.SubMenuPanel;
    tweens::move(p, p->pos() + QPointF(canvasWidth(), 0), settings_.SlideMenuSpeed).onComplete([this, p] {
        p->setActive(false);
        // Looked up by panel, since other entries may have been removed during the slide and the
        // index may have shifted.
        for (int i = 0; i < currentActiveSubMenuUI.size(); ++i)
            if (currentActiveSubMenuUI[i].SubMenuPanel == p && currentActiveSubMenuUI[i].closing) {
                currentActiveSubMenuUI.removeAt(i);
                break;
            }
        emit subMenusChanged();
    });
}

// The top bar takes no taps while a sub-menu is still sliding in over it.
void UIController::updateTopBarResponse()
{
    bool arriving = false;
    for (const SubMenuList& sub : currentActiveSubMenuUI)
        arriving = arriving || sub.arriving;
    // Being equal means the bar is in the wrong state: it takes taps while a panel arrives, or
    // takes none while nothing does. Otherwise it is left alone.
    if (topBar_ && topBar_->interactable() == arriving)
        topBar_->EnableDisableInteractableTopMenu(!arriving);
}

void UIController::SubMenuSlide(Panel* to, const QStringList& mainMenuStickedNames)
{
    // A panel still sliding out is active too, so it can't be opened again until it is gone; this
    // keeps a panel from being listed twice.
    if (!to || to->active() || GetCurrentActiveSubName() == to->name())
        return;
    to->setPos(outSideLeftScreen());
    to->setActive(true);
    currentActiveSubMenuUI.append({to, mainMenuStickedNames, false, true});
    updateTopBarResponse();
    tweens::move(to, to->pos() + QPointF(canvasWidth(), 0), settings_.SlideMenuSpeed).onComplete([this, to] {
        for (SubMenuList& sub : currentActiveSubMenuUI)
            if (sub.SubMenuPanel == to)
                sub.arriving = false;
        updateTopBarResponse();
    });
    emit subMenusChanged();
}

void UIController::SubMenuClose(Panel* close, bool IsCloseAllOtherSubs, const QStringList& subMenuStickedNames)
{
    if (currentActiveSubMenuUI.isEmpty())
        return;
    for (int i = 0; i < currentActiveSubMenuUI.size(); ++i) {
        const SubMenuList& sub = currentActiveSubMenuUI[i];
        if (sub.closing)
            continue;
        // Sticky names win over both other conditions, so even the panel passed as close stays
        // open when it is named there.
        if ((sub.SubMenuPanel == close || IsCloseAllOtherSubs) && !subMenuStickedNames.contains(sub.SubMenuPanel->name()))
            slideOutSubMenu(i);
    }
}

QString UIController::GetCurrentActiveSubName() const
{
    // The newest entry counts until its slide out has ended, so the dial still ignores the finger
    // while a closing SettingsPanel is last.
    return currentActiveSubMenuUI.isEmpty() ? QString() : currentActiveSubMenuUI.last().SubMenuPanel->name();
}

bool UIController::IsPanelOpenOverTheResults() const
{
    return !currentActiveSubMenuUI.isEmpty() && !kStickyResultPanels.contains(GetCurrentActiveSubName());
}

Panel* UIController::focusPanel() const
{
    for (auto it = currentActiveSubMenuUI.crbegin(); it != currentActiveSubMenuUI.crend(); ++it)
        if (!it->closing)
            return it->SubMenuPanel;
    return arriving_ ? arriving_ : current_;
}

QStringList UIController::openSubMenuNames() const
{
    QStringList out;
    for (const SubMenuList& s : currentActiveSubMenuUI)
        out.append(s.SubMenuPanel->name());
    return out;
}

void UIController::OnClick_CloseCurrentActiveSub()
{
    if (currentActiveSubMenuUI.isEmpty())
        return;
    log::info(QStringLiteral("Closing the panel ") + GetCurrentActiveSubName());
    // If the last panel is already closing, SubMenuClose skips it, so a quick second tap doesn't
    // close the one below.
    SubMenuClose(currentActiveSubMenuUI.last().SubMenuPanel, false);
}

void UIController::OnClick_CloseAllActiveSubMenus()
{
    log::info(QStringLiteral("Closing all %1 open panels").arg(currentActiveSubMenuUI.size()));
    SubMenuClose(nullptr, true);
}

void UIController::CloseAllButStickySubMenus(const QStringList& SubMenuStickedNames)
{
    SubMenuClose(nullptr, true, SubMenuStickedNames);
}

void UIController::OnClick_CloseAllButSticky() { CloseAllButStickySubMenus(kStickyResultPanels); }

void UIController::OnClick_CloseSurvivalCompleteTryAgainPoPupups()
{
    if (currentActiveSubMenuUI.isEmpty())
        return;
    emit closingResultPopup();
    log::info(QStringLiteral("Closing the panel ") + GetCurrentActiveSubName());
    SubMenuClose(currentActiveSubMenuUI.last().SubMenuPanel, false);
}

bool UIController::ShowPreviousActiveMenu() { return SlideMenus(previous_); }

void UIController::ShowMainMenu()
{
    if (!SlideMenus(panel(kMainMenu)))
        return;
    if (gameController_)
        gameController_->ClearGameIfInterruptedWhilePlaying();
    fortuneWheel_->CheckAndSetBonusTimer();
    IsTopTwirlDecoration(true);
    DataController* data = DataController::Instance();
    if (!data)
        return;
    log::info(QStringLiteral("Rated %1, level %2").arg(data->RankGameClicked()).arg(data->UserLevel()));
    if (ShowRankUsLevel >= 0 && data->RankGameClicked() == 0 &&
        ShowRankUsLevel * data->RankGameAppearance() < data->UserLevel()) {
        data->AddOneToRankAppearance();
        SubMenuSlide(panel(QStringLiteral("RankUsPanel")));
    }
}

void UIController::OnClick_ShowGamePlayPanel(int gameKind)
{
    if (!SlideMenus(panel(QStringLiteral("GamePlayPanel"))))
        return;
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("play_tap"));
    if (topBar_)
        topBar_->ShowTextTotalXPScore(false);
    lastGameTypeValue = gameKind;
    GameTypeManager* types = GameTypeManager::Instance();
    if (!types || gameKind < 0 || gameKind >= types->GameTypeList.size())
        return;
    // A reference: the chosen genre and years are written into the shared list, where they stay,
    // and the event carries a copy of the entry. They must therefore be set before TriggerEvent.
    GameTypeListClass& entry = types->GameTypeList[gameKind];
    gamePlay_->UpdateTimer(float(entry.TimeLimit));
    entry.MusicGenre = selectedGameGenre;
    entry.MusicYearStart = selectedMusicYearStart;
    entry.MusicYearEnd = selectedMusicYearEnd;
    emit gameStarting(gameKind);
    EventManager::TriggerEvent(QStringLiteral("StartGame"), QVariant::fromValue(entry));
}

// Only slides: the timer isn't set and no StartGame is sent, so the game is not started anew.
void UIController::ShowGamePlayPanel_SrvivalContinue() { SlideMenus(panel(QStringLiteral("GamePlayPanel"))); }

void UIController::OnClick_QuitGamePanel() { SubMenuSlide(panel(kQuitPanel)); }

void UIController::OnClick_HighScoreBoardsPanel()
{
    if (gameController_)
        gameController_->ClearGameIfInterruptedWhilePlaying();
    IsTopTwirlDecoration(false);
    ShowLeaderBoardPanel();
}

void UIController::ShowLeaderBoardPanel()
{
    if (!SlideMenus(panel(QStringLiteral("LeaderBoardPanel"))))
        return;
    if (LeaderBoardScreen* screen = LeaderBoardScreen::Instance())
        screen->Opened();
}

void UIController::OnClick_UserProfilePopup() { SubMenuSlide(panel(QStringLiteral("UserProfilePopup"))); }

void UIController::OnClick_QuitGame() { Device::instance().quit(); }

void UIController::HandleBackKey(const QStringList& ignoreScreens)
{
    // On the main menu the key opens the quit prompt. The second test may then be met too, but
    // ShowMainMenu does nothing there because the screen is already current. On other screens only
    // the second applies, unless ignoreScreens names them.
    if (current_ && current_->name() == kMainMenu && GetCurrentActiveSubName() != kQuitPanel)
        OnClick_QuitGamePanel();
    if (current_ && !ignoreScreens.contains(current_->name()))
        ShowMainMenu();
}

void UIController::ShowHideLoadingPanel(bool value)
{
    if (value) {
        // A tip fade left from an earlier showing would otherwise run on into this one.
        tweens::killTarget(tip_);
        tip_->setOpacity(0.0);
        const QStringList& tips = settings_.LoadingsTips;
        tipText_ = tips.isEmpty() ? QString()
                                  : tr("TIP: %1").arg(sceneText(tips.at(random::generator().bounded(int(tips.size())))));
        tweens::fade(tip_, 1.0, 0.25).delay(0.5);
    }
    loadingVisible_ = value;
    emit loadingChanged();
}

void UIController::IsTopTwirlDecoration(bool value)
{
    spectrumVisible_ = value;
    emit decorationChanged();
    // The twirl follows 0.25 after the spectrum, so decorationChanged comes twice and the two
    // flags can differ in between.
    calls().after(
        0.25,
        [this, value] {
            topTwirlVisible_ = value;
            emit decorationChanged();
        },
        Clock::Real);
}

bool UIController::formOpen() const
{
    // The sub-menus where a player types.
    static const QStringList forms{QStringLiteral("EmailLoginPanel"), QStringLiteral("EmailSignUpPanel"),
                                   QStringLiteral("PasswordRecoveryPanel"), QStringLiteral("ContactPanel"),
                                   QStringLiteral("ProfileUpdateDataPanel")};
    for (const SubMenuList& sub : currentActiveSubMenuUI)
        if (!sub.closing && forms.contains(sub.SubMenuPanel->name()))
            return true;
    return false;
}

void UIController::showHeldDialog()
{
    if (!heldDialog_ || formOpen())
        return;
    const auto [text, type] = *std::exchange(heldDialog_, std::nullopt);
    InstantiateDialogPopUp(text, type);
}

DialogPopup* UIController::InstantiateDialogPopUp(const QString& Text, EnumDialogMessageType MessageType)
{
    const bool notice = MessageType == EnumDialogMessageType::Reward || MessageType == EnumDialogMessageType::Notification
                     || MessageType == EnumDialogMessageType::NotificationFacebook;
    if (notice && formOpen()) {
        heldDialog_ = {Text, MessageType};
        return nullptr;
    }
    auto* popup = new DialogPopup(&settings_.DialogSettingsTable, canvasHeight(), this);
    connect(popup, &DialogPopup::finished, this, [this](DialogPopup* p) {
        dialogs_.removeAll(p);
        p->deleteLater();
        emit dialogsChanged();
    });
    dialogs_.append(popup);
    emit dialogsChanged();
    popup->InitDialog(Text, MessageType);
    return popup;
}

} // namespace orb
