// The settings feature's stops of the screen tour: the settings panel and the feedback form, the rating
// prompt and the floating score pop-up over a question; at the very end the two finger hints over the main menu
// and the update notice (not critical, then critical, which cannot be closed).
#include <QColor>

#include "core/datacontroller.h"
#include "core/scenetext.h"
#include "core/tour.h"
#include "engine/scene/scene.h"
#include "gameplay/gamecontroller.h"
#include "settings/fingerhints.h"
#include "settings/settingsmanager.h"
#include "settings/uiupdatenotification.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
template <class T> T* find() { return SceneManager::instance().findObjectOfType<T>(); }

void showNotice(bool critical)
{
    NotificationDataRecived notice;
    notice.BelowVersion = 99.0f;
    notice.IsCritical = critical;
    notice.Title = critical ? QString() : QCoreApplication::translate("Tour", "New songs are here");
    notice.Message = critical ? QCoreApplication::translate("Tour", "This version no longer works. Please update to keep playing.")
                              : QCoreApplication::translate("Tour", "A new version with more genres is ready for you.");
    find<UIUpdateNotification>()->CheckUpdateNotificationData(notice);
}
} // namespace

void addSettingsTourStops(Tour& tour)
{
    tour.add(QStringLiteral("SettingsPanel"), [] {
        find<UIController>()->ShowMainMenu();
        if (DataController* data = DataController::Instance())
            data->setUserLevel(std::max(data->UserLevel(), 5)); // the rate-us row shows from a level up
        SettingsManager::Instance()->OnClick_OpenSettings();
    });
    tour.add(QStringLiteral("ContactPanel"), [] {
        SettingsManager* settings = SettingsManager::Instance();
        settings->OnClick_OpenSettings();
        settings->OnClick_OpenContact();
        settings->inputEmail = QStringLiteral("player@example.org");
        settings->inputMessage = QCoreApplication::translate("Tour", "I love the eighties rock questions!");
        emit settings->inputChanged();
    });
    tour.add(QStringLiteral("RankUsPanel"), [] { SettingsManager::Instance()->OnClick_RateUs(); });
    tour.add(
        QStringLiteral("FloatingScorePopUp"),
        [] { find<UIController>()->OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival)); },
        [] {
            if (!find<GameController>()->isTimerActive())
                return false;
            find<UIController>()->GamePlay()->ExecuteFloatingPopUp(sceneText(QStringLiteral("Great!")), QColor(0, 255, 0), 120);
            return true;
        },
        0.4);
}

void addUpdateNoticeTourStops(Tour& tour)
{
    // The hints go before the next stop; the notices, which come last, put them away.
    tour.add(QStringLiteral("FingerHints"), [] {
        find<UIController>()->ShowMainMenu();
        FingerHints* hints = find<FingerHints>();
        hints->InstantiateFingerBounce({540, 1180});
        hints->InstantiateFingerArcMovement({300, 820});
    }, {}, 2.2);
    tour.add(QStringLiteral("UpdateNotification"), [] {
        find<FingerHints>()->DisableAll();
        showNotice(false);
    });
    tour.add(QStringLiteral("UpdateNotification-Critical"), [] {
        find<UIUpdateNotification>()->OnClick_CloseUpdateNotificationPanel();
        showNotice(true);
    });
}

} // namespace orb
