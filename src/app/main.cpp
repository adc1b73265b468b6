// Orbitune: the desktop game. Sets up the engine layer, registers the scenes, shows the QML root and runs.
#include <QCommandLineParser>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "app/appmodel.h"
#include "app/composition.h"
#include "app/keyboardnavigator.h"
#include "app/scriptrunner.h"
#include "app/tourcheck.h"
#include "app/tourrunner.h"
#include "settings/languagemanager.h"
#include "engine/scene/scene.h"
#include "app/autoplay.h"
#include "app/duelautoplay.h"
#include "video/checkvideo.h"
#include "video/videopollingcontroller.h"
#include "engine/media/pictures.h"
#include "engine/media/audio.h"
#include "engine/device/desktopwindow.h"
#include "engine/device/device.h"
#include "engine/base/crashcapture.h"
#include "engine/base/files.h"
#include "engine/time/gameloop.h"
#include "engine/media/videoframe.h"
#include "engine/device/images.h"
#include "engine/base/log.h"
#include "engine/base/memory.h"
#include "engine/base/prefs.h"
#include "engine/base/random.h"
#include "engine/base/settings.h"
#include "engine/time/timedcalls.h"
#include "engine/notify/notifications.h"

using namespace orb;

namespace {

// Offscreen runs have no GPU: Qt Quick draws with its software renderer there.
void chooseRenderer()
{
    // Read from the environment because this runs before the application object exists, and the
    // graphics choice must be made before the first Quick window starts drawing.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A render loop already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic"); // QML animations follow the game clock only on this loop
}

// The script's lines from FILE ("-": standard input); false, with the reason printed, when it cannot be read.
bool readScript(const QString& path, QStringList* lines)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        std::fprintf(stderr, "cannot read the script %s\n", qPrintable(path));
        return false;
    }
    const QByteArray text = file.read(kMaxScriptBytes + 1);
    if (text.size() > kMaxScriptBytes) {
        std::fprintf(stderr, "the script is longer than %lld bytes\n", static_cast<long long>(kMaxScriptBytes));
        return false;
    }
    *lines = QString::fromUtf8(text).split(u'\n');
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Two arenas serve the game's threads; without a bound every decoder thread of every clip keeps its own.
    memory::boundArenas(2);
    audio::selectBackend();
    chooseRenderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orbitune"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orbitune"));
    GameLoop::instance().installAnimationDriver();
    registerVideoTypes();
    registerPictureTypes();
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
    QCommandLineOption autoplayOpt(QStringLiteral("autoplay"), QStringLiteral("Play by itself (survival rounds unless --mode artist)."));
    QCommandLineOption modeOpt(QStringLiteral("mode"), QStringLiteral("survival or artist (with --autoplay)."),
                               QStringLiteral("MODE"), QStringLiteral("survival"));
    QCommandLineOption artistOpt(QStringLiteral("artist"), QStringLiteral("The artist challenge to autoplay (its id)."),
                                 QStringLiteral("ID"));
    QCommandLineOption signInOpt(QStringLiteral("sign-in"),
                                 QStringLiteral("With --autoplay or --script: sign in first, as email:ADDRESS:PASSWORD (created when "
                                                "missing) or social:TESTUSER."),
                                 QStringLiteral("ACCOUNT"));
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds to autoplay (1)."), QStringLiteral("N"),
                                 QStringLiteral("1"));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the autoplayer's choices."), QStringLiteral("S"),
                               QStringLiteral("1"));
    QCommandLineOption accuracyOpt(QStringLiteral("accuracy"), QStringLiteral("Share of right answers (0.7)."),
                                   QStringLiteral("P"), QStringLiteral("0.7"));
    QCommandLineOption chaosOpt(QStringLiteral("chaos"),
                                QStringLiteral("With --autoplay: also leave and regain focus, press back, spend power-ups "
                                               "and tap answers at awkward moments; exit 3 on a broken rule."));
    QCommandLineOption shotsOpt(QStringLiteral("screenshots"), QStringLiteral("Folder for a picture of every question."),
                                QStringLiteral("DIR"));
    QCommandLineOption checkOpt(QStringLiteral("check-video"),
                                QStringLiteral("Resolve, prepare and play one clip headless, then exit."), QStringLiteral("ID_OR_ADDRESS"));
    QCommandLineOption backendOpt(QStringLiteral("backend"), QStringLiteral("builtin or media (with --check-video)."),
                                  QStringLiteral("NAME"));
    QCommandLineOption resolverOpt(QStringLiteral("resolver"), QStringLiteral("ytdlp or service (with --check-video)."),
                                   QStringLiteral("NAME"));
    QCommandLineOption tourOpt(QStringLiteral("tour"),
                               QStringLiteral("Put up every panel and dialog with sample data, write DIR/NAME.png for "
                                              "each and exit (3 on any QML warning)."),
                               QStringLiteral("DIR"));
    QCommandLineOption crashOpt(QStringLiteral("crash-test"),
                                QStringLiteral("Crash on purpose once started (the next start sends the report)."));
    QCommandLineOption languageOpt(QStringLiteral("language"),
                                   QStringLiteral("Interface language for this run: en, es or ar."), QStringLiteral("CODE"));
    QCommandLineOption scriptOpt(QStringLiteral("script"),
                                 QStringLiteral("Play the commands of FILE (- for standard input) as a player, one a line "
                                                "(see docs/SCRIPTING.md); exit 4 on a failed expectation, 2 on a bad line."),
                                 QStringLiteral("FILE"));
    QCommandLineOption duelOpt(QStringLiteral("duel"),
                               QStringLiteral("With --autoplay: new (make a duel and play it) or join (play the duel whose id "
                                              "or code follows)."),
                               QStringLiteral("new|join"));
    QCommandLineOption opponentOpt(QStringLiteral("opponent"), QStringLiteral("With --duel new: the player challenged."),
                                   QStringLiteral("UID"));
    QCommandLineOption codeOpt(QStringLiteral("code"), QStringLiteral("With --duel new: anyone with the code may take the seat."));
    QCommandLineOption minimizedOpt(QStringLiteral("minimized"), QStringLiteral("Start with the window minimised."));
    cli.addOptions({scriptOpt, settingsOpt, shotOpt, quitOpt, minimizedOpt, autoplayOpt, chaosOpt, modeOpt, artistOpt, signInOpt, roundsOpt, seedOpt, accuracyOpt, shotsOpt, checkOpt,
                    duelOpt, opponentOpt, codeOpt, backendOpt, resolverOpt, tourOpt, languageOpt, crashOpt});
    cli.process(app);
    const QString languageName = LanguageManager::nameOfCode(cli.value(languageOpt));
    if (cli.isSet(languageOpt) && languageName.isEmpty()) {
        std::fprintf(stderr, "unknown language %s (en, es or ar)\n", qPrintable(cli.value(languageOpt).left(20)));
        return 2;
    }

    // A script is read and checked whole before the game starts, so a bad line costs no run.
    ParsedScript script;
    if (cli.isSet(scriptOpt)) {
        QStringList lines;
        if (!readScript(cli.value(scriptOpt), &lines))
            return 2;
        script = parseScript(lines);
        if (!script.error.isEmpty()) {
            std::printf("malformed %s\n", qPrintable(script.error));
            return 2;
        }
    }

    // The tour's sample data must never touch a player's saved progress: it keeps its own data folder.
    QTemporaryDir tourData;
    if (cli.isSet(tourOpt))
        qputenv("ORBITUNE_DATA_DIR", tourData.path().toLocal8Bit());

    Settings& settings = Settings::instance();
    if (!settings.load(Settings::defaultScenePath(), cli.value(settingsOpt)))
        return 2;
    Files::makeDirs(settings.dataDir());
    log::setFileFolder(settings.dataDir());
    // A fatal crash from here on leaves a report that the next start sends.
    crash::install(settings.dataDir());
    PreferenceStore::instance().open(QDir(settings.dataDir()).filePath(QStringLiteral("prefs.json")));
    LocalNotifications::instance().open(QDir(settings.dataDir()).filePath(QStringLiteral("notifications.json")));
    // The language manager applies the stored choice as the main scene starts.
    if (!languageName.isEmpty())
        PreferenceStore::instance().setString(QStringLiteral("SelectedLanguage"), languageName);

    if (cli.isSet(checkOpt)) {
        QStringList args{cli.value(checkOpt)};
        if (cli.isSet(backendOpt))
            args << QStringLiteral("--backend") << cli.value(backendOpt);
        if (cli.isSet(resolverOpt))
            args << QStringLiteral("--resolver") << cli.value(resolverOpt);
        return runCheckVideo(args);
    }

    // The tour checks each screen's reading in its language; it hears the interface texts from the first.
    std::unique_ptr<TourCheck> tourCheck;
    if (cli.isSet(tourOpt))
        tourCheck = std::make_unique<TourCheck>(cli.isSet(languageOpt) ? cli.value(languageOpt) : QStringLiteral("en"));

    AppModel model;
    KeyboardNavigator keyboard(&model); // outlives the QML that draws its focus ring
    model.keyboard = &keyboard;
    registerScenes(&model);

    QQmlApplicationEngine engine;
    int qmlWarnings = 0;
    QObject::connect(&engine, &QQmlEngine::warnings, [&qmlWarnings](const QList<QQmlError>& list) {
        qmlWarnings += int(list.size());
    });
    engine.rootContext()->setContextProperty(QStringLiteral("app"), &model);
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    Device::instance().installBackKeyFilter(window);
    keyboard.attach(window);
    // A script steps the loop itself, at a fixed step; otherwise every frame the window draws is one.
    if (!cli.isSet(scriptOpt))
        GameLoop::instance().attach(window);
    const auto windowSize = [&settings](const char* member, int def) {
        return settings.value(QStringLiteral("DesktopWindow.") + QLatin1String(member)).toInt(def);
    };
    DesktopWindow desktop(window, QSize(windowSize("MinimumWidth", 360), windowSize("MinimumHeight", 640)),
                          QSize(windowSize("Width", 432), windowSize("Height", 768)));
    desktop.show();
    if (cli.isSet(minimizedOpt))
        window->showMinimized();
    QObject::connect(&app, &QGuiApplication::aboutToQuit, [&engine, &desktop] {
        GameLoop::instance().notifyQuit();
        desktop.save();
        // The window and every binding go before the view models they read, so that no binding outlives them
        // (and the window's keeper hears nothing more about a window that is gone).
        QObject::disconnect(qGuiApp, nullptr, &desktop, nullptr);
        qDeleteAll(engine.rootObjects());
        SceneManager::instance().unloadAll();
        PreferenceStore::instance().flush();
    });

    // Sharing pictures the window as it is drawn; a new interface language redraws every text.
    QObject::connect(&model, &AppModel::changed, &model, [&model, window] {
        if (model.share() && !model.share()->grabScreen)
            model.share()->grabScreen = [window] { return grabWindow(window); };
    });
    followLanguage(&model, &engine);

    SceneManager::instance().load(QStringLiteral("StartUp"));

    TimedCalls appCalls;
    if (cli.isSet(shotOpt)) {
        const QString path = cli.value(shotOpt);
        // Once the main scene has loaded, give the first slide and fades time to settle, then take the picture
        // (once: the model changes several times while the scene loads).
        QObject::connect(&model, &AppModel::changed, &model, [&appCalls, &model, window, path, taken = false]() mutable {
            if (!model.gameLoaded() || taken)
                return;
            taken = true;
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
    std::unique_ptr<Autoplay> autoplay;
    std::unique_ptr<DuelAutoplay> duelAutoplay;
    if (cli.isSet(autoplayOpt) && cli.isSet(duelOpt)) {
        DuelAutoplayOptions options;
        options.signIn = cli.value(signInOpt);
        options.seed = cli.value(seedOpt).toUInt();
        const QString mode = cli.value(duelOpt);
        options.join = mode == QLatin1String("join");
        options.opponent = cli.isSet(codeOpt) ? QString() : cli.value(opponentOpt);
        options.target = cli.positionalArguments().value(0);
        if ((mode != QLatin1String("new") && !options.join) || (options.join && options.target.isEmpty())) {
            log::error(QStringLiteral("--duel is new [--opponent UID | --code] or join ID|CODE"));
            return 2;
        }
        random::seed(options.seed);
        QObject::connect(&model, &AppModel::changed, &model, [&, options] {
            if (!model.gameLoaded() || duelAutoplay || !model.duels())
                return;
            duelAutoplay = std::make_unique<DuelAutoplay>(options, model.ui(), model.game(), model.duels());
            QObject::connect(duelAutoplay.get(), &DuelAutoplay::finished, &app, [](int code) { QCoreApplication::exit(code); });
            appCalls.after(2.5, [&duelAutoplay] { duelAutoplay->begin(); }, Clock::Real);
        });
    } else if (cli.isSet(autoplayOpt)) {
        AutoplayOptions options;
        options.rounds = std::max(1, cli.value(roundsOpt).toInt());
        options.seed = cli.value(seedOpt).toUInt();
        options.accuracy = std::clamp(cli.value(accuracyOpt).toDouble(), 0.0, 1.0);
        options.screenshots = cli.value(shotsOpt);
        options.signIn = cli.value(signInOpt);
        const QString mode = cli.value(modeOpt);
        if (mode != QLatin1String("survival") && mode != QLatin1String("artist")) {
            log::error(QStringLiteral("--mode is survival or artist, not ") + mode);
            return 2;
        }
        options.artist = mode == QLatin1String("artist");
        options.artistId = cli.value(artistOpt);
        options.chaos = cli.isSet(chaosOpt);
        random::seed(options.seed); // the game's own draws repeat with the autoplayer's
        if (!options.screenshots.isEmpty())
            Files::makeDirs(options.screenshots);
        // Starts once the main menu has settled, as a player would.
        QObject::connect(&model, &AppModel::changed, &model, [&, options] {
            if (!model.gameLoaded() || autoplay)
                return;
            autoplay = std::make_unique<Autoplay>(options, model.ui(), model.game(),
                                                  SceneManager::instance().findObjectOfType<VideoPollingController>(),
                                                  [window] { return grabWindow(window); });
            QObject::connect(autoplay.get(), &Autoplay::finished, &app, [](int code) { QCoreApplication::exit(code); });
            appCalls.after(2.5, [&autoplay] { autoplay->begin(); }, Clock::Real); // after the menu picture
        });
    }
    std::unique_ptr<TourRunner> tour;
    if (cli.isSet(tourOpt)) {
        const QString dir = cli.value(tourOpt);
        QObject::connect(&model, &AppModel::changed, &model, [&, dir] {
            if (!model.gameLoaded() || tour)
                return;
            tour = std::make_unique<TourRunner>(buildTour(), dir, model.ui(), [window] { return grabWindow(window); },
                                                [&tourCheck, window] { return tourCheck->faults(window); });
            QObject::connect(tour.get(), &TourRunner::finished, &app, [](int code) { QCoreApplication::exit(code); });
            appCalls.after(2.0, [&tour] { tour->begin(); }, Clock::Real); // once the main menu has settled
        });
    }
    std::unique_ptr<ScriptRunner> scripted;
    if (cli.isSet(scriptOpt)) {
        const quint32 seed = cli.value(seedOpt).toUInt();
        random::seed(seed);
        scripted = std::make_unique<ScriptRunner>(std::move(script.commands), &model, window, cli.value(signInOpt), seed);
        QObject::connect(scripted.get(), &ScriptRunner::finished, &app, [](int code) { QCoreApplication::exit(code); });
        scripted->begin();
    }
    // Once the main scene runs, so that the report shows a stack from inside the game.
    if (cli.isSet(crashOpt))
        QObject::connect(&model, &AppModel::changed, &model, [&model, &appCalls] {
            if (model.gameLoaded())
                appCalls.after(0.5, [] { crash::crashOnPurpose(); }, Clock::Real);
        });
    if (cli.isSet(quitOpt))
        appCalls.after(cli.value(quitOpt).toDouble(), [] { QGuiApplication::quit(); }, Clock::Real);

    const int code = app.exec();
    // The tour fails on any QML warning, those of quitting included.
    return tour && qmlWarnings > 0 ? 3 : code;
}
