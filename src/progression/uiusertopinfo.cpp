#include "progression/uiusertopinfo.h"

#include <algorithm>

#include "challenges/challengesmanager.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "progression/experience.h"
#include "ui/uicontroller.h"

namespace orb {

void UIUserTopInfoAndProgBars::start()
{
    ui_ = SceneManager::instance().findObjectOfType<UIController>();
    InitTopProfileButton();
}

int UIUserTopInfoAndProgBars::threshold(int level) const
{
    return experience::threshold(level, settings_.LevelFactor, settings_.LevelKPFactor);
}

int UIUserTopInfoAndProgBars::GetKPProgressBarMax() const { return threshold(level_); }

void UIUserTopInfoAndProgBars::reload()
{
    DataController* data = DataController::Instance();
    level_ = experience::validLevel(data->UserLevel());
    levelKP_ = std::max(0, data->UserLevelKP());
    totalKP_ = data->UserTotalKP();
    emit changed();
}

void UIUserTopInfoAndProgBars::UpdateTopProfileKPButton(int questionKP)
{
    DataController* data = DataController::Instance();
    levelKP_ = std::max(0, levelKP_ + questionKP);
    data->setUserLevelKP(levelKP_);
    const int t = threshold(level_);
    const double target = double(levelKP_) / t;
    if (levelKP_ >= t)
        LevelUp(levelKP_ - t);
    else
        tweens::fill(this, target, 0.75);
}

void UIUserTopInfoAndProgBars::LevelUp(int KPToAddToNextLevel)
{
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("level_up"));
    ++levelUpGlows_;
    emit levelUpGlowsChanged();
    tweens::killTarget(this);
    setRingFill(1.0);
    DataController* data = DataController::Instance();
    data->setUserLevel(experience::validLevel(data->UserLevel()) + 1);
    data->setUserLevelKP(KPToAddToNextLevel);
    if (ChallengesManager* challenges = ChallengesManager::Instance())
        challenges->SetIsRefreshChallengesRow(true);
    reload();
    tweens::fill(this, double(levelKP_) / threshold(level_), 1.0).from(1.0);
}

void UIUserTopInfoAndProgBars::InitTopProfileButton()
{
    reload();
    tweens::fill(this, double(levelKP_) / threshold(level_), 1.0);
}

QString UIUserTopInfoAndProgBars::socialPictureFileName(const QString& userId)
{
    const auto id = checkId(IdKind::UserId, userId);
    return id ? QStringLiteral("fb_picture_") + *id + QStringLiteral(".png") : QString();
}

void UIUserTopInfoAndProgBars::ResetKPProfile(const QString& signedOutUserId)
{
    // The picture is removed whatever the provider was: the store, provider included, is already reset here.
    if (const QString file = socialPictureFileName(signedOutUserId); !file.isEmpty())
        DataController::Instance()->DeleteSpriteFromPersistenceStorage(file, EnumPersistentFolders::general);
    UpdateTextUserXPRank(0);
    userName_ = QStringLiteral("Guest");
    InitTopProfileButton();
}

void UIUserTopInfoAndProgBars::InitTopUserName(const QString& name)
{
    userName_ = name;
    emit changed();
}

void UIUserTopInfoAndProgBars::blink(const char* property, QColor rest, int times, double seconds)
{
    tweens::to(this, property, QColor(Qt::black), seconds / (2 * times))
        .loops(2 * times, Loop::PingPong)
        .onComplete([this, property, rest] { setProperty(property, rest); });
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
            blink("rankColor", rankColor_, 8, 1.65);
            if (ui_)
                ui_->InstantiateDialogPopUp(
                    QStringLiteral("<color=green>You have ranked up!</color>\r\nYour new position is <color=green>%1"
                                   "</color> (from %2)")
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

void UIUserTopInfoAndProgBars::FlashImageTopMenuScore() { blink("scoreBadgeColor", Qt::white, 8, 1.65); }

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

void UIUserTopInfoAndProgBars::SetScoreToTextTotalXPScore(int value)
{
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
    emit loadingChanged();
}

void UIUserTopInfoAndProgBars::ResetLoadingProccessBar() { UpdateLoadingProccessBar(0.0f, QString()); }

} // namespace orb
