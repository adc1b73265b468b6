// Orbitune: the desktop game. Sets up the engine layer, registers the scenes, shows the QML root and runs.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include "app/appmodel.h"
#include "app/composition.h"
#include "core/scene.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/gameloop.h"
#include "platform/videoframe.h"
#include "platform/images.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/timedcalls.h"

using namespace orb;

namespace {

// Offscreen runs have no GPU: Qt Quick draws with its software renderer there.
void chooseRenderer()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic"); // QML animations follow the game clock only on this loop
}

} // namespace

int main(int argc, char* argv[])
{
    audio::selectBackend();
    chooseRenderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orbitune"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orbitune"));
    GameLoop::instance().installAnimationDriver();
    registerVideoTypes();
    log::installQtMessageHandler();

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Orbitune, the music-video trivia game"));
    cli.addHelpOption();
    QCommandLineOption settingsOpt(QStringLiteral("settings"), QStringLiteral("JSON file merged over the scene settings."),
                                   QStringLiteral("FILE"));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                               QStringLiteral("Write a PNG of the main menu once it shows."), QStringLiteral("FILE"));
    QCommandLineOption quitOpt(QStringLiteral("quit-after"), QStringLiteral("Quit after this many seconds."),
                               QStringLiteral("SECONDS"));
    cli.addOptions({settingsOpt, shotOpt, quitOpt});
    cli.process(app);

    Settings& settings = Settings::instance();
    if (!settings.load(Settings::defaultScenePath(), cli.value(settingsOpt)))
        return 2;
    Files::makeDirs(settings.dataDir());
    log::setFileFolder(settings.dataDir());
    PreferenceStore::instance().open(QDir(settings.dataDir()).filePath(QStringLiteral("prefs.json")));

    AppModel model;
    registerScenes(&model);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("app"), &model);
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    Device::instance().installBackKeyFilter(window);
    GameLoop::instance().attach(window);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState s) {
        GameLoop::instance().notifyFocus(s == Qt::ApplicationActive);
    });
    QObject::connect(&app, &QGuiApplication::aboutToQuit, [] {
        GameLoop::instance().notifyQuit();
        SceneManager::instance().unloadAll();
        PreferenceStore::instance().flush();
    });

    SceneManager::instance().load(QStringLiteral("StartUp"));

    TimedCalls appCalls;
    if (cli.isSet(shotOpt)) {
        const QString path = cli.value(shotOpt);
        // Once the main scene has loaded, give the first slide and fades time to settle, then take the picture.
        QObject::connect(&model, &AppModel::changed, &model, [&appCalls, &model, window, path] {
            if (!model.gameLoaded())
                return;
            appCalls.after(
                1.5,
                [window, path] {
                    if (Files::writeAll(path, encodePng(grabWindow(window))))
                        log::info(QStringLiteral("screenshot written to ") + path);
                    else
                        log::error(QStringLiteral("could not write the screenshot to ") + path);
                },
                Clock::Real);
        });
    }
    if (cli.isSet(quitOpt))
        appCalls.after(cli.value(quitOpt).toDouble(), [] { QGuiApplication::quit(); }, Clock::Real);

    return app.exec();
}
