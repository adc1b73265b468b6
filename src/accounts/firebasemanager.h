#pragma once
// FireBaseManager: checks the hosted services' client configuration once at start, then starts the four
// services the game drives itself, in a fixed order: analytics, database, auth, push messaging. Each can be
// switched off by a setting; a failed check leaves them all off and the game runs as a guest.
#include <QString>

#include "engine/scene/component.h"
#include "engine/cloud/cloudapp.h"

namespace orb {

class AnalyticsModel;
class AuthModel;
class DataBaseModel;
class PushMessagesModel;

struct FireBaseManagerSettings {
    Q_GADGET
    Q_PROPERTY(bool EnableAnalytics MEMBER EnableAnalytics)
    Q_PROPERTY(bool EnableAuth MEMBER EnableAuth)
    Q_PROPERTY(bool EnableDataBase MEMBER EnableDataBase)
    Q_PROPERTY(bool EnablePushMessagesModel MEMBER EnablePushMessagesModel)
    Q_PROPERTY(bool IsRemoveDeviceIdFromAnalytics MEMBER IsRemoveDeviceIdFromAnalytics)
    Q_PROPERTY(QString DevicIdToIgnore MEMBER DevicIdToIgnore)
    Q_PROPERTY(QString ProjectID MEMBER ProjectID)
    Q_PROPERTY(QString ApiKey MEMBER ApiKey)
public:
    bool EnableAnalytics = true;
    bool EnableAuth = true;
    bool EnableDataBase = true;
    bool EnablePushMessagesModel = true;
    bool IsRemoveDeviceIdFromAnalytics = false;
    QString DevicIdToIgnore;   // 32 lower-case hexadecimal characters: the device without analytics
    QString ProjectID;         // the hosted project's identity
    QString ApiKey;            // the hosted project's client key (not a secret, but a setting)
};

class FireBaseManager : public Component {
    Q_OBJECT
public:
    ~FireBaseManager() override;
    static FireBaseManager* Instance();
    void awake() override;
    // The check starts once the scene has placed the settings on the component.
    void start() override;
    void configure(const FireBaseManagerSettings& settings);

    AnalyticsModel* AnalyticsModelBase = nullptr;
    AuthModel* AuthModelBase = nullptr;
    orb::DataBaseModel* DataBaseModel = nullptr;
    orb::PushMessagesModel* PushMessagesModel = nullptr;
    FireBaseManagerSettings settings;
    QString AppName;
    QString ProjectID;
    bool app = false;
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;

    void InitializeFirebase();
    void ClearnFirebase();

signals:
    void servicesStarted();
};

} // namespace orb

Q_DECLARE_METATYPE(orb::FireBaseManagerSettings)
