/*
 * Posts reports of failed videos, each stamped with an id that stays the same for this
 * installation. awake and start settle the address and credentials first; after that a report
 * needs no further state, and its outcome goes to the log alone.
 */
#include "services/apierrorcontroller.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"

#include <QUuid>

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

QString APIErrorController::InstallationId()
{
    static const QString kKey = QStringLiteral("InstallationId");
    PreferenceStore& prefs = PreferenceStore::instance();
    QString id = prefs.getString(kKey);
    if (id.isEmpty()) {
        // Id128 gives 32 hexadecimal digits without braces or hyphens. The flush below stores the
        // id at once, so a later run finds it instead of making another.
        id = QUuid::createUuid().toString(QUuid::Id128);
        prefs.setString(kKey, id);
        prefs.flush();
    }
    return id;
}

Routine APIErrorController::PostVideoErrorAsync(ErrorDetails details)
{
    // Overwrites whatever the caller put there, before the report is turned into JSON.
    details.installation = InstallationId();
    log::info(QStringLiteral("Sending an error report to the API"));
    const HttpResponse response = co_await postAuthorized(BaseURLError, toJsonText(details));
    if (isFailure(response))
        log::error(failureText(response));
    else
        log::info(QStringLiteral("The form was uploaded"));
}

} // namespace orb
