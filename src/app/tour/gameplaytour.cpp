// The gameplay screen's stop of the screen tour: a real survival game on the configured web service, pictured
// once the first question's answers show over its playing clip.
#include "engine/scene/scene.h"
#include "core/tour.h"
#include "gameplay/gamecontroller.h"
#include "core/gamemodel.h"
#include "ui/uicontroller.h"

namespace orb {

void addGamePlayTourStops(Tour& tour)
{
    tour.add(
        QStringLiteral("GamePlayPanel"),
        [] {
            UIController* ui = SceneManager::instance().findObjectOfType<UIController>();
            ui->OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival));
        },
        [] { return SceneManager::instance().findObjectOfType<GameController>()->isTimerActive(); }, 1.0);
}

} // namespace orb
