#pragma once
// The update notice from the hosted database: asks players of older versions to update; a critical notice
// blocks the screen and cannot be closed. Its title and message are shown as plain text.
#include <QObject>
#include <QString>

#include "core/accountrecords.h"
#include "engine/scene/component.h"
#include "settings/appinfo.h"

namespace orb {

class UIUpdateNotification : public Component {
    Q_OBJECT
    Q_PROPERTY(bool panelVisible MEMBER panelVisible_ NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    Q_PROPERTY(QString message MEMBER message_ NOTIFY changed)
    Q_PROPERTY(QString versionText MEMBER versionText_ NOTIFY changed)
    Q_PROPERTY(bool critical MEMBER critical_ NOTIFY changed)
    Q_PROPERTY(bool updateButtonVisible MEMBER updateButtonVisible_ NOTIFY changed)
public:
    ~UIUpdateNotification() override;
    static UIUpdateNotification* Instance();
    void awake() override;

    // Shows the notice when this app's version is below the notice's.
    void CheckUpdateNotificationData(const NotificationDataRecived& notice);
    void ShowUpdateNotificationPanel();
    Q_INVOKABLE void OnClick_CloseUpdateNotificationPanel();
    Q_INVOKABLE void OnClick_UpgradeNow();

    // Whether an app of version `appVersion` must be told about a notice for versions below `belowVersion`.
    static bool isBelow(const QString& appVersion, float belowVersion);

    bool panelVisible() const { return panelVisible_; }
    bool critical() const { return critical_; }
    bool updateButtonVisible() const { return updateButtonVisible_; }
    QString title() const { return title_; }
    QString message() const { return message_; }
    AppInfo app;

signals:
    void changed();

private:
    bool panelVisible_ = false;
    QString title_, message_, versionText_;
    bool critical_ = false;
    bool updateButtonVisible_ = true;
};

} // namespace orb
