#include "progression/uiusertopinfo.h"

#include "core/languagechange.h"

#include <algorithm>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "core/datacontroller.h"
#include "core/soundcontroller.h"
#include "leaderboards/leaderboardxpmanager.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "core/experience.h"

namespace orb {

namespace {
// The ring's fill animations; a level-up replaces them without touching the bar's blinks.
const QString kRingFill = QStringLiteral("top_bar_ring_fill");
} // namespace

// With the default settings level 2 needs 1.2 x (2 x 500) = 1200 points and level 3 needs 1800.
int UIUserTopInfoAndProgBars::threshold(int level) const
{
    return experience::threshold(level, settings_.LevelFactor, settings_.LevelKPFactor);
}

int UIUserTopInfoAndProgBars::GetKPProgressBarMax() const { return threshold(level_); }

// The level values only: the total on screen may be in the middle of a count.
void UIUserTopInfoAndProgBars::reload()
{
    DataController* data = DataController::Instance();
    level_ = experience::validLevel(data->UserLevel());
    levelKP_ = std::max(0, data->UserLevelKP());
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateTopProfileKPButton(int questionKP)
{
    DataController* data = DataController::Instance();
    // At level 2 with 1190 points, a gain of 25 gives 1215 against a threshold of 1200, so LevelUp
    // gets the 15 left over.
    levelKP_ = std::max(0, levelKP_ + questionKP);
    data->setUserLevelKP(levelKP_);
    const int t = threshold(level_);
    const double target = double(levelKP_) / t;
    if (levelKP_ >= t)
        LevelUp(levelKP_ - t);
    else
        tweens::fill(this, target, 0.75).id(kRingFill);
}

void UIUserTopInfoAndProgBars::LevelUp(int KPToAddToNextLevel)
{
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("level_up"));
    ++levelUpGlows_;
    emit levelUpGlowsChanged();
    // The running fill is stopped before the ring is set full, or it could go on writing its own
    // value over the 1.0.
    tweens::kill(kRingFill);
    setRingFill(1.0);
    DataController* data = DataController::Instance();
    data->setUserLevel(experience::validLevel(data->UserLevel()) + 1);
    data->setUserLevelKP(KPToAddToNextLevel);
    if (ChallengesManager* challenges = ChallengesManager::Instance())
        challenges->SetIsRefreshChallengesRow(true);
    // Copies the new level and leftover from the store, so the ring below is measured against the
    // new threshold: 15 points at level 3 is 15 / 1800.
    reload();
    tweens::fill(this, double(levelKP_) / threshold(level_), 1.0).from(1.0).id(kRingFill);
}

void UIUserTopInfoAndProgBars::InitTopProfileButton()
{
    reload();
    // reload() leaves the total alone, so it is set here.
    SetScoreToTextTotalXPScore(DataController::Instance()->UserTotalKP());
    tweens::fill(this, double(levelKP_) / threshold(level_), 1.0).id(kRingFill);
}

void UIUserTopInfoAndProgBars::ResetKPProfile(const QString& signedOutUserId)
{
    // The picture is removed whatever the provider was: the store, provider included, is already reset here.
    if (const QString file = socialPictureFileName(signedOutUserId); !file.isEmpty())
        DataController::Instance()->DeleteSpriteFromPersistenceStorage(file, EnumPersistentFolders::general);
    UpdateTextUserXPRank(0);
    userName_ = tr("Guest");
    guestName_ = true;
    userPicture_.clear();
    InitTopProfileButton();
}

void UIUserTopInfoAndProgBars::start()
{
    InitTopProfileButton();
    LanguageChange::follow(this, [this] {
        if (!guestName_)
            return;
        userName_ = tr("Guest");
        emit changed();
    });
}

void UIUserTopInfoAndProgBars::InitTopUserName(const QString& name)
{
    userName_ = name;
    guestName_ = false;
    emit changed();
}

void UIUserTopInfoAndProgBars::blink(const char* property, int times, double seconds)
{
    // A blink that is still running ends first, so the colour always comes back to white.
    const QString id = QStringLiteral("top_bar_blink_") + QLatin1String(property);
    tweens::kill(id, true);
    // Each blink is two legs, to black and back, so 8 blinks in 1.65 s make 16 legs of about 0.1
    // s.
    tweens::to(this, property, QColor(Qt::black), seconds / (2 * times))
        .loops(2 * times, Loop::PingPong)
        .id(id)
        .onComplete([this, property] { setProperty(property, QColor(Qt::white)); });
}

void UIUserTopInfoAndProgBars::UpdateTextUserXPRank(std::optional<int> position)
{
    if (!position) {
        log::warning(QStringLiteral("userXPRanking is null"));
        return;
    }
    if (*position == 0) {
        userXPRanking_.clear();
        emit changed();
        return;
    }
    if (!userXPRanking_.isEmpty()) {
        bool ok = false;
        const int old = QString(userXPRanking_).remove(QLatin1Char('+')).toInt(&ok);
        if (ok && *position < old) {
            blink("rankColor", 8, 1.65);
            emit dialogToShow(tr("<color=green>You have ranked up!</color>") + QStringLiteral("\r\n") +
                                  tr("Your new position is <color=green>%1</color> (from %2)")
                                      .arg(*position)
                                      .arg(old),
                              EnumDialogMessageType::Reward);
            FlashImageTopMenuScore();
        }
    }
    const int m = settings_.XPMaxScoreRows;
    userXPRanking_ = *position <= m ? QString::number(*position) : QString::number(m) + QLatin1Char('+');
    emit changed();
}

void UIUserTopInfoAndProgBars::SaveUserDataAndUpdateTopXPRank()
{
    // The save and the rank are the signed-in player's: a sign-out meanwhile drops them, so a guest's top
    // bar never shows the previous player's rank.
    AuthModel* auth = AuthModel::Instance();
    if (auth && auth->IsLoggedIn() && DataBaseModel::Instance())
        auth->playerScope().start(saveAndRefreshRank(auth->UserLoginDetails.userId));
}

Routine UIUserTopInfoAndProgBars::saveAndRefreshRank(QString userId)
{
    DataBaseModel* db = DataBaseModel::Instance();
    if (!co_await db->SaveUserGameStatDataFromPrefsAsync()) {
        log::warning(QStringLiteral("The player's stats could not be saved"));
        emit dialogToShow(DataBaseModel::SaveFailedText(), EnumDialogMessageType::NoInternet);
        co_return;
    }
    log::info(QStringLiteral("The player's stats are saved"));
    const int position = co_await db->RetriveYourXPPosition(userId);
    log::info(QStringLiteral("Experience leaderboard position: %1").arg(position));
    UpdateTextUserXPRank(position);
    // A player now within the experience list must see it read again at the next opening.
    if (LeaderBoardXPManager* xp = LeaderBoardXPManager::Instance(); xp && position <= db->settings.XPMaxScoreRows)
        xp->ClearLeaderBoardXPCaching();
}

void UIUserTopInfoAndProgBars::AddXPScoreForInviateReward(int reward)
{
    DataController* data = DataController::Instance();
    // For a reward of 1200, the threshold of level 2, with 1190 points stored: 1200 - 1190 + 1 =
    // 11, which brings the level to 1201 and leaves 1 point after the level-up.
    reward = reward - std::max(0, data->UserLevelKP()) + 1;
    data->AddScoreToTotalKP(reward);
    // The stored total already has the whole sum; the routine only counts up the number on screen.
    routines().start(AddExperienceForInviteReward(reward));
    UpdateTopProfileKPButton(reward);
    SaveUserDataAndUpdateTopXPRank();
}

Routine UIUserTopInfoAndProgBars::AddExperienceForInviteReward(int amountToAdd)
{
    co_await waitSeconds(2.5);
    double interval = experience::kFirstCountInterval;
    for (int counter = 0; counter < amountToAdd; ++counter) {
        if (SoundController* sound = SoundController::Instance())
            sound->PlaySound(QStringLiteral("score_rise_beep"));
        AddScoreToTextTotalXPScore();
        // The waits run 0.13, 0.126, 0.122 and so on. Once the interval is used up the loop no
        // longer suspends.
        if (interval > 0)
            co_await waitSeconds(interval);
        interval = experience::nextCountInterval(interval);
    }
}

void UIUserTopInfoAndProgBars::FlashImageTopMenuScore() { blink("scoreBadgeColor", 8, 1.65); }

void UIUserTopInfoAndProgBars::setRingFill(double f)
{
    if (f == ringFill_)
        return;
    ringFill_ = f;
    emit ringChanged();
}

void UIUserTopInfoAndProgBars::ShowTextTotalXPScore(bool value)
{
    totalVisible_ = value;
    // Showing the total reads it from the store again, so points added there since appear at once;
    // hiding leaves the number as it is.
    if (value)
        totalKP_ = DataController::Instance()->UserTotalKP();
    emit changed();
}

void UIUserTopInfoAndProgBars::ShowName(bool value)
{
    nameVisible_ = value;
    emit changed();
}

void UIUserTopInfoAndProgBars::ShowTotalScoreAndName(bool value)
{
    ShowTextTotalXPScore(value);
    ShowName(value);
}

void UIUserTopInfoAndProgBars::SetScoreToTextTotalXPScore(int value)
{
    // Changes the screen only, so whoever awards points must also add them to the data controller.
    totalKP_ = value;
    emit changed();
}

void UIUserTopInfoAndProgBars::AddScoreToTextTotalXPScore() { SetScoreToTextTotalXPScore(totalKP_ + 1); }

void UIUserTopInfoAndProgBars::IsShowScoreAndNameAtTopOfCanvas(bool value)
{
    aboveOverlays_ = value;
    emit changed();
}

void UIUserTopInfoAndProgBars::EnableDisableInteractableTopMenu(bool value)
{
    interactable_ = value;
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateLoadingProccessBar(float value, const QString& text)
{
    loadingFill_ = value;
    loadingText_ = text;
    // A signal of its own keeps loading progress from refreshing everything bound to changed().
    emit loadingChanged();
}

void UIUserTopInfoAndProgBars::SetUserTopProfileSprite(const QString& picture)
{
    userPicture_ = picture;
    emit changed();
}

void UIUserTopInfoAndProgBars::ResetLoadingProccessBar() { UpdateLoadingProccessBar(0.0f, QString()); }

} // namespace orb
