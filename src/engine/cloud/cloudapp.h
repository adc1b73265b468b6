#pragma once
// The hosted services' app and their reporting clients: the check that the client configuration is usable,
// the default app (name and project), analytics (events, player properties, screens), crash reports
// (non-fatal exceptions and the reports a crash left) and cloud messaging (the device's registration
// token, permission, the message stream).
// Reports are authenticated JSON POSTs to the service; none of them is awaited by the game.
#include "engine/time/task.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace orb {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableOther };
QString dependencyStatusName(DependencyStatus status);

struct CloudAppOptions {
    QUrl serviceUrl;     // where the hosted services answer
    QString projectId;
    QString apiKey;
};

class CloudApp {
public:
    static constexpr const char* kDefaultName = "[DEFAULT]";
    // Checks the configuration off the main thread; the answer continues on the main thread.
    static Task<DependencyStatus> checkDependencies(const CloudAppOptions& options);
    static bool isCreated();
    static QString name();
    static CloudAppOptions options();
    static void release();
};

// One analytics parameter: a text or a 64-bit integer.
using AnalyticsParameter = QPair<QString, QVariant>;

class AnalyticsClient {
public:
    static AnalyticsClient& instance();
    void setCollectionEnabled(bool enabled);
    bool isCollectionEnabled() const { return m_enabled; }
    void setSessionTimeout(int seconds);
    int sessionTimeout() const { return m_sessionTimeout; }
    void logEvent(const QString& name, const QList<AnalyticsParameter>& parameters = {});
    void setUserProperty(const QString& name, const QString& value);
    void setUserId(const QString& id);
    void setCurrentScreen(const QString& screenName, const QString& screenClass);
    // The device's unique id as 32 lower-case hexadecimal characters.
    static QString deviceUniqueId();
    int sentCount() const { return m_sent; }   // reports handed to the network (tests)

private:
    AnalyticsClient() = default;
    // One report with the installation's id, the user id and the time, and the one member given (JSON text).
    void send(const QString& member, const QByteArray& value);
    bool m_enabled = true;
    int m_sessionTimeout = 1800;
    int m_sent = 0;
    QString m_userId;
};

class CrashReportClient {
public:
    static CrashReportClient& instance();
    void logException(const QString& type, const QString& message, const QStringList& stack = {});
    void setCustomKey(const QString& key, const QString& value);
    void setUserId(const QString& id);
    // Sends the reports fatal crashes left in the data folder (engine/base/crashcapture.h), each deleted
    // once the service accepted it. Runs when the app is created.
    void sendStoredReports();

private:
    CrashReportClient() = default;
    Task<bool> send(bool fatal, const QString& type, const QString& message, const QStringList& stack, qint64 timeMs);
    QVariantMap m_keys;
    QString m_userId;
};

struct CloudMessage {
    QString title, body;   // the notification part; both empty when there is none
    QString from;
    QUrl link;
    QList<QPair<QString, QString>> data;
};

namespace internal {
class MessageStream;
}

// Push messages reach a signed-in player's running game: the device registers with the service, which
// issues its token, and a message stream stays open with that token for as long as the game runs.
class MessagingClient : public QObject {
    Q_OBJECT
public:
    static MessagingClient& instance();
    ~MessagingClient() override;
    // Starts delivering: the registration token follows (tokenReceived) when token registration is on.
    void start();
    // Stops delivering and closes the stream (the services are released, the app quits).
    void stop();
    bool isTokenRegistrationOnInitEnabled() const { return m_registerOnInit; }
    void setTokenRegistrationOnInitEnabled(bool enabled);
    Task<bool> requestPermission();   // true when granted
    void deliver(const CloudMessage& message);   // a message arrived
    bool isListening() const;                    // the message stream is open
    // A message as the stream carries it: {"title", "body", "from", "link", "data": {key: text}}.
    static std::optional<CloudMessage> parseMessage(const QByteArray& json);

signals:
    void messageReceived(const orb::CloudMessage& message);
    void tokenReceived(const QString& token);

private:
    MessagingClient();
    void registerToken();
    Task<void> registerDevice(bool reuseToken);
    bool m_registerOnInit = true;
    bool m_started = false;
    QMetaObject::Connection m_signIns;
    QElapsedTimer m_lastRefusal;   // when the service last refused the device's stream
    std::unique_ptr<internal::MessageStream> m_stream;
};

} // namespace orb
