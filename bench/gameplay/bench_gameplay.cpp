// Two figures of the game flow on the real main scene, with the real web service and its demo clips on
// loopback and the shipped player back-end, on the real clock:
//  - the time from pressing play to the first question's answers showing (the pool's 1.5 s floor included);
//  - the main thread's CPU time of one frame of game logic (components, routines, timed calls, tweens) while a
//    question runs, its clip playing. Events that bring decoded pictures in are handled between frames.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/appmodel.h"
#include "app/composition.h"
#include "engine/scene/scene.h"
#include "engine/media/audio.h"
#include "engine/time/gameloop.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "ui/uicontroller.h"
#include "webservice.h"
#include "common/realclock.h"

using namespace orb;
using orb::testing::WebService;

namespace {
using orbbench::runUntil;

constexpr int kStarts = 6;
constexpr int kFrames = 600;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

QJsonObject sceneSettings()
{
    QFile f(QStringLiteral(ORBITUNE_SOURCE_DIR "/config/scene.json"));
    QJsonObject scene = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    QJsonObject services = scene.value(QLatin1String("Services")).toObject();
    services.insert(QStringLiteral("WebUrl"), WebService::instance().url);
    services.insert(QStringLiteral("WebCredentials"), WebService::instance().credentials);
    services.insert(QStringLiteral("WatchUrl"), WebService::instance().url + QStringLiteral("/watch?v="));
    scene.insert(QStringLiteral("Services"), services);
    QJsonObject pool = scene.value(QLatin1String("VideoPollingController")).toObject();
    pool.insert(QStringLiteral("Resolver"), QStringLiteral("service"));
    pool.insert(QStringLiteral("VideoThumbnailURL"), WebService::instance().url + QStringLiteral("/vi/"));
    scene.insert(QStringLiteral("VideoPollingController"), pool);
    QJsonObject types = scene.value(QLatin1String("GameTypeManager")).toObject();
    QJsonArray table = types.value(QLatin1String("GameTypeList")).toArray();
    QJsonObject survival = table.at(0).toObject();
    survival.insert(QStringLiteral("TimeLimit"), 120);
    table.replace(0, survival);
    types.insert(QStringLiteral("GameTypeList"), table);
    scene.insert(QStringLiteral("GameTypeManager"), types);
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    audio::selectBackend();
    QGuiApplication app(argc, argv);
    QTemporaryDir data;
    qputenv("ORBITUNE_DATA_DIR", data.path().toUtf8());
    PreferenceStore::instance().open(data.filePath(QStringLiteral("prefs.json")));
    if (!WebService::instance().ok()) {
        std::fprintf(stderr, "bench_gameplay: the web service did not start\n");
        return 1;
    }
    Settings::instance().loadFromJson(sceneSettings());

    AppModel model;
    registerScenes(&model);
    SceneManager::instance().load(QStringLiteral("Game"));
    UIController* ui = model.ui();
    GameController* game = model.game();
    int shown = 0;
    QObject::connect(game, &GameController::questionShown, [&] { ++shown; });
    runUntil([] { return false; }, 1.0); // the main menu settles

    QList<double> toFirst;
    for (int i = 0; i < kStarts; ++i) {
        const int before = shown;
        QElapsedTimer t;
        t.start();
        ui->OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival));
        if (!runUntil([&] { return shown > before; }, 30)) {
            std::fprintf(stderr, "bench_gameplay: no question within 30 s\n");
            return 1;
        }
        toFirst.append(t.nsecsElapsed() / 1e9);
        if (i + 1 < kStarts) {
            ui->ShowMainMenu();
            runUntil([] { return false; }, 1.2);
        }
    }

    // The question now on screen runs (its clock is long enough for all frames measured).
    QList<double> frameCpu;
    QElapsedTimer pace;
    pace.start();
    while (frameCpu.size() < kFrames && game->isTimerActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        if (pace.elapsed() < 16)
            continue;
        const double dt = pace.restart() / 1000.0;
        const double before = threadCpuSeconds();
        GameLoop::instance().tick(dt);
        frameCpu.append(threadCpuSeconds() - before);
    }

    std::printf("gameplay: play to first question (s), %d starts: median %.3f, max %.3f (goal < 1.6)\n", kStarts,
                percentile(toFirst, 0.5), percentile(toFirst, 1.0));
    std::printf("gameplay: logic CPU per frame while a question runs (ms), %lld frames: median %.3f, p99 %.3f, "
                "max %.3f (goal < 1)\n",
                static_cast<long long>(frameCpu.size()), percentile(frameCpu, 0.5) * 1e3, percentile(frameCpu, 0.99) * 1e3,
                percentile(frameCpu, 1.0) * 1e3);
    game->ClearAfterGame();
    SceneManager::instance().unloadAll();
    return 0;
}
