// Local notifications: the game's two channels over the kept schedule, and delivery to a desktop notification
// server on a private session bus that the test starts itself.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/base/log.h"
#include "engine/notify/notifications.h"
#include "engine/time/gameloop.h"
#include "engine/time/wallclock.h"
#include "rewardsfixture.h"

using namespace orb;
using orbtest::RewardsScene;

namespace {

// Keeps the order of pending(), which lets the tests take the last entry as the one most recently
// scheduled.
QList<ScheduledNotification> pendingOn(EnumChannelId channel)
{
    QList<ScheduledNotification> out;
    for (const ScheduledNotification& n : LocalNotifications::instance().pending())
        if (n.channelId == LocalNotificationManager::channelId(channel))
            out << n;
    return out;
}

class Notifications : public RewardsScene {};

// Runs two free spins in a row. Each schedules a notification, but only one may be left, and the
// identifier stored in the player data must be that one's.
TEST_F(Notifications, TheFreeSpinSchedulesTheNextOneAndReplacesTheOldOne)
{
    wheelSettings.SpinResult = 1;
    build(false);
    for (int spin = 0; spin < 2; ++spin) {
        // Set again on each pass so that the second spin counts as free too and schedules its own
        // notification.
        access->IsFreeSpin = true;
        wheel->InitFortuneWheel(1);
        spinToRest();
        wheel->OnClick_GetReward();
    }
    const QList<ScheduledNotification> free = pendingOn(EnumChannelId::FreeFortuneWheelReady);
    ASSERT_EQ(free.size(), 1);
    EXPECT_EQ(free[0].identifier, data->PushID_FreeFortuneWheelReady());
    EXPECT_EQ(free[0].title, "Free Fortune Wheel Spin!");
    EXPECT_EQ(free[0].text, "Your fortune wheel FREE spin is ready...");
    EXPECT_EQ(free[0].intentData, "FreeFortuneWheelReady");
    EXPECT_EQ(free[0].smallIcon, "notify_icon_small");
    EXPECT_EQ(free[0].largeIcon, "notify_icon_big");
    EXPECT_TRUE(free[0].autoCancel);
    // Scheduled at the second spin's start, twelve hours on.
    const qint64 late = free[0].fireTime.toMSecsSinceEpoch() - wallclock::now().toMSecsSinceEpoch();
    EXPECT_GT(late, 12 * 3600 * 1000LL - 60'000);
    EXPECT_LE(late, 12 * 3600 * 1000LL);
}

// The switch stops the notification only. LastSpinDate moves off "0", so the free spin counts as
// taken even though no reminder is scheduled.
TEST_F(Notifications, SwitchedOffAFreeSpinSchedulesNothing)
{
    wheelSettings.SpinResult = 1;
    build(false);
    data->setIsSendPushMessageFreeSpin(0);
    access->IsFreeSpin = true;
    wheel->InitFortuneWheel(1);
    spinToRest();
    EXPECT_TRUE(LocalNotifications::instance().pending().isEmpty());
    EXPECT_NE(data->LastSpinDate(), "0") << "the spin is still used";
}

// Sending doesn't replace what is pending on the channel; a caller that wants a single entry has
// to cancel first. Cancelling one channel leaves the other alone.
TEST_F(Notifications, ScheduledAndCancelledPerChannel)
{
    build(false);
    const auto free = EnumChannelId::FreeFortuneWheelReady;
    const auto daily = EnumChannelId::DailyChallengeBonusReady;
    LocalNotificationManager::SendSimpleNotification("Daily Challenge Bonus!", "Your challenge bonus is ready...", 30, daily);
    LocalNotificationManager::SendSimpleNotification("Free Fortune Wheel Spin!", "x", 60, free);
    LocalNotificationManager::SendSimpleNotification("Free Fortune Wheel Spin!", "y", 90, free);
    EXPECT_EQ(pendingOn(free).size(), 2) << "sending twice without cancelling keeps both";
    // The player data holds one identifier per channel, that of the latest send.
    EXPECT_EQ(data->PushID_FreeFortuneWheelReady(), pendingOn(free).last().identifier);
    EXPECT_EQ(data->PushID_DailyChallengeBonus(), pendingOn(daily).first().identifier);

    LocalNotificationManager::CancelNotification(daily);
    EXPECT_TRUE(pendingOn(daily).isEmpty());
    EXPECT_EQ(pendingOn(free).size(), 2);
    // Both entries go, although only the second one's identifier was stored, so cancelling works
    // by channel and not by that identifier.
    LocalNotificationManager::CancelNotification(free);
    EXPECT_TRUE(LocalNotifications::instance().pending().isEmpty());
    LocalNotificationManager::CancelNotification(free); // nothing left: no effect
}

TEST_F(Notifications, BothChannelsAreRegisteredAsHighImportance)
{
    build(false);
    for (auto [id, name] : {std::pair{"FreeFortuneWheelReady", "Fortune wheel free spin"},
                            std::pair{"DailyChallengeBonusReady", "Daily challenge bonus"}}) {
        const auto channel = LocalNotifications::instance().channel(id);
        // Stops here if the channel is missing, since the lines below read through the returned
        // value.
        ASSERT_TRUE(channel) << id;
        EXPECT_EQ(channel->name, name);
        EXPECT_EQ(channel->description, name);
        EXPECT_EQ(channel->importance, 4);
    }
}

// Signing out clears the stored identifier but leaves the schedule as it is. A notification can
// thus outlive its identifier, and it must still obey the switch when it falls due and still be
// reachable by a cancel.
TEST_F(Notifications, OnePendingAtSignOutDoesNotFireOnceSwitchedOff)
{
    build(false);
    QList<QString> delivered;
    // The receiver that bounds the connection's life. It is declared after the list and so
    // destroyed before it, which ends the connection to the singleton service before the list
    // captured by reference is gone.
    QObject context;
    QObject::connect(&LocalNotifications::instance(), &LocalNotifications::delivered, &context,
                     [&](const ScheduledNotification& n) { delivered << n.channelId; });
    LocalNotificationManager::SendSimpleNotification("Daily Challenge Bonus!", "Your challenge bonus is ready...", 10,
                                                     EnumChannelId::DailyChallengeBonusReady);
    data->ResetPrefs(); // sign-out forgets the daily bonus's identifier
    EXPECT_EQ(data->PushID_DailyChallengeBonus(), 0);
    // This switch is named after the free spin, but the daily challenge notification checked here
    // is held back by it as well.
    data->setIsSendPushMessageFreeSpin(0); // the player switches notifications off
    // The delay is in minutes, so 11 minutes puts the clock one minute past the 10 asked for. The
    // frames that follow let the service notice it.
    wallclock::setForTest(wallclock::now().addSecs(11 * 60));
    settle(1.5);
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(LocalNotifications::instance().pending().isEmpty()) << "dropped when it fell due";

    // Cancelling after sign-out still reaches the one pending.
    data->setIsSendPushMessageFreeSpin(1);
    LocalNotificationManager::SendSimpleNotification("Daily Challenge Bonus!", "b", 10, EnumChannelId::DailyChallengeBonusReady);
    // The stored identifier is cleared again, so the cancel below can find the pending entry only
    // through its channel.
    data->ResetPrefs();
    LocalNotificationManager::CancelNotification(EnumChannelId::DailyChallengeBonusReady);
    EXPECT_TRUE(LocalNotifications::instance().pending().isEmpty());
}

// A delay of -5 gives a fire time already in the past. It isn't refused or kept back: the title is
// delivered once, within a second and a half of stepping.
TEST_F(Notifications, ANegativeDelayFiresAtTheNextCheck)
{
    build(false);
    QList<QString> delivered;
    QObject context;
    QObject::connect(&LocalNotifications::instance(), &LocalNotifications::delivered, &context,
                     [&](const ScheduledNotification& n) { delivered << n.title; });
    LocalNotificationManager::SendSimpleNotification("Free Fortune Wheel Spin!", "t", -5, EnumChannelId::FreeFortuneWheelReady);
    settle(1.5);
    EXPECT_EQ(delivered, QList<QString>{"Free Fortune Wheel Spin!"});
}

// Works on the service directly, with its own file and without the scene fixture. Because the
// service is a singleton shared with the other tests, it is reset before and after.
TEST(NotificationSchedule, SurvivesARestartAndAnUnreadableFileStartsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notifications.json");
    LocalNotifications& service = LocalNotifications::instance();
    service.resetForTest();
    service.open(path);
    ScheduledNotification n;
    n.channelId = "FreeFortuneWheelReady";
    n.title = "Free Fortune Wheel Spin!";
    // A day ahead, so the entry can't fall due while the test runs.
    n.fireTime = QDateTime::currentDateTime().addDays(1);
    const int first = service.schedule(n);
    const int second = service.schedule(n);
    // Cancelling the first of two otherwise equal entries shows that removals reach the file too:
    // after the reload only the second identifier may remain.
    service.cancel(first);

    // Stands in for a restart. The reset drops what is held in memory but not the file, which
    // open() then reads back.
    service.resetForTest();
    service.open(path);
    ASSERT_EQ(service.pending().size(), 1);
    EXPECT_EQ(service.pending().first().identifier, second);
    EXPECT_EQ(service.pending().first().title, "Free Fortune Wheel Spin!");
    EXPECT_GT(service.schedule(n), second) << "identifiers are not reused";

    QFile broken(path);
    // WriteOnly truncates the file, so the broken text replaces the saved schedule and isn't added
    // after it.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    service.resetForTest();
    service.open(path);
    EXPECT_TRUE(service.pending().isEmpty());
    service.resetForTest();
}

// ---- Delivery over D-Bus --------------------------------------------------------------------------------

// A desktop notification server as the session's notification daemon would be, recording what it is asked.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QList<uint> closed;
    // Raised before it is returned, so the first notification gets 42. Afterwards it holds the
    // last identifier given out, which the tests compare with the closed one.
    uint next = 41;

public slots:
    // Qt derives the D-Bus signature from these parameter types, so their types and order must
    // match the Notify method of the desktop notification standard. Changing one would make the
    // client's call miss this slot.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(timeout);
        shown.append({app, icon, summary, body, actions, hints});
        return ++next;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {"body", "actions"}; }
};

