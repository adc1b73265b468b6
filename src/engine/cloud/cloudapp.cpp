#include "engine/cloud/cloudapp.h"

#include "engine/cloud/cloudauth.h"
#include "engine/base/crashcapture.h"
#include "engine/base/files.h"
#include "engine/net/http.h"
#include "engine/cloud/internal/cloud_session.h"
#include "engine/cloud/internal/message_stream.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThreadPool>
#include <QUrlQuery>

namespace orb {

namespace {
bool g_created = false;
CloudAppOptions g_options;

// Trailing slashes are cut because path brings its own: a service path "/api/" and
// "/v1/crash/reports" give "/api/v1/crash/reports".
QUrl reportUrl(const QString& path)
{
    QUrl url = g_options.serviceUrl;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

// A report (JSON text), authenticated when a player is signed in; a guest's goes by the installation's id
// it carries. True once the service has accepted it.
Task<bool> postReport(QString path, QByteArray report)
{
    if (!g_created)
        co_return false;
    const QString token = co_await AuthClient::instance().tokenForRequest();
    HttpHeaders headers;
    if (!token.isEmpty())
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    const HttpResponse r = co_await HttpClient::instance().post(
        reportUrl(path), report, "application/json", headers);
    if (!r.isOk())
        log::warning(QStringLiteral("A report to %1 was not accepted (%2)").arg(path).arg(r.networkError ? r.errorText : QString::number(r.status)));
    co_return r.isOk();
}

// The text is twice as long as bytes: 16 bytes give 32 hexadecimal digits.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// A value kept in the data folder between runs, made once.
QString storedId(const QString& fileName, int bytes)
{
    const QString path = Paths::dataDir() + u'/' + fileName;
    // A file that is empty or holds only whitespace counts as missing and gets a new id.
    if (const auto existing = Files::readAll(path); existing && !existing->trimmed().isEmpty())
        return QString::fromLatin1(existing->trimmed());
    const QString id = randomHex(bytes);
    internal::writePrivateFile(path, id.toLatin1());
    return id;
}

// The installation's id: who a guest's analytics and crash reports come from.
QString installationId()
{
    return storedId(QStringLiteral("cloud-instance-id"), 16);
}

QJsonValue parameterValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return QJsonValue(v.toLongLong());
}

// The JSON text of one value (QJsonDocument writes only whole objects and arrays).
QByteArray valueText(const QJsonValue& v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// An object whose members keep the order given: a QJsonObject would sort them, and an event's parameters
// travel in the order the event defines. Values are JSON texts.
using OrderedMembers = QList<QPair<QString, QByteArray>>;
QByteArray orderedObject(const OrderedMembers& members)
{
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        if (out.size() > 1)
            out += ',';
        out += valueText(key) + ':' + value;
    }
    return out + '}';
}
} // namespace

QString dependencyStatusName(DependencyStatus status)
{
    switch (status) {
    case DependencyStatus::Available: return QStringLiteral("Available");
    case DependencyStatus::UnavailableDisabled: return QStringLiteral("UnavailableDisabled");
    case DependencyStatus::UnavailableInvalid: return QStringLiteral("UnavailableInvalid");
    case DependencyStatus::UnavailableOther: return QStringLiteral("UnavailableOther");
    }
    return {};
}

Task<DependencyStatus> CloudApp::checkDependencies(const CloudAppOptions& options)
{
    TaskSource<DependencyStatus> source;
    QThreadPool::globalInstance()->start([source, options] {
        DependencyStatus status = DependencyStatus::Available;
        const QString scheme = options.serviceUrl.scheme();
        if (options.serviceUrl.isEmpty())
            status = DependencyStatus::UnavailableDisabled;
        else if (!options.serviceUrl.isValid() || (scheme != u"http" && scheme != u"https") || options.serviceUrl.host().isEmpty())
            status = DependencyStatus::UnavailableInvalid;
        source.complete(status);
    });
    return [](Task<DependencyStatus> t, CloudAppOptions o) -> Task<DependencyStatus> {
        const DependencyStatus s = co_await t;
        if (s == DependencyStatus::Available) {
            g_options = o;
            g_created = true;
            CrashReportClient::instance().sendStoredReports();
        }
        co_return s;
    }(source.task(), options);
}

bool CloudApp::isCreated()
{
    return g_created;
}

QString CloudApp::name()
{
    return QString::fromLatin1(kDefaultName);
}

CloudAppOptions CloudApp::options()
{
    return g_options;
}

void CloudApp::release()
{
    MessagingClient::instance().stop();
    g_created = false;
    g_options = {};
}

// --- analytics ---

AnalyticsClient& AnalyticsClient::instance()
{
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::setCollectionEnabled(bool enabled)
{
    m_enabled = enabled;
}

void AnalyticsClient::setSessionTimeout(int seconds)
{
    m_sessionTimeout = seconds;
}

void AnalyticsClient::send(const QString& member, const QByteArray& value)
{
    if (!m_enabled || !CloudApp::isCreated())
        return;
    OrderedMembers report{{QStringLiteral("appInstanceId"), valueText(installationId())}};
    if (!m_userId.isEmpty())
        report.append({QStringLiteral("userId"), valueText(m_userId)});
    report.append({QStringLiteral("timestampMs"), valueText(QDateTime::currentMSecsSinceEpoch())});
    report.append({member, value});
    ++m_sent;
    postReport(QStringLiteral("/v1/analytics/events"), orderedObject(report));
}

void AnalyticsClient::logEvent(const QString& name, const QList<AnalyticsParameter>& parameters)
{
    OrderedMembers params;
    for (const auto& [key, value] : parameters)
        params.append({key, valueText(parameterValue(value))});
    const QByteArray event = orderedObject({{QStringLiteral("name"), valueText(name)}, {QStringLiteral("params"), orderedObject(params)}});
    send(QStringLiteral("events"), '[' + event + ']');
}

void AnalyticsClient::setUserProperty(const QString& name, const QString& value)
{
    send(QStringLiteral("userProperties"), orderedObject({{name, valueText(value)}}));
}

void AnalyticsClient::setUserId(const QString& id)
{
    m_userId = id;
}

void AnalyticsClient::setCurrentScreen(const QString& screenName, const QString& screenClass)
{
    logEvent(QStringLiteral("screen_view"), {{QStringLiteral("screen_name"), screenName}, {QStringLiteral("screen_class"), screenClass}});
}

// The hash gives 16 bytes, hence 32 digits, whatever the length of the machine id. Where the
// system has no such id, a random one kept in the data folder stands in, so the result is the same
// on the next run.
QString AnalyticsClient::deviceUniqueId()
{
    QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = storedId(QStringLiteral("cloud-device-id"), 16).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(machine, QCryptographicHash::Md5).toHex());
}

// --- crash reports ---

CrashReportClient& CrashReportClient::instance()
{
    static CrashReportClient client;
    return client;
}

void CrashReportClient::logException(const QString& type, const QString& message, const QStringList& stack)
{
    send(false, type, message, stack, QDateTime::currentMSecsSinceEpoch());
}

Task<bool> CrashReportClient::send(bool fatal, const QString& type, const QString& message, const QStringList& stack,
                                   qint64 timeMs)
{
    const QJsonObject report{{QStringLiteral("fatal"), fatal},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("message"), message},
                             {QStringLiteral("stack"), QJsonArray::fromStringList(stack)},
                             {QStringLiteral("customKeys"), QJsonObject::fromVariantMap(m_keys)},
                             {QStringLiteral("userId"), m_userId},
                             {QStringLiteral("appInstanceId"), installationId()},
                             {QStringLiteral("timestampMs"), timeMs}};
    return postReport(QStringLiteral("/v1/crash/reports"), QJsonDocument(report).toJson(QJsonDocument::Compact));
}

