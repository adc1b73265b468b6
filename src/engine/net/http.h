#pragma once
// HTTP requests of the game, on the main thread, answered as awaitable tasks.
// An HTTP error status is an answer (status set, networkError false); networkError means no answer came
// at all: refused, name lookup failed, time-out. Addresses that reach the log are redacted.
#include "engine/time/task.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace orb {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QString errorText;
    bool networkError = false;
    HttpHeaders headers;
    QImage image;   // getImage() only: the body decoded by content (null when it is no image)
    bool isOk() const { return !networkError && status >= 200 && status < 300; }
    QByteArray header(const QByteArray& name) const;   // first value, name ignoring case
};

class HttpClient {
public:
    static HttpClient& instance();

    Task<HttpResponse> get(const QUrl& url, const HttpHeaders& headers = {});
    Task<HttpResponse> post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                            const HttpHeaders& headers = {});
    // Any verb: PUT, PATCH, DELETE...; a Content-Type, if needed, goes in headers.
    Task<HttpResponse> send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                            const HttpHeaders& headers = {});
    Task<HttpResponse> getImage(const QUrl& url, const HttpHeaders& headers = {});

    // Time without progress after which a request fails as a network error; 15 s by default.
    void setTimeout(int ms);
    int timeout() const { return m_timeoutMs; }

    // Requests sent and not answered yet (streams not counted): a stepped loop waits on the real clock for them.
    static int inFlight();

    // A long GET whose body arrives piece by piece (server-sent events). onData gets each piece as it
    // comes; onEnd gets the final response (no body) once, when the server ends the stream or it fails.
    // Deleting the returned object closes the stream without calling onEnd; after onEnd it deletes itself,
    // so hold it in a QPointer. No time-out applies.
    QObject* openStream(const QUrl& url, const HttpHeaders& headers, std::function<void(QByteArray)> onData,
                        std::function<void(HttpResponse)> onEnd);

private:
    HttpClient();
    Task<HttpResponse> request(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                               const HttpHeaders& headers, bool decodeImage);
    QNetworkAccessManager& manager();

    QPointer<QNetworkAccessManager> m_manager;   // owned by the application object
    int m_timeoutMs = 15000;
};

} // namespace orb