// A private session bus for one test, started and stopped by the test.
class PrivateBus {
public:
    // Starts the daemon and waits for its address. A failure isn't raised here but put into `why`,
    // which the fixture reads to skip the test.
    PrivateBus()
    {
        daemon.setProgram("dbus-daemon");
        // --nofork keeps the daemon as this process's own child, so terminate() reaches it.
        // --print-address=1 writes the address to standard output, where it is read below, and the
        // socket goes into the temporary folder.
        daemon.setArguments({"--session", "--nofork", "--print-address=1", "--address=unix:tmpdir=" + dir.path()});
        daemon.start();
        if (!daemon.waitForStarted(10'000)) {
            why = "dbus-daemon could not be started: " + daemon.errorString();
            return;
        }
        // Waits for a whole line, since a read may bring only part of one. The loop also ends if
        // the daemon exits, and then the address comes out empty and its error output becomes the
        // reason.
        while (!daemon.canReadLine() && daemon.state() == QProcess::Running)
            daemon.waitForReadyRead(10'000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        if (address.isEmpty())
            why = "dbus-daemon printed no address: " + QString::fromUtf8(daemon.readAllStandardError());
    }
    ~PrivateBus()
    {
        // Qt keeps named connections until they are dropped by name. Without this, the next test's
        // connectToBus() with the same names would get the old connection to a stopped daemon.
        QDBusConnection::disconnectFromBus("orbitune-test-client");
        QDBusConnection::disconnectFromBus("orbitune-test-server");
        daemon.terminate();
        daemon.waitForFinished(10'000);
    }
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }

    // Declared before the process, so it is destroyed after it and the folder with the socket
    // outlives the daemon.
    QTemporaryDir dir;
    QProcess daemon;
    QString address;
    // Empty means the bus is up and `address` can be used.
    QString why;
};

// Puts the test server and the game's notification service on the same private bus over two
// separate connections, so calls pass through the daemon as they would on a desktop.
class NotificationDelivery : public RewardsScene {
protected:
    void SetUp() override
    {
        RewardsScene::SetUp();
        bus = std::make_unique<PrivateBus>();
        // Skipping in SetUp() keeps the test body from running, but TearDown() still follows.
        if (!bus->why.isEmpty())
            GTEST_SKIP() << "No private session bus, D-Bus delivery not tested: " << bus->why.toStdString();
        QDBusConnection serverBus = bus->connect("orbitune-test-server");
        ASSERT_TRUE(serverBus.isConnected()) << serverBus.lastError().message().toStdString();
        // The object is exported before the service name is claimed, so a caller that finds the
        // name also finds the object behind it.
        ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));
        QDBusConnection client = bus->connect("orbitune-test-client");
        ASSERT_TRUE(client.isConnected());
        LocalNotifications::instance().setConnection(client);
    }
    void TearDown() override
    {
        // The scene is taken down while the bus is still alive; only then are the connections
        // dropped and the daemon stopped.
        RewardsScene::TearDown();
        bus.reset();
    }
    // Steps the loop until `done` holds; the bus answers between frames, from another process, so the safety
    // net is real time.
    bool stepUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 30'000)
            GameLoop::instance().step();
        // Asked once more, so a condition met in the last frame counts as success and only a real
        // timeout returns false.
        return done();
    }

    std::unique_ptr<PrivateBus> bus;
    TestNotificationServer server;
};

