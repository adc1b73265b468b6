#include "services/apiemailcontroller.h"

#include <QPointer>

#include "engine/scene/scene.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"

namespace orb {

void APIEmailController::awake()
{
    BaseURLEmail = setting(QStringLiteral("BaseURLEmail"), serviceAddress(QStringLiteral("/api/email"))).toString();
    LocalURLEmail = setting(QStringLiteral("LocalURLEmail"), LocalURLEmail).toString();
    UseLocalURL = setting(QStringLiteral("UseLocalURL"), UseLocalURL).toBool();
}

void APIEmailController::start()
{
    if (UseLocalURL)
        BaseURLEmail = LocalURLEmail;
    applyCredentials();
}

Routine APIEmailController::PostSendEmail(EmailDetails emailDetails, std::function<void(bool)> callback)
{
    const QPointer<APIEmailController> self(this);
    log::info(QStringLiteral("Sending an e-mail message to the API"));
    const HttpResponse response = co_await postAuthorized(BaseURLEmail, toJsonText(emailDetails));
    if (!self)
        co_return;
    const bool failed = isFailure(response);
    if (failed) {
        const QString why = failureText(response);
        log::error(why);
        emit outcomeToShow(QStringLiteral("<color=#000000>") + tr("Failed sending message") +
                               QStringLiteral("</color>\r\n") + escapeText(why),
                           EnumDialogMessageType::Alert);
    } else {
        emit outcomeToShow(QStringLiteral("<color=#000000>") + tr("Message was sent successfully!") +
                               QStringLiteral("</color>"),
                           EnumDialogMessageType::Notification);
        log::info(QStringLiteral("The form was uploaded"));
    }
    callback(!failed);
}

} // namespace orb
