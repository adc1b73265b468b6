/*
 * Compares a notice with the app's own version and, if the app is older, copies the notice into
 * the fields the panel shows. awake must have filled app before the first notice is checked. The
 * critical_ flag of the last accepted notice decides whether the close handler works.
 */
#include "settings/uiupdatenotification.h"

#include <QUrl>

#include "core/datacontroller.h"
#include "engine/base/log.h"
#include "engine/device/device.h"

namespace orb {

UIUpdateNotification::~UIUpdateNotification() { SingleInstance<UIUpdateNotification>::release(this); }

UIUpdateNotification* UIUpdateNotification::Instance() { return SingleInstance<UIUpdateNotification>::Instance(); }

void UIUpdateNotification::awake()
{
    SingleInstance<UIUpdateNotification>::claim(this);
    app = AppInfo::fromSettings();
}

bool UIUpdateNotification::isBelow(const QString& appVersion, float belowVersion)
{
    // The comparison is strict, so a version equal to the bound gets no notice.
    return MajorMinor::parse(appVersion) < MajorMinor::fromNumber(belowVersion);
}

void UIUpdateNotification::CheckUpdateNotificationData(const NotificationDataRecived& notice)
{
    title_ = notice.Title.trimmed().isEmpty() ? tr("IMPORTANT UPDATE NOTIFICATION") : notice.Title;
    // For a recent enough app only the title has changed by now; a panel that is already open
    // stays open with its earlier message.
    if (!isBelow(app.version, notice.BelowVersion)) {
        emit changed();
        return;
    }
    message_ = notice.Message;
    versionText_ = app.version;
    critical_ = notice.IsCritical;
    // Every notice decides for itself: a later one may bring the button back.
    updateButtonVisible_ = !notice.IsDisableUpdateButton;
    ShowUpdateNotificationPanel();
}

void UIUpdateNotification::ShowUpdateNotificationPanel()
{
    panelVisible_ = true;
    emit changed();
}

void UIUpdateNotification::OnClick_CloseUpdateNotificationPanel()
{
    if (critical_)
        return; // a critical notice has no way out
    panelVisible_ = false;
    emit changed();
}

// The panel is left open, so a critical notice still covers the screen when the player returns
// without updating.
void UIUpdateNotification::OnClick_UpgradeNow()
{
    log::info(QStringLiteral("The player chose to update"));
    if (const DataController* data = DataController::Instance())
        Device::instance().openUrl(QUrl(data->URLToApp));
}

} // namespace orb
