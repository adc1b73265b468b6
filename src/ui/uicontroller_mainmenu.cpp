// The main menu and the genre menu of the screen controller: genre toggles, the two-handle year slider with
// its score percentage, the dial's centre button and the way to the genre menu.
#include <QMetaEnum>
#include <cmath>

#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/soundcontroller.h"
#include "gameplay/gamecontroller.h"
#include "progression/uiusertopinfo.h"
#include "core/scenetext.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
// Shared id of the handle pulses, so that OnValuesChanges can end both with one call.
const QString kSliderChange = QStringLiteral("sliderChange");

void playSound(const QString& key)
{
    if (SoundController* s = SoundController::Instance())
        s->PlaySound(key);
}

// An enumerator cannot begin with a digit, so the year names carry a leading underscore; mid(1)
// drops it, turning _1980 into "1980". _Today gets a translated word instead.
QString yearLabel(EnumGameMusicYears y)
{
    return y == EnumGameMusicYears::_Today ? UIController::tr("Today") : enumName(y).mid(1);
}
} // namespace

QList<QObject*> UIController::genreToggleObjects() const
{
    QList<QObject*> out;
    for (ScreenItem* t : genreToggles_)
        out.append(t);
    return out;
}

QString UIController::genreLabel(int genre)
{
    const char* key = QMetaEnum::fromType<GameGenreEnum>().valueToKey(genre);
    return QString::fromLatin1(key ? key : "").replace(QLatin1Char('_'), QLatin1Char('-')).toUpper();
}

void UIController::retranslateMainMenu()
{
    for (ScreenItem* toggle : genreToggles_)
        toggle->setText(sceneText(genreLabel(toggle->index())));
    textSliderStart_ = yearLabel(selectedMusicYearStart) + QStringLiteral("  -  ");
    textSliderEnd_ = yearLabel(selectedMusicYearEnd);
    emit sliderChanged();
}

void UIController::generateGenreButtons()
{
    qDeleteAll(genreToggles_);
    genreToggles_.clear();
    const QMetaEnum genres = QMetaEnum::fromType<GameGenreEnum>();
    QList<int> values;
    for (int i = 0; i < genres.keyCount(); ++i)
        values.append(genres.value(i));
    std::sort(values.begin(), values.end());
    for (int value : values) {
        auto* toggle = new ScreenItem(this);
        const QString label = genreLabel(value);
        toggle->setText(sceneText(label));
        toggle->setIcon(QStringLiteral("qrc:/assets/Graphics/GenresIcons/") + label + QStringLiteral(".svg"));
        toggle->setColor(QColor(settings_.ColorBase));
        toggle->setSelected(false);
        toggle->setIndex(value);
        genreToggles_.append(toggle);
    }
    lastToggle = nullptr;
    emit genreTogglesChanged();
}

void UIController::OnClick_Genre(int genre, bool isOn)
{
    ScreenItem* toggle = nullptr;
    for (ScreenItem* t : genreToggles_)
        if (t->index() == genre)
            toggle = t;
    if (!toggle)
        return;
    // One genre is on at a time, like a toggle group; once a genre was picked the group never goes empty.
    if (!isOn) {
        if (lastToggle == toggle && playButton_->clickable())
            return;
        toggle->setSelected(false);
        return;
    }
    for (ScreenItem* t : genreToggles_)
        if (t != toggle)
            t->setSelected(false);
    toggle->setSelected(true);
    if (lastToggle && lastToggle != toggle) {
        tweens::killTarget(lastToggle);
        lastToggle->setScale(1.0);
        lastToggle->setColor(QColor(settings_.ColorBase));
    }
    tweens::killTarget(toggle);
    toggle->setScale(1.0);
    tweens::scale(toggle, 1.12, 0.2).loops(2, Loop::PingPong); // the "Selected" pulse
    toggle->setColor(QColor(settings_.ColorHighlighted));
    playSound(QStringLiteral("avatar_tap"));
    lastToggle = toggle;
    selectedGameGenre = GameGenreEnum(genre);
    emit genreChanged();

    if (!playButton_->clickable()) {
        playButton_->setClickable(true);
        moveYearSlider(double(settings_.EnumStartFromYear), sliderEnd_);
        playButton_->setScale(1.04);
        tweens::fade(playButton_, 1.0, 0.5);
        tweens::scale(playButton_, 1.0, 0.25).ease(Ease::Linear);
    }
}

