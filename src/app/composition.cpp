#include "app/composition.h"

#include "app/appmodel.h"
#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "core/scene.h"
#include "core/soundcontroller.h"
#include "core/startupmanager.h"
#include "gameplay/gamemodel.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

void buildStartUp(Scene& scene) { scene.addNode(QStringLiteral("StartupManager"))->add<StartupManager>(); }

void buildGame(Scene& scene, AppModel* model)
{
    const Settings& settings = Settings::instance();

    // The bus and the game-type table live on one node that survives scene loads.
    SceneNode* persistent = scene.addNode(QStringLiteral("EventSystem"));
    persistent->add<EventManager>();
    if (auto* types = persistent->add<GameTypeManager>())
        types->GameTypeList =
            fromJson<QList<GameTypeListClass>>(settings.value(QStringLiteral("GameTypeManager.GameTypeList")));
    persistent->dontDestroyOnLoad();

    scene.addNode(QStringLiteral("DataController"))->add<DataController>();
    if (auto* sound = scene.addNode(QStringLiteral("SoundController"))->add<SoundController>())
        sound->configure(settings.section<SoundControllerSettings>(QStringLiteral("SoundController")));

    auto* ui = scene.addNode(QStringLiteral("Canvas"))->add<UIController>();
    ui->configure(settings.section<UIControllerSettings>(QStringLiteral("UIController")));
    model->setUi(ui);
    QObject::connect(ui, &QObject::destroyed, model, [model] { model->setUi(nullptr); });
}

} // namespace

void registerScenes(AppModel* model)
{
    SceneManager& scenes = SceneManager::instance();
    scenes.registerScene(QStringLiteral("StartUp"), buildStartUp);
    scenes.registerScene(QStringLiteral("Game"), [model](Scene& s) { buildGame(s, model); });
    QObject::connect(&scenes, &SceneManager::sceneLoaded, model, [model](const QString& name) {
        if (name == QLatin1String("StartUp"))
            model->setStartUpLoaded(true);
        else if (name == QLatin1String("Game"))
            // Nothing in the main scene takes the start-up scene down yet, so the loader does it.
            SceneManager::instance().unloadAsync(QStringLiteral("StartUp"));
    });
    QObject::connect(&scenes, &SceneManager::sceneUnloaded, model, [model](const QString& name) {
        if (name == QLatin1String("StartUp"))
            model->setStartUpLoaded(false);
    });
}

} // namespace orb
