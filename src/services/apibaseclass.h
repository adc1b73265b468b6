#pragma once
// The base of every client of the game's web service: the shared HTTP Basic authorization value, sent in the
// "AUTHORIZATION" header of every request, and the one way those requests are sent and their failures told.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "engine/scene/component.h"
#include "engine/net/http.h"
#include "engine/time/task.h"

namespace orb {

class APIBaseClass : public Component {
    Q_OBJECT
public:
    explicit APIBaseClass(QObject* parent = nullptr);

    // "Basic " + Base64 of the ISO-8859-1 bytes of "user:password".
    static QString authenticate(const QString& user, const QString& password);

    // The complete header value shared by all clients; empty until a client that sets it has started.
    static QString Authorization() { return authorization_; }
    static void setAuthorization(const QString& value) { authorization_ = value; }

    // The service's credentials; they come from the settings (never from the code).
    QString username;
    QString web;

    // The error text of the last failed request.
    QString error;

protected:
    // Authorization := authenticate(username, web); the clients that own the credentials call it at start.
    void applyCredentials();

    // One GET with the authorization header. nullopt after a network failure or an error status, which has
    // then set `error` and logged it as an error with the address.
    Task<std::optional<QByteArray>> getAuthorized(QString url);
    // One POST of a JSON body with the authorization header; the response as it came.
    Task<HttpResponse> postAuthorized(QString url, QByteArray json);
    // Sets `error` from a failed response and logs it with the address.
    void failed(const HttpResponse& response, const QString& url);

    // A member of this component's section of the scene settings (the section is named after the class).
    QJsonValue setting(const QString& member, const QJsonValue& def = {}) const;
    // The address of the service's endpoint at `path` ("/api/question"), from the web-service setting.
    static QString serviceAddress(const QString& path);

private:
    static inline QString authorization_;
};

// A network failure or an error status (400 and above): what every client treats as a failed request.
bool isFailure(const HttpResponse& response);
// The reason a response failed: its error text, or the status when the transport gave none.
QString failureText(const HttpResponse& response);

} // namespace orb