// Accepts whole numbers from 0 to 5; anything else, such as 2.5 or 6, falls back to _1980.
EnumGameMusicYears UIController::numberToYear(float number)
{
    const int n = int(number);
    if (float(n) != number || n < 0 || n > 5)
        return EnumGameMusicYears::_1980;
    return EnumGameMusicYears(n);
}

// Rounds both handles to stops 0 to 5 and pushes them apart if they meet. From 0 and 5, dragging
// the first handle to 5 gives 4 and 5; dragging the second to 0 gives 0 and 1.
void UIController::moveYearSlider(double value1, double value2)
{
    double a = std::clamp(std::round(value1), 0.0, 5.0);
    double b = std::clamp(std::round(value2), 0.0, 5.0);
    if (b - a < 1.0) {
        // Keep the handle that did not move where it was.
        if (a != sliderStart_)
            a = std::min(a, b - 1.0);
        else
            b = std::max(b, a + 1.0);
        // Pushing apart can leave the scale: with b at 0, a moved handle a becomes -1, so the pair
        // is set to 0 and 1.
        if (a < 0) {
            a = 0;
            b = 1;
        }
        if (b > 5) {
            b = 5;
            a = 4;
        }
    }
    // Unchanged stops are skipped, except while the end label is still empty: then the call must
    // go through to fill the texts for the first time.
    if (a == sliderStart_ && b == sliderEnd_ && !textSliderEnd_.isEmpty())
        return;
    sliderStart_ = a;
    sliderEnd_ = b;
    OnValuesChanges(float(a), float(b));
}

void UIController::OnValuesChanges(float value1, float value2)
{
    log::info(QStringLiteral("Slider values: %1 and %2").arg(value1).arg(value2));
    // Ends the pulses of the previous change first, so that quick drags do not stack tweens on the
    // same handles.
    tweens::complete(kSliderChange);
    tweens::kill(kSliderChange);
    for (ScreenItem* handle : {sliderOne_, sliderTwo_})
        tweens::scale(handle, 1.1, 0.25).ease(Ease::Linear).loops(2, Loop::PingPong).id(kSliderChange);

    const EnumGameMusicYears start = numberToYear(value1);
    const EnumGameMusicYears end = numberToYear(value2);
    textSliderStart_ = yearLabel(start) + QStringLiteral("  -  ");
    textSliderEnd_ = yearLabel(end);
    // Compared before the selection is overwritten below, so the tap sounds only when a year
    // really changes.
    if (start != selectedMusicYearStart || end != selectedMusicYearEnd)
        playSound(QStringLiteral("avatar_tap"));
    selectedMusicYearStart = start;
    selectedMusicYearEnd = end;
    sliderStart_ = value1;
    sliderEnd_ = value2;

    // The percentage depends on the distance between the handles, and a narrower range scores
    // more. With the default table, stops 2 and 3 give k = 0, 100% and font size 66; stops 0 and 5
    // give k = 4, 20% and size 13. Without a matching entry the previous percentage stays.
    const int k = int(std::abs(value1 - value2)) - 1;
    const QList<int>& table = settings_.PercentagesForScore;
    if (k >= 0 && k < table.size()) {
        const int percent = table[k];
        if (GameTypeManager* types = GameTypeManager::Instance(); types && !types->GameTypeList.isEmpty())
            types->GameTypeList[0].ScorePercentage = percent;
        textScoreBonusPercentage_ = QString::number(percent) + QLatin1Char('%');
        scoreBonusFontSize_ = int(percent / 1.5);
    }
    emit sliderChanged();
}

