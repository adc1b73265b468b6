#include "engine/net/browserauth.h"

#include "engine/device/device.h"
#include "engine/net/http.h"
#include "engine/base/log.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace orb {

namespace {
constexpr int kMaxRequestBytes = 16 * 1024;
const QString kCallbackPath = QStringLiteral("/callback");

// The URL-safe alphabet without padding needs no escaping in a query. Three bytes become four
// characters.
QString urlSafe(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// What the browser's page says once the outcome is known.
const QByteArray kSignedIn = "You are signed in. You can close this page and return to Orbitune.";
const QByteArray kDone = "Done. You can close this page and return to Orbitune.";
const QByteArray kCanceled = "Nothing was changed. You can close this page and return to Orbitune.";
const QByteArray kFailed = "That did not work. Return to Orbitune to try again.";

// Waits on the loopback address for the browser's redirect that carries our state; completes with its query
// (the page stays open until respond() tells the outcome), or canceled on time-out. Redirects with another
// state were not started by this sign-in: they are answered 400 and the wait goes on.
class RedirectListener : public QObject {
public:
    struct Answer {
        bool timedOut = false;
        QUrlQuery query;
        QPointer<QTcpSocket> page;
    };

    explicit RedirectListener(QString state) : state_(std::move(state)) {}
    bool listen()
    {
        connect(&server_, &QTcpServer::newConnection, this, &RedirectListener::accept);
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }
    Task<Answer> answer(int timeoutSeconds)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { finish({true, {}}); });
        timer_.start(timeoutSeconds * 1000);
        return source_.task();
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (buffer.size() > kMaxRequestBytes) {
            reply(socket, 413, "Too large");
            return;
        }
        const int end = buffer.indexOf("\r\n");
        if (end < 0 || !buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> parts = buffer.left(end).split(' ');
        buffers_.remove(socket);
        const QUrl target(QString::fromLatin1(parts.value(1)));
        if (parts.value(0) != "GET" || target.path() != kCallbackPath) {
            reply(socket, 404, "Not found");
            return;
        }
        const QUrlQuery query(target);
        if (done_ || query.queryItemValue(QStringLiteral("state")) != state_) {
            reply(socket, 400, "This answer does not belong to a sign-in of Orbitune.");
            return;
        }
        finish({false, query, socket});
    }

public:
    static void reply(QTcpSocket* socket, int status, const QByteArray& text)
    {
        if (!socket)
            return;
        // The socket outlives the listener until the answer is out and the browser has gone.
        socket->setParent(nullptr);
        const QByteArray body = "<!doctype html><html><body><p>" + text + "</p></body></html>";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request") +
                      "\r\nContent-Type: text/html; charset=utf-8\r\n"
                      "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

private:
    void finish(Answer a)
    {
        if (done_)
            return;
        done_ = true;
        timer_.stop();
        server_.close();
        source_.complete(std::move(a));
    }

    QString state_;
    QTcpServer server_;
    QTimer timer_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    TaskSource<Answer> source_;
    bool done_ = false;
};
} // namespace

QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    // The bound is exclusive, giving each byte a value from 0 to 255.
    for (char& c : raw)
        c = char(rng->bounded(256));
    return urlSafe(raw);
}

QString sha256UrlSafe(const QString& text)
{
    return urlSafe(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256));
}

Task<BrowserAuthResult> authorizeInBrowser(BrowserAuthRequest request)
{
    BrowserAuthResult result;
    const QString state = randomUrlSafe(24);
    // The answer resumes this flow from inside the listener's own handler: it goes once that has returned.
    struct Later {
        void operator()(QObject* o) const { o->deleteLater(); }
    };
    std::unique_ptr<RedirectListener, Later> listener(new RedirectListener(state));
    if (!listener->listen()) {
        result.error = QStringLiteral("no loopback port for the answer");
        co_return result;
    }
    const QString redirect = QStringLiteral("http://127.0.0.1:%1").arg(listener->port()) + kCallbackPath;
    const QString verifier = randomUrlSafe(48);
    QUrl page = request.authorizeUrl;
    QUrlQuery q(page);
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("client_id"), request.clientId);
    q.addQueryItem(QStringLiteral("redirect_uri"), redirect);
    if (!request.scope.isEmpty())
        q.addQueryItem(QStringLiteral("scope"), request.scope);
    q.addQueryItem(QStringLiteral("state"), state);
    q.addQueryItem(QStringLiteral("code_challenge"), sha256UrlSafe(verifier));
    q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    for (const auto& [name, value] : request.extraParams)
        q.addQueryItem(name, value);
    page.setQuery(q);
    Task<RedirectListener::Answer> waiting = listener->answer(request.timeoutSeconds);
    log::info(QStringLiteral("Opening the sign-in page of ") + request.authorizeUrl.host());
    if (!Device::instance().openUrl(page)) {
        if (!request.onNoBrowser) {
            result.error = QStringLiteral("the browser could not be opened");
            co_return result;
        }
        log::info(QStringLiteral("No browser could be opened: the sign-in address is on the clipboard"));
        Device::instance().copyText(page.toString(QUrl::FullyEncoded));
        request.onNoBrowser();
    }
    const RedirectListener::Answer answer = co_await waiting;
    if (answer.timedOut) {
        log::info(QStringLiteral("The sign-in page was not answered in time"));
        result.canceled = true;
        co_return result;
    }
    // The page tells the person what came of it, once that is known.
    auto tell = [&](const BrowserAuthResult& outcome, const QByteArray& success) {
        RedirectListener::reply(answer.page, 200, outcome.ok() ? success : outcome.canceled ? kCanceled : kFailed);
    };
    const QString error = answer.query.queryItemValue(QStringLiteral("error"));
    if (!error.isEmpty()) {
        // Declined by the person, or refused by the provider (a refusal is an error, never silence).
        result.canceled = error == QLatin1String("access_denied");
        if (!result.canceled)
            result.error = error.left(100);
        tell(result, kDone);
        co_return result;
    }
    if (request.tokenUrl.isEmpty()) {
        // A dialog rather than a sign-in: its answer is the redirect itself.
        for (const auto& [name, value] : answer.query.queryItems(QUrl::FullyDecoded))
            if (name != QLatin1String("state"))
                result.token.insert(name, value.contains(u',') ? QVariant(value.split(u',')) : QVariant(value));
        tell(result, kDone);
        co_return result;
    }
    const QString code = answer.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        result.canceled = true;
        tell(result, kSignedIn);
        co_return result;
    }
    auto enc = [](const QString& v) { return QUrl::toPercentEncoding(v); };
    const QByteArray form = "grant_type=authorization_code&code=" + enc(code) + "&redirect_uri=" + enc(redirect) +
                            "&client_id=" + enc(request.clientId) + "&code_verifier=" + enc(verifier);
    const HttpResponse r = co_await HttpClient::instance().post(request.tokenUrl, form,
                                                                "application/x-www-form-urlencoded");
    const QJsonObject reply = QJsonDocument::fromJson(r.body).object();
    if (!r.isOk())
        result.error = r.networkError ? QStringLiteral("network") : QStringLiteral("the token endpoint refused the code (%1)").arg(r.status);
    else
        result.token = reply.toVariantMap();
    tell(result, kSignedIn);
    co_return result;
}

} // namespace orb
