#include "services/apierrorcontroller.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"
#include "engine/time/routine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QRegularExpression>
#include <QUrl>

namespace orb {

void APIErrorController::awake()
{
    BaseURLError = setting(QStringLiteral("BaseURLError"), serviceAddress(QStringLiteral("/api/error"))).toString();
    UseLocalURL = setting(QStringLiteral("UseLocalURL"), UseLocalURL).toBool();
    LocalURLError = setting(QStringLiteral("LocalURLError"), LocalURLError).toString();
}

void APIErrorController::start()
{
    if (UseLocalURL)
        BaseURLError = LocalURLError;
    applyCredentials();
}

namespace {

// A key of its own: ids made by the game itself before the service issued them count for nothing.
const QString kInstallationKey = QStringLiteral("IssuedInstallationId");

void keepInstallationId(const QString& id)
{
    PreferenceStore& prefs = PreferenceStore::instance();
    if (id.isEmpty())
        prefs.deleteKey(kInstallationKey);
    else
        prefs.setString(kInstallationKey, id);
    prefs.flush();
}

// Clears the request flag however the request ends, a stopped routine included.
struct RequestFlag {
    explicit RequestFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RequestFlag() { flag_ = false; }
    bool& flag_;
};

} // namespace

QString APIErrorController::InstallationId()
{
    return PreferenceStore::instance().getString(kInstallationKey);
}

QString APIErrorController::InstallationURL() const
{
    return QUrl(BaseURLError).resolved(QUrl(QStringLiteral("installation"))).toString();
}

Task<void> APIErrorController::RequestInstallationId()
{
    const RequestFlag flag(requestingInstallation_);
    const HttpResponse response = co_await postAuthorized(InstallationURL(), QByteArrayLiteral("{}"));
    if (isFailure(response)) {
        log::warning(QStringLiteral("No installation id from the API: %1").arg(failureText(response)));
        co_return;
    }
    static const QRegularExpression kShape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString id = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("installation")).toString();
    if (!kShape.match(id).hasMatch()) {
        log::warning(QStringLiteral("The API answered with no usable installation id"));
        co_return;
    }
    keepInstallationId(id);
}

Routine APIErrorController::PostVideoErrorAsync(ErrorDetails details)
{
    log::info(QStringLiteral("Sending an error report to the API"));
    while (requestingInstallation_)
        co_await waitUntil([] { return !requestingInstallation_; });
    if (InstallationId().isEmpty())
        co_await RequestInstallationId();
    details.installation = InstallationId();
    const HttpResponse response = co_await postAuthorized(BaseURLError, toJsonText(details));
    if (isFailure(response)) {
        log::error(failureText(response));
        // The service no longer knows the id (its data was replaced): ask for a new one before the next report.
        const QString reason = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error")).toString();
        if (response.status == 400 && !details.installation.isEmpty() && reason.contains(QLatin1String("installation")))
            keepInstallationId({});
    } else {
        log::info(QStringLiteral("The form was uploaded"));
    }
}

} // namespace orb