void CrashReportClient::sendStoredReports()
{
    // Naming the frames may run addr2line: off the main thread.
    TaskSource<QList<crash::Report>> source;
    QThreadPool::globalInstance()->start([source, folder = Paths::dataDir()] { source.complete(crash::pending(folder)); });
    [](Task<QList<crash::Report>> found, CrashReportClient* self) -> Task<void> {
        const QList<crash::Report> reports = co_await found;
        for (const crash::Report& r : reports) {
            // Deleted only once accepted: a report the service did not take is sent again next start.
            if (co_await self->send(true, r.signalName, r.message, r.stack, r.timeMs)) {
                Files::remove(r.file);
                log::info(QStringLiteral("The crash report of an earlier run was sent"));
            }
        }
    }(source.task(), this);
}

void CrashReportClient::setCustomKey(const QString& key, const QString& value)
{
    m_keys.insert(key, value);
}

void CrashReportClient::setUserId(const QString& id)
{
    m_userId = id;
}

// --- messaging ---

MessagingClient& MessagingClient::instance()
{
    static MessagingClient client;
    return client;
}

MessagingClient::MessagingClient() = default;
MessagingClient::~MessagingClient() = default;

void MessagingClient::start()
{
    if (m_started)
        return;
    m_started = true;
    m_stream = std::make_unique<internal::MessageStream>();
    QObject::connect(m_stream.get(), &internal::MessageStream::message, this, [this](const QByteArray& json) {
        if (const auto message = parseMessage(json))
            deliver(*message);
        else
            log::warning(QStringLiteral("A push message that could not be read was dropped"));
    });
    QObject::connect(m_stream.get(), &internal::MessageStream::ready, this,
                     [] { log::info(QStringLiteral("Listening for push messages")); });
    // The service no longer knows this device for the player (replaced, or another player's): a new one.
    // Once in a while only: a service that keeps refusing must not be asked in a tight loop.
    QObject::connect(m_stream.get(), &internal::MessageStream::deviceRefused, this, [this] {
        if (m_lastRefusal.isValid() && m_lastRefusal.elapsed() < 60000) {
            log::warning(QStringLiteral("The service keeps refusing this device's push messages; not listening until the next sign-in"));
            return;
        }
        m_lastRefusal.start();
        registerDevice(false);
    });
    // The held connection must go before the network does.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, &MessagingClient::stop, Qt::UniqueConnection);
    // The registration belongs to a player: it is made now and again whenever a player signs in; signing
    // out closes the stream.
    m_signIns = QObject::connect(&AuthClient::instance(), &AuthClient::stateChanged, this, [this] {
        if (!AuthClient::instance().currentUser())
            m_stream->close();
        else if (m_registerOnInit)
            registerToken();
    });
    if (m_registerOnInit)
        registerToken();
}

