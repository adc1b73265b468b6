/*
 * Schedules and cancels the game's reminders and remembers one identifier per channel.
 * SendSimpleNotification hands a reminder to the notification service and stores the identifier it
 * returns in DataController; CancelNotification and the delivery handler read it back from there.
 * start connects that handler, installs the gate that consults the player's settings switch, and
 * registers the channels.
 */
#include "rewards/localnotificationmanager.h"

#include <QColor>

#include "core/datacontroller.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/notify/notifications.h"
#include "engine/time/wallclock.h"

namespace orb {

namespace {
struct ChannelInfo {
    EnumChannelId channel;
    const char* description;
};
// A new channel needs more than a row here: storeIdentifier and storedIdentifier treat whatever is
// not the daily bonus as the wheel, so it would share the wheel's slot.
constexpr ChannelInfo kChannels[] = {
    {EnumChannelId::FreeFortuneWheelReady, "Fortune wheel free spin"},
    {EnumChannelId::DailyChallengeBonusReady, "Daily challenge bonus"},
};

void storeIdentifier(EnumChannelId channel, int identifier)
{
    DataController* data = DataController::Instance();
    if (!data)
        return;
    if (channel == EnumChannelId::DailyChallengeBonusReady)
        data->setPushID_DailyChallengeBonus(identifier);
    else
        data->setPushID_FreeFortuneWheelReady(identifier);
}

// The settings switch covers both channels; without a store (tests of the service alone) nothing is dropped.
bool notificationsWanted(const QString&)
{
    DataController* data = DataController::Instance();
    return !data || data->IsSendPushMessageFreeSpin() == 1;
}
} // namespace

// The enum name is also stored in each notification and compared on delivery, so renaming a value
// changes its channel id.
QString LocalNotificationManager::channelId(EnumChannelId channel) { return enumName(channel); }

int LocalNotificationManager::storedIdentifier(EnumChannelId channel)
{
    DataController* data = DataController::Instance();
    // Without a store there is no identifier to look up; CancelNotification still goes on to
    // cancel by channel.
    if (!data)
        return 0;
    return channel == EnumChannelId::DailyChallengeBonusReady ? data->PushID_DailyChallengeBonus()
                                                              : data->PushID_FreeFortuneWheelReady();
}

void LocalNotificationManager::start()
{
    LocalNotifications& service = LocalNotifications::instance();
    connect(&service, &LocalNotifications::delivered, this,
            &LocalNotificationManager::DisableNotificationWhenRecievedWhenAppIsActive);
    service.setDeliveryGate(notificationsWanted);
    GenerateChannels();
}

void LocalNotificationManager::GenerateChannels()
{
    for (const ChannelInfo& c : kChannels) {
        const QString description = QString::fromLatin1(c.description);
        LocalNotifications::instance().registerChannel({channelId(c.channel), description, description, 4});
    }
}

void LocalNotificationManager::SendSimpleNotification(const QString& Title, const QString& Text,
                                                      double MinutesDelayBeforeSending, EnumChannelId enumChannelId)
{
    const QString id = channelId(enumChannelId);
    log::info(QStringLiteral("Start SendSimpleNotification ") + QString::number(MinutesDelayBeforeSending) +
              QStringLiteral(" for ") + id);
    ScheduledNotification n;
    n.channelId = id;
    n.title = Title;
    n.text = Text;
    n.smallIcon = QStringLiteral("notify_icon_small");
    n.largeIcon = QStringLiteral("notify_icon_big");
    n.intentData = id;
    n.autoCancel = true;
    n.accent = QColor(Qt::blue);
    // Minutes become milliseconds with fractions kept: 1.5 gives 90,000.
    n.fireTime = wallclock::now().addMSecs(qint64(MinutesDelayBeforeSending * 60'000.0));
    const int identifier = LocalNotifications::instance().schedule(n);
    // This replaces the channel's earlier identifier without cancelling that notification, so a
    // caller that wants to replace a reminder cancels first, as the fortune wheel does.
    storeIdentifier(enumChannelId, identifier);
    log::info(QStringLiteral("identifier=") + QString::number(identifier) + QStringLiteral(" for ") + id);
}

void LocalNotificationManager::CancelNotification(EnumChannelId enumChannelId)
{
    const QString id = channelId(enumChannelId);
    log::info(QStringLiteral("Start Canceling push for: ") + id);
    LocalNotifications& service = LocalNotifications::instance();
    service.cancel(storedIdentifier(enumChannelId));
    // Sign-out forgets the daily bonus's identifier; the one pending then must still go.
    service.cancelChannel(id);
    log::info(QStringLiteral("END Canceling push for: ") + id);
}

void LocalNotificationManager::DisableNotificationWhenRecievedWhenAppIsActive(const ScheduledNotification& n)
{
    // In the background the notification is what tells the player; in front the menus already do.
    if (!hasFocus_)
        return;
    log::info(QStringLiteral("Notification received : ") + QString::number(n.identifier));
    log::info(QStringLiteral("Notification received : ") + n.title);
    log::info(QStringLiteral("Notification received : ") + n.text);
    log::info(QStringLiteral("Notification received : ") + n.channelId);
    // Other channel ids count as the wheel, matching storeIdentifier. The removal below goes by
    // the stored identifier, which belongs to the latest notification scheduled on that channel.
    const EnumChannelId channel = n.channelId == channelId(EnumChannelId::DailyChallengeBonusReady)
                                      ? EnumChannelId::DailyChallengeBonusReady
                                      : EnumChannelId::FreeFortuneWheelReady;
    LocalNotifications::instance().removeShown(storedIdentifier(channel));
}

} // namespace orb
