#pragma once
// Local notifications on the desktop: the game's own scheduler, kept in a file so scheduled notifications
// survive restarts, in front of the desktop's notification server (org.freedesktop.Notifications on the
// session bus). A notification waits in the schedule until its fire time on the wall clock, then is shown;
// cancelling drops it from the schedule, or closes it on the desktop once shown. A delivery gate, set by the
// game, is asked at fire time so a notification the player no longer wants is dropped instead of shown.
#include <QColor>
#include <QDBusConnection>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "engine/time/timedcalls.h"

namespace orb {

struct NotificationChannel {
    QString id;
    QString name;
    QString description;
    int importance = 3; // 4 and above: high (shown with critical urgency)
};

struct ScheduledNotification {
    int identifier = 0;
    QString channelId;
    QString title;
    QString text;
    QString smallIcon;
    QString largeIcon;
    QString intentData;
    bool autoCancel = true;
    QColor accent;
    QDateTime fireTime;
};

class LocalNotifications : public QObject {
    Q_OBJECT
public:
    static LocalNotifications& instance();

    // Where the schedule is kept; reads what an earlier run left. An unreadable file starts an empty schedule.
    void open(const QString& storePath);
    // The bus the desktop server is reached on: the session bus unless a test gives its own.
    void setConnection(const QDBusConnection& connection);
    // Asked at fire time with the channel id; false drops the notification unseen.
    void setDeliveryGate(std::function<bool(const QString& channelId)> gate);

    void registerChannel(const NotificationChannel& channel);
    std::optional<NotificationChannel> channel(const QString& id) const;

    // Adds to the schedule; returns the identifier (never 0). A fire time at or before now shows it at the
    // next check.
    int schedule(ScheduledNotification notification);
    // Drops a waiting notification, or closes a shown one. Unknown identifiers (and 0) do nothing.
    void cancel(int identifier);
    // Cancels every waiting and shown notification of one channel.
    void cancelChannel(const QString& channelId);
    // Removes a shown notification from the desktop (the tray); a waiting one stays scheduled.
    void removeShown(int identifier);

    QList<ScheduledNotification> pending() const { return pending_; }

    // Shows what is due now; runs by itself once a second on the loop's real clock.
    void deliverDue();

    // Tests: forget the schedule, the channels, the gate and the bus.
    void resetForTest();

signals:
    // A notification was handed to the desktop while the game runs.
    void delivered(const orb::ScheduledNotification& notification);

private:
    LocalNotifications();
    void save() const;
    void load();
    void show(const ScheduledNotification& n);
    void closeOnDesktop(uint serverId);
    QDBusConnection bus() const;

    QString storePath_;
    QList<NotificationChannel> channels_;
    QList<ScheduledNotification> pending_;
    struct Shown {
        QString channelId;
        uint serverId = 0; // 0 until the server has answered
    };
    QHash<int, Shown> shown_;
    QList<int> cancelledBeforeAnswer_;
    int nextIdentifier_ = 1;
    std::function<bool(const QString&)> gate_;
    std::optional<QDBusConnection> connection_;
    TimedCalls calls_;
    bool ticking_ = false;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::ScheduledNotification)