void UIController::OnClick_MainMenuMainPlayButton(EnumMenuSelections selection)
{
    log::info(QStringLiteral("Main menu selection: ") +
              QString::fromLatin1(QMetaEnum::fromType<EnumMenuSelections>().valueToKey(int(selection))));
    playSound(QStringLiteral("PlayMainMenu"));
    switch (selection) {
    case EnumMenuSelections::Trivia:
        OnClick_ShowGenreMenu();
        break;
    case EnumMenuSelections::Challenge:
        OnClick_ChallengesPanel(0);
        break;
    case EnumMenuSelections::Bonus:
        fortuneWheel_->OnClick_ShowRewardAdForFortuneWheel(fortuneWheel_->bridge(QStringLiteral("MainSpinButton")));
        break;
    }
}

void UIController::OnClick_ShowGenreMenu()
{
    SlideMenus(panel(QStringLiteral("MusicGenreMenu")));
    if (lastToggle) {
        tweens::killTarget(lastToggle);
        lastToggle->setScale(1.0);
        tweens::scale(lastToggle, 1.12, 0.2).loops(2, Loop::PingPong);
    }
}

void UIController::ShowGenreMenuForDuel()
{
    genreForDuel_ = true;
    emit genreForDuelChanged();
    OnClick_ShowGenreMenu();
}

void UIController::OnClick_GenrePlay()
{
    if (!genreForDuel_)
        return OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival));
    genreForDuel_ = false;
    emit genreForDuelChanged();
    const auto years = GameTypeManager::CovertMusicYearRangeEnumToYears(selectedMusicYearStart, selectedMusicYearEnd);
    emit duelGenreChosen(enumName(selectedGameGenre).replace(u'_', u'-'), years[0], years[1]);
}

void UIController::OnClick_GenreBack()
{
    if (genreForDuel_) {
        genreForDuel_ = false;
        emit genreForDuelChanged();
        SlideMenus(panel(QStringLiteral("DuelsPanel")));
        return;
    }
    ShowMainMenu();
}

void UIController::OnClick_DuelsPanel()
{
    if (gameController_)
        gameController_->ClearGameIfInterruptedWhilePlaying();
    SlideMenus(panel(QStringLiteral("DuelsPanel")));
}

void UIController::OnClick_ChallengesPanel(int tag)
{
    if (!SlideMenus(panel(QStringLiteral("ChallengesPanel"))))
        return;
    if (gameController_)
        gameController_->ClearGameIfInterruptedWhilePlaying();
    IsTopTwirlDecoration(false);
    if (topBar_)
        topBar_->ShowTotalScoreAndName(true); // a game before may have hidden them
    ChallengesManager* challenges = ChallengesManager::Instance();
    if (!challenges)
        return;
    if (tag != 0 && !ChallengesManager::GenreText(tag).isEmpty())
        challenges->PopulateChallengesPanelAsync(GameGenreEnum(tag), true);
    else
        challenges->PopulateChallengesPanelAsync(challenges->selectedGenreEnumFromTab, false);
}

void UIController::OnClick_ArtistChallenge(const UserArtistChallengesClass& artistData)
{
    // Filled before the slide starts, so the panel does not come in with the previous artist's
    // data.
    if (UIArtistChallengeManager* screen = UIArtistChallengeManager::Instance())
        screen->FillDataPreGamePanel(artistData);
    SlideMenus(panel(QStringLiteral("ArtistChallengePreGamePanel")));
}

QStringList UIController::backdrop() const
{
    // Before a genre is chosen (or for one without colours of its own) the entry of genre 0 stands.
    const int genre = lastToggle ? int(selectedGameGenre) : 0;
    const GenreBackdrop* fallback = nullptr;
    for (const GenreBackdrop& entry : settings_.GenreBackdrops) {
        if (entry.Genre == genre)
            return {entry.Top, entry.Bottom};
        if (entry.Genre == 0)
            fallback = &entry;
    }
    return fallback ? QStringList{fallback->Top, fallback->Bottom} : QStringList{};
}

} // namespace orb