// Follows one notification from schedule to desktop and back: held until due, sent with its text
// and hints, then closed by a cancel with the identifier the server gave it.
TEST_F(NotificationDelivery, ADueNotificationIsShownOnTheDesktopAndClosedWhenCancelled)
{
    build(false);
    GameLoop::instance().notifyFocus(false); // in the background the notification stays in the tray
    // The title and the body both hold characters that are special in markup, which shows that the
    // title is passed on as it is while the body is escaped.
    LocalNotificationManager::SendSimpleNotification("Free <b>Spin</b>!", "Ready & waiting", 1,
                                                     EnumChannelId::FreeFortuneWheelReady);
    settle(1.5);
    EXPECT_TRUE(server.shown.isEmpty()) << "not due yet";
    // One second past the one-minute delay.
    wallclock::setForTest(wallclock::now().addSecs(61));
    ASSERT_TRUE(stepUntil([&] { return !server.shown.isEmpty(); }));
    const TestNotificationServer::Shown& s = server.shown.first();
    EXPECT_EQ(s.app, "Orbitune");
    EXPECT_EQ(s.summary, "Free <b>Spin</b>!");
    EXPECT_EQ(s.body, "Ready &amp; waiting") << "the body is plain text, escaped once";
    EXPECT_EQ(s.icon, "notify_icon_small");
    // In the desktop notification standard 2 is the critical level, the highest of the three.
    EXPECT_EQ(s.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(s.hints.value("x-orbitune-intent").toString(), "FreeFortuneWheelReady");

    // Let the server's id come back, then cancel: the shown one is closed.
    settle(0.5);
    LocalNotificationManager::CancelNotification(EnumChannelId::FreeFortuneWheelReady);
    ASSERT_TRUE(stepUntil([&] { return !server.closed.isEmpty(); }));
    EXPECT_EQ(server.closed.first(), server.next);
    // The game loop is a singleton, so the focus is given back for the tests that run after this
    // one.
    GameLoop::instance().notifyFocus(true);
}

TEST_F(NotificationDelivery, ReceivedWhileTheGameIsInFrontItLeavesTheTray)
{
    build(false);
    LocalNotificationManager::SendSimpleNotification("Free Fortune Wheel Spin!", "t", 0, EnumChannelId::FreeFortuneWheelReady);
    ASSERT_TRUE(stepUntil([&] { return !server.shown.isEmpty(); }));
    // No cancel is sent here. The close comes from the service itself, because the game has the
    // focus.
    ASSERT_TRUE(stepUntil([&] { return !server.closed.isEmpty(); }));
    EXPECT_EQ(server.closed.first(), server.next);
}

} // namespace

#include "test_notifications.moc"
