#include "progression/uiusertopinfo.h"

#include <algorithm>

#include "challenges/challengesmanager.h"
#include "core/datacontroller.h"
#include "core/soundcontroller.h"
#include "engine/time/tween.h"

namespace orb {

int UIUserTopInfoAndProgBars::threshold(int level) const
{
    return int(settings_.LevelFactor * float(level * settings_.LevelKPFactor));
}

int UIUserTopInfoAndProgBars::GetKPProgressBarMax() const { return threshold(level_); }

void UIUserTopInfoAndProgBars::reload()
{
    DataController* data = DataController::Instance();
    level_ = data->UserLevel();
    levelKP_ = data->UserLevelKP();
    totalKP_ = data->UserTotalKP();
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateTopProfileKPButton(int questionKP)
{
    DataController* data = DataController::Instance();
    levelKP_ = std::max(0, levelKP_ + questionKP);
    data->setUserLevelKP(levelKP_);
    const int t = threshold(level_);
    const double target = t > 0 ? double(levelKP_) / t : 0.0;
    if (levelKP_ >= t)
        LevelUp(levelKP_ - t);
    tweens::fill(this, target, 0.75);
}

void UIUserTopInfoAndProgBars::LevelUp(int KPToAddToNextLevel)
{
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("level_up"));
    tweens::killTarget(this);
    setRingFill(1.0);
    DataController* data = DataController::Instance();
    data->setUserLevel(data->UserLevel() + 1);
    data->setUserLevelKP(KPToAddToNextLevel);
    if (ChallengesManager* challenges = ChallengesManager::Instance())
        challenges->SetIsRefreshChallengesRow(true);
    reload();
    tweens::fill(this, double(levelKP_) / threshold(level_), 1.0).from(1.0);
}

void UIUserTopInfoAndProgBars::InitTopProfileButton()
{
    reload();
    tweens::fill(this, double(levelKP_) / std::max(1, threshold(level_)), 1.0);
}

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

void UIUserTopInfoAndProgBars::EnableDisableInteractableTopMenu(bool value)
{
    interactable_ = value;
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateLoadingProccessBar(float value, const QString& text)
{
    loadingFill_ = value;
    loadingText_ = text;
    emit loadingChanged();
}

void UIUserTopInfoAndProgBars::InitTopUserName(const QString& name)
{
    userName_ = name;
    emit changed();
}

void UIUserTopInfoAndProgBars::SetUserTopProfileSprite(const QString& picture)
{
    userPicture_ = picture;
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateTextUserXPRank(int position)
{
    xpRank_ = position;
    emit changed();
}

void UIUserTopInfoAndProgBars::ResetKPProfile()
{
    userName_ = QStringLiteral("Guest");
    userPicture_.clear();
    xpRank_ = 0;
    InitTopProfileButton();
}

void UIUserTopInfoAndProgBars::ResetLoadingProccessBar() { UpdateLoadingProccessBar(0.0f, QString()); }

} // namespace orb
