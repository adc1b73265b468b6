#include "accounts/pushmessagesmodel.h"

#include "engine/base/log.h"

namespace orb {

PushMessagesModel::~PushMessagesModel()
{
    SingleInstance<PushMessagesModel>::release(this);
}

PushMessagesModel* PushMessagesModel::Instance()
{
    return SingleInstance<PushMessagesModel>::Instance();
}

void PushMessagesModel::awake()
{
    if (!SingleInstance<PushMessagesModel>::claim(this))
        destroyNode();
}

void PushMessagesModel::InitializePushMessaging(bool enable)
{
    if (!enable) {
        log::warning(QStringLiteral("Push messaging is disabled"));
        return;
    }
    MessagingClient& client = MessagingClient::instance();
    // UniqueConnection keeps a second initialisation from logging each message and token twice.
    QObject::connect(&client, &MessagingClient::messageReceived, this, &PushMessagesModel::OnMessageReceived, Qt::UniqueConnection);
    QObject::connect(&client, &MessagingClient::tokenReceived, this, &PushMessagesModel::OnTokenReceived, Qt::UniqueConnection);
    log::info(QStringLiteral("Push messaging initialised"));
    // The client starts without waiting for this answer, and a refusal is only logged. The lambda
    // captures nothing, so it does not depend on this component still existing.
    client.requestPermission().then(nullptr, [](const bool& granted) {
        LogTaskCompletion(false, granted ? QString() : QStringLiteral("the permission was refused"), QStringLiteral("RequestPermissionAsync"));
    });
    if (IsGenerateTestingToken) {
        // This flips the current value rather than setting it, so the outcome depends on what the
        // client held before.
        client.setTokenRegistrationOnInitEnabled(!client.isTokenRegistrationOnInitEnabled());
        log::info(QStringLiteral("Set TokenRegistrationOnInitEnabled to %1")
                      .arg(client.isTokenRegistrationOnInitEnabled() ? QStringLiteral("True") : QStringLiteral("False")));
    }
    client.start();
}

bool PushMessagesModel::LogTaskCompletion(bool canceled, const QString& failure, const QString& operation)
{
    // Cancellation is tested first and wins over a failure text. With neither, as for a granted
    // permission, the operation counts as completed.
    if (canceled) {
        log::info(operation + QStringLiteral(" canceled."));
        return false;
    }
    if (!failure.isEmpty()) {
        log::info(operation + QStringLiteral(" encountered an error."));
        log::info(QStringLiteral("Failure: ") + failure);
        return false;
    }
    log::info(operation + QStringLiteral(" completed"));
    return true;
}

void PushMessagesModel::OnMessageReceived(const CloudMessage& message)
{
    log::info(QStringLiteral("Received a new message"));
    if (!message.title.isEmpty() || !message.body.isEmpty()) {
        log::info(QStringLiteral("title: ") + message.title);
        log::info(QStringLiteral("body: ") + message.body);
    }
    if (!message.from.isEmpty())
        log::info(QStringLiteral("from: ") + message.from);
    if (!message.link.isEmpty())
        log::info(QStringLiteral("link: ") + message.link.toString());
    if (!message.data.isEmpty()) {
        log::info(QStringLiteral("data:"));
        for (const auto& [key, value] : message.data)
            log::info(QStringLiteral("  %1: %2").arg(key, value));
    }
    emit messageArrived(message);
}

void PushMessagesModel::OnTokenReceived(const QString& token)
{
    Q_UNUSED(token);   // registered by the messaging client; never logged
    log::info(QStringLiteral("Received a registration token"));
}

} // namespace orb
