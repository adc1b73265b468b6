#pragma once
// The game's two local notifications: the next free fortune-wheel spin and the next daily bonus challenge are
// ready. At most one of each is pending; its identifier is kept in the preference store so it can be
// cancelled before a new one is scheduled. Registers the two channels on start. Notifications only reach the
// player while the settings switch for them is on: one that was scheduled before the player switched them
// off is dropped when it falls due.
#include <QObject>
#include <QString>

#include "engine/scene/component.h"

namespace orb {

struct ScheduledNotification;

namespace notifyenums {
Q_NAMESPACE
enum class EnumChannelId { FreeFortuneWheelReady = 1, DailyChallengeBonusReady = 2 };
Q_ENUM_NS(EnumChannelId)
} // namespace notifyenums
using notifyenums::EnumChannelId;

class LocalNotificationManager : public Component {
    Q_OBJECT
public:
    void start() override;
    void onFocusChanged(bool hasFocus) override { hasFocus_ = hasFocus; }

    static void SendSimpleNotification(const QString& Title, const QString& Text, double MinutesDelayBeforeSending,
                                       EnumChannelId enumChannelId);
    static void CancelNotification(EnumChannelId enumChannelId);

    // The channel id text of a channel ("FreeFortuneWheelReady", ...).
    static QString channelId(EnumChannelId channel);
    // The stored identifier of a channel's pending notification (0 when none was stored).
    static int storedIdentifier(EnumChannelId channel);

private:
    void DisableNotificationWhenRecievedWhenAppIsActive(const ScheduledNotification& notification);
    void GenerateChannels();

    bool hasFocus_ = true;
};

} // namespace orb
