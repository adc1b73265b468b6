/*
 * Keeps a schedule in a JSON file and hands each notification to the desktop over D-Bus once its
 * fire time has passed. open() loads the schedule, replacing what is in memory, and starts a
 * one-second check. That check moves due entries from pending_ to show(), which records them in
 * shown_ and learns the server's id from an asynchronous reply. Closing needs that id, so a
 * cancellation that comes earlier waits in cancelledBeforeAnswer_ until the reply. Changes to
 * pending_ are saved as they happen.
 */
#include "engine/notify/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/time/wallclock.h"

namespace orb {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Notification servers may read the body as markup; our texts are plain.
QString plainBody(const QString& text) { return text.toHtmlEscaped(); }

// The fire time is stored as milliseconds since the epoch, so a time zone change between runs does
// not shift it. An invalid accent becomes an empty string, which reads back as an invalid colour.
QJsonObject toJson(const ScheduledNotification& n)
{
    return QJsonObject{{QStringLiteral("identifier"), n.identifier},
                       {QStringLiteral("channel"), n.channelId},
                       {QStringLiteral("title"), n.title},
                       {QStringLiteral("text"), n.text},
                       {QStringLiteral("smallIcon"), n.smallIcon},
                       {QStringLiteral("largeIcon"), n.largeIcon},
                       {QStringLiteral("intentData"), n.intentData},
                       {QStringLiteral("autoCancel"), n.autoCancel},
                       {QStringLiteral("accent"), n.accent.isValid() ? n.accent.name() : QString()},
                       {QStringLiteral("fireTime"), n.fireTime.toMSecsSinceEpoch()}};
}

std::optional<ScheduledNotification> fromJson(const QJsonObject& o)
{
    ScheduledNotification n;
    n.identifier = o.value(QStringLiteral("identifier")).toInt();
    n.channelId = o.value(QStringLiteral("channel")).toString();
    n.title = o.value(QStringLiteral("title")).toString();
    n.text = o.value(QStringLiteral("text")).toString();
    n.smallIcon = o.value(QStringLiteral("smallIcon")).toString();
    n.largeIcon = o.value(QStringLiteral("largeIcon")).toString();
    n.intentData = o.value(QStringLiteral("intentData")).toString();
    n.autoCancel = o.value(QStringLiteral("autoCancel")).toBool(true);
    n.accent = QColor(o.value(QStringLiteral("accent")).toString());
    const QJsonValue fire = o.value(QStringLiteral("fireTime"));
    // An entry without a positive identifier, a channel or a numeric fire time could not be
    // cancelled or delivered properly, so it is refused. Other missing fields take defaults.
    if (n.identifier <= 0 || n.channelId.isEmpty() || !fire.isDouble())
        return std::nullopt;
    // JSON numbers are doubles; present-day millisecond times are far below 2^53, so the
    // conversion loses nothing.
    n.fireTime = QDateTime::fromMSecsSinceEpoch(qint64(fire.toDouble()));
    return n;
}
} // namespace

LocalNotifications& LocalNotifications::instance()
{
    // Never destroyed: its timed call must not outlive the loop's scheduler at exit.
    static LocalNotifications* service = new LocalNotifications;
    return *service;
}

// Registering the type lets delivered() also travel through queued connections.
LocalNotifications::LocalNotifications() { qRegisterMetaType<ScheduledNotification>(); }

void LocalNotifications::open(const QString& storePath)
{
    storePath_ = storePath;
    load();
    // Opening another store later reuses the running check instead of adding a second one.
    if (!ticking_) {
        ticking_ = true;
        calls_.every(1.0, [this] { deliverDue(); }, Clock::Real);
    }
}

void LocalNotifications::setConnection(const QDBusConnection& connection) { connection_ = connection; }

void LocalNotifications::setDeliveryGate(std::function<bool(const QString&)> gate) { gate_ = std::move(gate); }

QDBusConnection LocalNotifications::bus() const { return connection_ ? *connection_ : QDBusConnection::sessionBus(); }

void LocalNotifications::registerChannel(const NotificationChannel& channel)
{
    // Registering a known id replaces that channel in place, so ids stay unique in the list.
    for (NotificationChannel& c : channels_)
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    channels_.append(channel);
}

std::optional<NotificationChannel> LocalNotifications::channel(const QString& id) const
{
    for (const NotificationChannel& c : channels_)
        if (c.id == id)
            return c;
    return std::nullopt;
}

int LocalNotifications::schedule(ScheduledNotification notification)
{
    // Overwrites whatever identifier the caller filled in.
    notification.identifier = nextIdentifier_++;
    pending_.append(notification);
    save();
    return notification.identifier;
}

void LocalNotifications::cancel(int identifier)
{
    // An identifier is either waiting or shown, since deliverDue() takes an entry out before
    // showing it. A match here therefore ends the search.
    for (int i = 0; i < pending_.size(); ++i)
        if (pending_[i].identifier == identifier) {
            pending_.removeAt(i);
            save();
            return;
        }
    removeShown(identifier);
}

void LocalNotifications::cancelChannel(const QString& channelId)
{
    const qsizetype before = pending_.size();
    pending_.removeIf([&](const ScheduledNotification& n) { return n.channelId == channelId; });
    if (pending_.size() != before)
        save();
    // keys() returns a copy, which lets removeShown() erase from shown_ during the loop.
    for (int identifier : shown_.keys())
        if (shown_.value(identifier).channelId == channelId)
            removeShown(identifier);
}

