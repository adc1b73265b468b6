#include "settings/uirankus.h"

#include <QUrl>

#include "core/datacontroller.h"
#include "engine/base/log.h"
#include "engine/device/device.h"
#include "engine/scene/scene.h"
#include "gameplay/gamecontroller.h"
#include "ui/uicontroller.h"

namespace orb {

void UIRankUs::start()
{
    rewardGrantedVisible_ = false;
    if (!uiController)
        uiController = SceneManager::instance().findObjectOfType<UIController>();
    // The check belongs to the prompt's visit: however the panel closes (its buttons, the back key), it ends.
    if (uiController)
        connect(uiController, &UIController::subMenusChanged, this, [this] {
            if (check_.isOpen() && !uiController->openSubMenuNames().contains(QStringLiteral("RankUsPanel")))
                check_.end();
        });
    if (!timeAway || !resetTimeAway) {
        if (QPointer<GameController> game = SceneManager::instance().findObjectOfType<GameController>()) {
            timeAway = [game] { return game ? double(game->TotalTimeOutFocus) : 0.0; };
            resetTimeAway = [game] {
                if (game)
                    game->TotalTimeOutFocus = 0;
            };
        }
    }
}

void UIRankUs::OnClick_RankUs()
{
    if (resetTimeAway)
        resetTimeAway();
    check_.begin();
    if (const DataController* data = DataController::Instance())
        Device::instance().openUrl(QUrl(data->URLToApp));
}

void UIRankUs::update(double)
{
    if (!check_.isOpen() || !timeAway)
        return;
    DataController* data = DataController::Instance();
    if (!data || timeAway() <= settings_.OutFocusTimeToAcceptRank || data->RankGameClicked() != 0)
        return;
    log::info(QStringLiteral("The player came back from rating the game: spins granted"));
    data->setRankGameClicked(1);
    rewardGrantedVisible_ = true;
    check_.end();
    if (prepareWheel)
        prepareWheel(settings_.SpinReward);
    emit changed();
}

void UIRankUs::OnClick_LaterOrClose()
{
    check_.end();
    rewardGrantedVisible_ = false;
    emit changed();
    if (uiController)
        uiController->OnClick_CloseCurrentActiveSub();
}

void UIRankUs::OnClick_OpenRewardWheel()
{
    rewardGrantedVisible_ = false;
    emit changed();
    if (uiController)
        uiController->OnClick_CloseCurrentActiveSub();
    if (openWheel)
        openWheel();
}

} // namespace orb
