/*
 * Checks the configuration of the hosted services and sends them reports. A successful
 * CloudApp::checkDependencies fills the shared g_options and sets g_created, and release clears
 * both. The analytics, crash and messaging clients each build a JSON object and pass it to
 * postReport, which drops it while g_created is false, asks AuthClient for a token and posts.
 * Callers discard the returned task, so a refused report shows only in the log.
 */
#include "engine/cloud/cloudapp.h"

#include "engine/cloud/cloudauth.h"
#include "engine/base/files.h"
#include "engine/net/http.h"
#include "engine/cloud/internal/cloud_session.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThreadPool>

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

// A fire-and-forget authenticated report. Only analytics takes a guest's report (by its app instance).
Task<void> postReport(QString path, QJsonObject report, bool guestAllowed)
{
    if (!g_created)
        co_return;
    // This may first renew the token over the network. An empty token means that nobody is signed
    // in or that the renewal failed, so a signed-in player can also be treated as a guest here.
    // path and report are held by value because the caller does not wait.
    const QString token = co_await AuthClient::instance().tokenForRequest();
    if (token.isEmpty() && !guestAllowed) {
        log::info(QStringLiteral("Not signed in: nothing is sent to %1").arg(path));
        co_return;
    }
    HttpHeaders headers;
    if (!token.isEmpty())
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    const HttpResponse r = co_await HttpClient::instance().post(
        reportUrl(path), QJsonDocument(report).toJson(QJsonDocument::Compact), "application/json", headers);
    if (!r.isOk())
        log::warning(QStringLiteral("A report to %1 was not accepted (%2)").arg(path).arg(r.networkError ? r.errorText : QString::number(r.status)));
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

// Whatever is not a string is read as a 64-bit integer, so a fraction is not kept and a value that
// cannot be converted becomes 0.
QJsonValue parameterValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return QJsonValue(v.toLongLong());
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

// The pool thread only computes a status from its own copy of the options. The globals are written
// by the coroutine that awaits that status, not by the worker. After a failed check the options of
// an earlier successful one stay in force.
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
    // The lambda captures nothing and gets the task and options as parameters: the lambda object
    // is gone once this statement ends, while parameters live on in the coroutine's frame.
    return [](Task<DependencyStatus> t, CloudAppOptions o) -> Task<DependencyStatus> {
        const DependencyStatus s = co_await t;
        if (s == DependencyStatus::Available) {
            g_options = o;
            g_created = true;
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

void AnalyticsClient::send(const QJsonObject& report)
{
    // Leaving here also skips the count, so m_sent covers only reports handed to postReport,
    // whether or not the service accepts them.
    if (!m_enabled || !CloudApp::isCreated())
        return;
    QJsonObject r = report;
    r.insert(QStringLiteral("appInstanceId"), storedId(QStringLiteral("cloud-instance-id"), 16));
    if (!m_userId.isEmpty())
        r.insert(QStringLiteral("userId"), m_userId);
    // Stamped before postReport waits for a token, so a slow renewal does not shift the time of
    // the event.
    r.insert(QStringLiteral("timestampMs"), QDateTime::currentMSecsSinceEpoch());
    ++m_sent;
    postReport(QStringLiteral("/v1/analytics/events"), r, true);
}

void AnalyticsClient::logEvent(const QString& name, const QList<AnalyticsParameter>& parameters)
{
    QJsonObject params;
    // When a key appears twice, the later value wins.
    for (const auto& [key, value] : parameters)
        params.insert(key, parameterValue(value));
    send({{QStringLiteral("events"), QJsonArray{QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("params"), params}}}}});
}

void AnalyticsClient::setUserProperty(const QString& name, const QString& value)
{
    send({{QStringLiteral("userProperties"), QJsonObject{{name, value}}}});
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
    // The custom keys are copied as they are now and stay set for later reports. The final false
    // below means that a guest's exception is not sent.
    QJsonObject keys = QJsonObject::fromVariantMap(m_keys);
    postReport(QStringLiteral("/v1/crash/reports"),
               {{QStringLiteral("fatal"), false},
                {QStringLiteral("type"), type},
                {QStringLiteral("message"), message},
                {QStringLiteral("stack"), QJsonArray::fromStringList(stack)},
                {QStringLiteral("customKeys"), keys},
                {QStringLiteral("userId"), m_userId},
                {QStringLiteral("timestampMs"), QDateTime::currentMSecsSinceEpoch()}},
               false);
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

void MessagingClient::start()
{
    // A second connection would register the token twice at each sign-in, so only the first call
    // gets through.
    if (m_started)
        return;
    m_started = true;
    // The registration belongs to a player: it is sent now and again whenever a player signs in.
    QObject::connect(&AuthClient::instance(), &AuthClient::stateChanged, this, [this] {
        if (m_registerOnInit && AuthClient::instance().currentUser())
            registerToken();
    });
    if (m_registerOnInit)
        registerToken();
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

// The token is 64 random hexadecimal digits, made once and kept in the data folder. It is posted
// only for a signed-in player, but tokenReceived is emitted for a guest too.
void MessagingClient::registerToken()
{
    const QString token = storedId(QStringLiteral("cloud-messaging-token"), 32);
    if (AuthClient::instance().currentUser())
        postReport(QStringLiteral("/v1/messaging/tokens"),
                   {{QStringLiteral("token"), token}, {QStringLiteral("platform"), QSysInfo::productType()}}, false);
    // Queued, so a listener that connects right after start() returns still gets the token.
    QMetaObject::invokeMethod(this, [this, token] { emit tokenReceived(token); }, Qt::QueuedConnection);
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
