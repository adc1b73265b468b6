/*
 * Sends HTTP requests through one lazily created QNetworkAccessManager on the main thread and
 * turns each reply into an HttpResponse. The four one-shot calls funnel into request(), which
 * completes a task when the reply finishes, while openStream() passes body pieces to callbacks as
 * they arrive. Both paths read status and errors through responseOf() and report through
 * logOutcome(). The in-flight count covers request() alone.
 */
#include "engine/net/http.h"

#include "engine/device/images.h"
#include "engine/base/log.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <memory>
#include <utility>

namespace orb {
namespace {

QNetworkRequest makeRequest(const QUrl& url, const HttpHeaders& headers, int timeoutMs)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A value of 0 switches the time-out off, which openStream() relies on.
    request.setTransferTimeout(timeoutMs);
    return request;
}

HttpResponse responseOf(QNetworkReply* reply)
{
    HttpResponse r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    r.status = status.isValid() ? status.toInt() : 0;
    r.headers = reply->rawHeaderPairs();
    if (reply->error() != QNetworkReply::NoError) {
        // The only requests cancelled here are those that ran out of time.
        r.errorText = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("Request timed out")
                                                                              : reply->errorString();
        // Qt also reports HTTP error statuses as reply errors. A 404 therefore gets an errorText
        // but keeps networkError false, while a refused connection has status 0 and sets it.
        r.networkError = r.status == 0;
    }
    return r;
}

QString describe(const QByteArray& verb, const QUrl& url)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + url.toString(QUrl::RemovePassword);
}

void logOutcome(const QByteArray& verb, const QUrl& url, const HttpResponse& r)
{
    if (r.networkError)
        log::warning(QStringLiteral("HTTP %1 failed: %2").arg(describe(verb, url), r.errorText));
    else if (!r.isOk())
        log::info(QStringLiteral("HTTP %1 answered %2").arg(describe(verb, url)).arg(r.status));
}

// Owns a streaming reply; deleting it closes the stream quietly.
class StreamHandle : public QObject {
public:
    explicit StreamHandle(QNetworkReply* reply) : m_reply(reply) { reply->setParent(this); }
    ~StreamHandle() override
    {
        // Must come before abort(), which emits finished at once and would otherwise run onEnd.
        // The reply is a child of this object, so it still exists here and is deleted afterwards.
        m_reply->disconnect();
        m_reply->abort();
    }

private:
    QNetworkReply* m_reply;
};

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient& HttpClient::instance()
{
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() = default;

QNetworkAccessManager& HttpClient::manager()
{
    Q_ASSERT_X(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
               "HttpClient", "used off the main thread");
    // The QPointer turns null when the application object takes the manager down with it, so a
    // later application object gets a fresh one.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *m_manager;
}

void HttpClient::setTimeout(int ms) { m_timeoutMs = ms; }

Task<HttpResponse> HttpClient::get(const QUrl& url, const HttpHeaders& headers)
{
    return request("GET", url, {}, headers, false);
}

Task<HttpResponse> HttpClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                                    const HttpHeaders& headers)
{
    HttpHeaders all = headers;
    // Appended last, so contentType replaces a Content-Type the caller put in headers: setting a
    // raw header again overwrites it.
    all.append({"Content-Type", contentType});
    return request("POST", url, body, all, false);
}

Task<HttpResponse> HttpClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                    const HttpHeaders& headers)
{
    return request(verb, url, body, headers, false);
}

Task<HttpResponse> HttpClient::getImage(const QUrl& url, const HttpHeaders& headers)
{
    return request("GET", url, {}, headers, true);
}

namespace {
// A plain int is enough because requests start and finish on the main thread.
int s_inFlight = 0;
} // namespace

int HttpClient::inFlight() { return s_inFlight; }

Task<HttpResponse> HttpClient::request(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                       const HttpHeaders& headers, bool decode)
{
    TaskSource<HttpResponse> source;
    const QNetworkRequest request = makeRequest(url, headers, m_timeoutMs);
    QNetworkReply* reply = verb == "GET" && body.isEmpty() ? manager().get(request)
                                                           : manager().sendCustomRequest(request, verb, body);
    // Counted off once, at the answer or when the reply goes without one (its manager destroyed).
    ++s_inFlight;
    // Shared by both connections below. When a reply finishes, the flag flips and the count drops;
    // the destroyed signal after deleteLater() then finds false and changes nothing.
    auto counted = std::make_shared<bool>(true);
    const auto answered = [counted] {
        if (std::exchange(*counted, false))
            --s_inFlight;
    };
    QObject::connect(reply, &QObject::destroyed, answered);
    QObject::connect(reply, &QNetworkReply::finished, reply, [source, reply, verb, url, decode, answered] {
        // Counted off before source.complete(), so code resumed by the answer no longer sees this
        // request in inFlight().
        answered();
        HttpResponse r = responseOf(reply);
        // Read for error statuses too, so a server's explanation reaches the caller.
        r.body = reply->readAll();
        if (decode && !r.body.isEmpty())
            r.image = decodeImage(r.body);
        reply->deleteLater();
        logOutcome(verb, url, r);
        source.complete(std::move(r));
    });
    return source.task();
}

QObject* HttpClient::openStream(const QUrl& url, const HttpHeaders& headers, std::function<void(QByteArray)> onData,
                                std::function<void(HttpResponse)> onEnd)
{
    QNetworkReply* reply = manager().get(makeRequest(url, headers, 0));
    auto* handle = new StreamHandle(reply);
    QObject::connect(reply, &QNetworkReply::readyRead, handle, [reply, onData] { onData(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, handle, [reply, handle, url, onData, onEnd] {
        // Hands over what is still buffered, so onData has had the whole body before onEnd runs.
        if (reply->bytesAvailable() > 0)
            onData(reply->readAll());
        const HttpResponse r = responseOf(reply);
        logOutcome("GET", url, r);
        // Only scheduled here: the handle still exists while onEnd runs and goes once control is
        // back in the event loop.
        handle->deleteLater();
        onEnd(r);
    });
    return handle;
}

} // namespace orb
