/*
 * Runs one asynchronous configuration check at start and, when it passes, finds the service models
 * in the scene and initialises them. start hands over to InitializeFirebase, which ends by
 * emitting servicesStarted. ClearnFirebase clears the database and auth models and then releases
 * the cloud app, with the app flag telling whether there is one to release.
 */
#include "accounts/firebasemanager.h"

#include "accounts/analyticsmodel.h"
#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "accounts/pushmessagesmodel.h"
#include "engine/scene/scene.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"

namespace orb {

FireBaseManager::~FireBaseManager()
{
    SingleInstance<FireBaseManager>::release(this);
}

FireBaseManager* FireBaseManager::Instance()
{
    return SingleInstance<FireBaseManager>::Instance();
}

void FireBaseManager::awake()
{
    if (!SingleInstance<FireBaseManager>::claim(this))
        destroyNode();
}

void FireBaseManager::configure(const FireBaseManagerSettings& s)
{
    settings = s;
}

void FireBaseManager::start()
{
    CloudAppOptions options;
    options.serviceUrl = QUrl(Settings::instance().cloudUrl());
    options.projectId = settings.ProjectID;
    options.apiKey = settings.ApiKey;
    // The answer may come after start has returned; until then app stays false and
    // dependencyStatus keeps its initial UnavailableOther.
    CloudApp::checkDependencies(options).then(this, [this](const DependencyStatus& status) {
        dependencyStatus = status;
        if (status != DependencyStatus::Available) {
            log::error(QStringLiteral("Could not resolve all hosted-service dependencies: ") + dependencyStatusName(status));
            return;
        }
        app = true;
        AppName = CloudApp::name();
        ProjectID = CloudApp::options().projectId;
        InitializeFirebase();
    });
}

void FireBaseManager::InitializeFirebase()
{
    SceneManager& scenes = SceneManager::instance();
    if (!AnalyticsModelBase)
        AnalyticsModelBase = scenes.findObjectOfType<AnalyticsModel>();
    // The orb:: prefix is needed here and for PushMessagesModel: inside the class those names mean
    // the member pointers, not the types.
    if (!DataBaseModel)
        DataBaseModel = scenes.findObjectOfType<orb::DataBaseModel>();
    if (!AuthModelBase)
        AuthModelBase = scenes.findObjectOfType<AuthModel>();
    if (!PushMessagesModel)
        PushMessagesModel = scenes.findObjectOfType<orb::PushMessagesModel>();
    log::info(QStringLiteral("Starting the hosted services"));
    // A switched-off service is still called, with false, so its model learns the setting; a model
    // absent from the scene is skipped.
    if (AnalyticsModelBase)
        AnalyticsModelBase->InitializeAnalytics(settings.EnableAnalytics);
    if (DataBaseModel)
        DataBaseModel->InitializeDatabase(settings.EnableDataBase);
    if (AuthModelBase)
        AuthModelBase->InitializeAuth(settings.EnableAuth);
    if (PushMessagesModel)
        PushMessagesModel->InitializePushMessaging(settings.EnablePushMessagesModel);
    log::info(QStringLiteral("The hosted services are started"));
    emit servicesStarted();
}

void FireBaseManager::ClearnFirebase()
{
    if (DataBaseModel)
        DataBaseModel->ClearDataBase();
    if (AuthModelBase)
        AuthModelBase->ClearAuth();
    // Clearing the flag makes a second call skip the release.
    if (app) {
        CloudApp::release();
        app = false;
    }
}

} // namespace orb