void LocalNotifications::removeShown(int identifier)
{
    const auto it = shown_.find(identifier);
    if (it == shown_.end())
        return;
    // Copied out first, because erasing invalidates the iterator.
    const uint serverId = it.value().serverId;
    shown_.erase(it);
    if (serverId != 0)
        closeOnDesktop(serverId);
    else
        cancelledBeforeAnswer_.append(identifier); // closed as soon as the server tells its id
}

void LocalNotifications::deliverDue()
{
    const QDateTime now = wallclock::now();
    // Due entries move to a local list, so a gate or a delivered() listener may call schedule() or
    // cancel() without disturbing the loop that shows them.
    QList<ScheduledNotification> due;
    // The index stays put after a removal because the next entry slides into its place. With two
    // due entries before a later one, both are taken at index 0 and the third moves the index to
    // 1.
    for (int i = 0; i < pending_.size();) {
        if (pending_[i].fireTime <= now)
            due.append(pending_.takeAt(i));
        else
            ++i;
    }
    if (due.isEmpty())
        return;
    // Saved before anything is shown, so a crash during delivery does not show the same
    // notifications again after a restart.
    save();
    for (const ScheduledNotification& n : due) {
        // Without a gate everything is shown. A refused entry has already left the schedule and is
        // not tried again.
        if (gate_ && !gate_(n.channelId)) {
            log::info(QStringLiteral("Notification %1 for %2 dropped: notifications are switched off")
                          .arg(n.identifier)
                          .arg(n.channelId));
            continue;
        }
        show(n);
    }
}

void LocalNotifications::show(const ScheduledNotification& n)
{
    const std::optional<NotificationChannel> ch = channel(n.channelId);
    QVariantMap hints;
    // The server expects urgency as a single byte, hence uchar. Importance 4 gives 2 (critical);
    // the default 3, or an unregistered channel, gives 1 (normal).
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(ch && ch->importance >= 4 ? 2 : 1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("orbitune"));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-orbitune.") + n.channelId);
    if (!n.largeIcon.isEmpty())
        hints.insert(QStringLiteral("image-path"), n.largeIcon);
    // A resident notification stays after its action is used, the opposite of autoCancel.
    hints.insert(QStringLiteral("resident"), !n.autoCancel);
    hints.insert(QStringLiteral("x-orbitune-intent"), n.intentData);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Argument order and types must match the Notify signature, hence the explicit uint and int.
    // The 0 asks for a new notification rather than a replacement, and -1 leaves the display time
    // to the server.
    call << QStringLiteral("Orbitune") << uint(0) << n.smallIcon << n.title << plainBody(n.text)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    // Recorded with server id 0 before the signal and the call, so a cancellation from a
    // delivered() listener already finds it.
    shown_.insert(n.identifier, Shown{n.channelId, 0});
    emit delivered(n);

    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        log::warning(QStringLiteral("No session bus: notification %1 for %2 not shown").arg(n.identifier).arg(n.channelId));
        shown_.remove(n.identifier);
        return;
    }
    // The call is asynchronous, so a slow notification server does not hold up the game loop.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), this);
    const int identifier = n.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            log::warning(QStringLiteral("The desktop did not show notification %1: %2")
                             .arg(identifier)
                             .arg(reply.error().message()));
            shown_.remove(identifier);
            cancelledBeforeAnswer_.removeAll(identifier);
            return;
        }
        // If identifier 7 was cancelled before the server answered 42, removeShown() has already
        // dropped it from shown_, and 42 is closed here.
        if (cancelledBeforeAnswer_.removeAll(identifier) > 0) {
            closeOnDesktop(reply.value());
            return;
        }
        // Checked first because operator[] would insert an entry for an identifier forgotten
        // meanwhile, for example by resetForTest().
        if (shown_.contains(identifier))
            shown_[identifier].serverId = reply.value();
    });
}

void LocalNotifications::closeOnDesktop(uint serverId)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << serverId;
    connection.asyncCall(call);
}

void LocalNotifications::save() const
{
    // Without a store path the schedule lives in memory only.
    if (storePath_.isEmpty())
        return;
    QJsonArray list;
    for (const ScheduledNotification& n : pending_)
        list.append(toJson(n));
    const QJsonObject root{{QStringLiteral("nextIdentifier"), nextIdentifier_}, {QStringLiteral("pending"), list}};
    if (!Files::writeAll(storePath_, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        log::error(QStringLiteral("Could not save the notification schedule to ") + storePath_);
}

void LocalNotifications::load()
{
    pending_.clear();
    const std::optional<QByteArray> bytes = Files::readAll(storePath_);
    if (!bytes)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) {
        log::warning(QStringLiteral("The notification schedule is unreadable; starting an empty one"));
        return;
    }
    const QJsonObject root = doc.object();
    int highest = 0;
    // A malformed entry is skipped without losing the others.
    for (const QJsonValue& v : root.value(QStringLiteral("pending")).toArray())
        if (std::optional<ScheduledNotification> n = fromJson(v.toObject())) {
            pending_.append(*n);
            highest = std::max(highest, n->identifier);
        }
    // Keeps identifiers from being reused across runs. In a fresh run with entries 3 and 8 and a
    // stored 12, the result is max(1, 9, 12) = 12; without the stored value it would be 9.
    nextIdentifier_ = std::max({nextIdentifier_, highest + 1, root.value(QStringLiteral("nextIdentifier")).toInt()});
}

void LocalNotifications::resetForTest()
{
    // The running check and nextIdentifier_ are left alone, so a later open() adds no second check
    // and late replies cannot match a new notification's identifier.
    storePath_.clear();
    channels_.clear();
    pending_.clear();
    shown_.clear();
    cancelledBeforeAnswer_.clear();
    gate_ = nullptr;
    connection_.reset();
}

} // namespace orb