void MessagingClient::stop()
{
    QObject::disconnect(m_signIns);
    m_stream.reset();
    m_started = false;
}

bool MessagingClient::isListening() const
{
    return m_stream && m_stream->isOpen();
}

void MessagingClient::setTokenRegistrationOnInitEnabled(bool enabled)
{
    const bool was = m_registerOnInit;
    m_registerOnInit = enabled;
    // Only a change from off to on after start registers here; before start the flag is merely
    // kept, and start acts on it.
    if (enabled && !was && m_started)
        registerToken();
}

void MessagingClient::registerToken()
{
    if (AuthClient::instance().currentUser())
        registerDevice(true);
}

Task<void> MessagingClient::registerDevice(bool reuseToken)
{
    if (!g_created)
        co_return;
    const QString path = Paths::dataDir() + QStringLiteral("/cloud-messaging-token");
    QString previous;
    if (const auto stored = Files::readAll(path); stored && reuseToken)
        previous = QString::fromLatin1(stored->trimmed());
    const QString idToken = co_await AuthClient::instance().tokenForRequest();
    if (idToken.isEmpty())
        co_return;
    QJsonObject body{{QStringLiteral("platform"), QSysInfo::productType()}};
    if (!previous.isEmpty())
        body.insert(QStringLiteral("token"), previous);
    const HttpHeaders headers{qMakePair(QByteArray("Authorization"), "Bearer " + idToken.toUtf8())};
    const HttpResponse r = co_await HttpClient::instance().post(reportUrl(QStringLiteral("/v1/messaging/tokens")),
                                                                QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                                "application/json", headers);
    const QString token = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("token")).toString();
    if (!r.isOk() || token.isEmpty()) {
        log::warning(QStringLiteral("The device could not be registered for push messages (%1)")
                         .arg(r.networkError ? r.errorText : QString::number(r.status)));
        co_return;
    }
    if (token != previous)
        internal::writePrivateFile(path, token.toLatin1());
    emit tokenReceived(token);
    // Signed out, or stopped, while the registration was on its way: nothing to listen for.
    if (!m_stream || !AuthClient::instance().currentUser())
        co_return;
    QUrl url = reportUrl(QStringLiteral("/v1/messaging/stream"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    m_stream->open(url);
}

std::optional<CloudMessage> MessagingClient::parseMessage(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    CloudMessage m;
    m.title = o.value(QStringLiteral("title")).toString();
    m.body = o.value(QStringLiteral("body")).toString();
    m.from = o.value(QStringLiteral("from")).toString();
    m.link = QUrl(o.value(QStringLiteral("link")).toString());
    const QJsonObject data = o.value(QStringLiteral("data")).toObject();
    for (auto it = data.begin(); it != data.end(); ++it)
        m.data.append({it.key(), it.value().toString()});
    return m;
}

Task<bool> MessagingClient::requestPermission()
{
    // A desktop shows notifications without asking.
    return taskFromResult(true);
}

void MessagingClient::deliver(const CloudMessage& message)
{
    emit messageReceived(message);
}

} // namespace orb
