/*
 * Sends the web service's requests under one shared authorization value and judges how they went.
 * A client splits its credentials on construction and publishes them with applyCredentials; the
 * value is static, so later requests of other clients carry it too. A failed GET is recorded and
 * reduced to nullopt here, while a POST hands back the raw response for its caller to judge with
 * isFailure.
 */
#include "services/apibaseclass.h"

#include <QPointer>
#include <QUrl>

#include "engine/base/log.h"
#include "engine/base/settings.h"

namespace orb {

APIBaseClass::APIBaseClass(QObject* parent) : Component(parent)
{
    // "user:password"; the password may itself hold colons.
    const QString credentials = Settings::instance().webCredentials();
    // Only the first colon splits: "user:pa:ss" gives "user" and "pa:ss". Without a colon the
    // whole text is the user name.
    const qsizetype colon = credentials.indexOf(u':');
    username = colon < 0 ? credentials : credentials.left(colon);
    web = colon < 0 ? QString() : credentials.mid(colon + 1);
}

QString APIBaseClass::authenticate(const QString& user, const QString& password)
{
    return QStringLiteral("Basic ") + QString::fromLatin1((user + u':' + password).toLatin1().toBase64());
}

void APIBaseClass::applyCredentials()
{
    setAuthorization(authenticate(username, web));
}

QJsonValue APIBaseClass::setting(const QString& member, const QJsonValue& def) const
{
    // The class name may carry its namespace, as in "orb::APIEmailController"; the part after the
    // last colon names the section. With no colon lastIndexOf gives -1, so mid(0) keeps it whole.
    QString section = QString::fromLatin1(metaObject()->className());
    section = section.mid(section.lastIndexOf(u':') + 1);
    return Settings::instance().value(section + u'.' + member, def);
}

QString APIBaseClass::serviceAddress(const QString& path)
{
    QString base = Settings::instance().webUrl();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + path;
}

QString failureText(const HttpResponse& response)
{
    if (!response.errorText.isEmpty())
        return response.errorText;
    return response.networkError ? QStringLiteral("network error") : QStringLiteral("HTTP status %1").arg(response.status);
}

void APIBaseClass::failed(const HttpResponse& response, const QString& url)
{
    error = failureText(response);
    log::error(error + QStringLiteral(" at ") + url);
}

// Built outside the coroutines: GCC 12 cannot take a braced list inside a co_await expression.
static HttpHeaders authorizationHeader()
{
    return {{"AUTHORIZATION", APIBaseClass::Authorization().toLatin1()}};
}

bool isFailure(const HttpResponse& response)
{
    return response.networkError || response.status == 0 || response.status >= 400;
}

Task<std::optional<QByteArray>> APIBaseClass::getAuthorized(QString url)
{
    const QPointer<APIBaseClass> self(this);
    const HttpResponse response = co_await HttpClient::instance().get(QUrl(url), authorizationHeader());
    // The client may be destroyed during the wait, and failed() writes to it, so this test comes
    // first. The caller then gets nullopt with no error recorded.
    if (!self)
        co_return std::nullopt;
    if (isFailure(response)) {
        failed(response, url);
        co_return std::nullopt;
    }
    co_return response.body;
}

Task<HttpResponse> APIBaseClass::postAuthorized(QString url, QByteArray json)
{
    co_return co_await HttpClient::instance().post(QUrl(url), json, "application/json", authorizationHeader());
}

} // namespace orb
