#pragma once
// PushMessagesModel: registers the device for cloud messaging, asks for the permission to show
// notifications, logs what arrives and announces it to the features a message concerns (a duel's challenge);
// the device's registration token is never written to the log.
#include <QString>

#include "engine/scene/component.h"
#include "engine/cloud/cloudapp.h"

namespace orb {

class PushMessagesModel : public Component {
    Q_OBJECT
public:
    ~PushMessagesModel() override;
    static PushMessagesModel* Instance();
    void awake() override;

    bool IsGenerateTestingToken = false;   // a scene setting

    void InitializePushMessaging(bool enable);
    virtual void OnMessageReceived(const CloudMessage& message);
    virtual void OnTokenReceived(const QString& token);

    // True on success (the opposite sense of the sign-in's check).
    static bool LogTaskCompletion(bool canceled, const QString& failure, const QString& operation);

signals:
    void messageArrived(const orb::CloudMessage& message);
};

} // namespace orb
