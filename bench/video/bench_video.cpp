// How long a slot takes from StartVideoPreparationAsync to IsPrepared with each player and resolver (and how
// much of it the resolver takes), and the resident memory three prepared slots add, on the demo clips served
// by the real web service on loopback.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <algorithm>
#include <malloc.h>
#include <cstdio>

#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/settings.h"
#include "video/videopollingcontroller.h"
#include "video/youtubeplayernew.h"
#include "webservice.h"
#include "common/realclock.h"

using namespace orb;
using Player = VideoStatBase::EnumVidepPlayer;

namespace {
using orbbench::runUntil;

constexpr int kRuns = 6;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

QuizQuestion question(const QString& id)
{
    QuizQuestion q;
    q.Title = QStringLiteral("bench");
    q.YouTubeVideoID = id;
    return q;
}

const char* nameOf(Player p) { return p == Player::BuiltIn ? "BuiltIn" : "MediaComponent"; }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QGuiApplication app(argc, argv);
    auto& web = testing::WebService::instance();
    if (!web.ok() || web.clipIds.size() < kRuns) {
        std::fprintf(stderr, "bench_video: the web service did not start\n");
        return 1;
    }
    Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("WebUrl"), web.url},
                                                 {QStringLiteral("WebCredentials"), web.credentials},
                                                 {QStringLiteral("WatchUrl"), web.url + QStringLiteral("/watch?v=")}}}});
    Scene scene(QStringLiteral("Bench"));
    scene.addNode(QStringLiteral("EventManager"))->add<EventManager>();
    auto* pool = scene.addNode(QStringLiteral("VideoPollingController"))->add<VideoPollingController>();
    scene.startAll();

    std::printf("Resident memory at start: %.1f MiB\n", residentMiB());
    std::printf("Preparation per slot (median of %d clips), from StartVideoPreparationAsync to IsPrepared:\n", kRuns);
    for (Player player : {Player::BuiltIn, Player::MediaComponent}) {
        for (ResolverKind resolver : {ResolverKind::Service, ResolverKind::YtDlp}) {
            pool->EnumSelectedVideoPlayer = player;
            pool->Resolver.kind = resolver;
            QList<double> total, resolving;
            for (int i = 0; i < kRuns; ++i) {
                pool->ResetVideoPooling();
                pool->PopulateVideoSlots({question(web.clipIds[i])}, 1);
                QElapsedTimer t;
                t.start();
                double resolved = -1;
                pool->StartVideoPreparationAsync(0);
                const VideoPolling& slot = pool->VideoPoolingSlots.first();
                const bool ok = runUntil([&] {
                    if (resolved < 0 && slot.SimplePlayer && !slot.SimplePlayer->youTube)
                        resolved = t.nsecsElapsed() / 1e6;
                    return slot.IsPrepared || slot.IsError;
                }, 20);
                if (!ok || slot.IsError) {
                    std::fprintf(stderr, "bench_video: %s failed: %s\n", qPrintable(web.clipIds[i]), qPrintable(slot.Error));
                    continue;
                }
                total.append(t.nsecsElapsed() / 1e6);
                resolving.append(resolved);
            }
            std::printf("  %-14s %-8s %7.1f ms   (resolver %7.1f ms; process now %.0f MiB)\n", nameOf(player),
                        resolver == ResolverKind::Service ? "service" : "yt-dlp", median(total), median(resolving),
                        residentMiB());
        }
    }

    std::printf("Resident memory added by three prepared slots (service resolver):\n");
    pool->Resolver.kind = ResolverKind::Service;
    for (Player player : {Player::BuiltIn, Player::MediaComponent}) {
        pool->EnumSelectedVideoPlayer = player;
        pool->ResetVideoPooling();
        runUntil([] { return false; }, 0.5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Freed decoder buffers stay with the allocator's thread arenas; hand them back so the figure is what
        // the three slots hold, not what earlier rounds left behind.
        malloc_trim(0);
        const double before = residentMiB();
        pool->PopulateVideoSlots({question(web.clipIds[0]), question(web.clipIds[1]), question(web.clipIds[2])}, 3);
        for (int i = 0; i < 3; ++i)
            pool->StartVideoPreparationAsync(i);
        runUntil([&] {
            return std::all_of(pool->VideoPoolingSlots.begin(), pool->VideoPoolingSlots.end(),
                               [](const VideoPolling& s) { return s.IsPrepared || s.IsError; });
        }, 20);
        runUntil([] { return false; }, 1.0);
        std::printf("  %-14s %7.1f MiB  (%.1f -> %.1f)\n", nameOf(player), residentMiB() - before, before, residentMiB());
    }

    std::printf("Resident memory after rounds of three prepared slots (service resolver, freed memory handed back):\n");
    for (Player player : {Player::BuiltIn, Player::MediaComponent}) {
        pool->EnumSelectedVideoPlayer = player;
        QStringList figures;
        for (int round = 1; round <= 24; ++round) {
            pool->ResetVideoPooling();
            pool->PopulateVideoSlots({question(web.clipIds[3]), question(web.clipIds[4]), question(web.clipIds[5])}, 3);
            for (int i = 0; i < 3; ++i)
                pool->StartVideoPreparationAsync(i);
            runUntil([&] {
                return std::all_of(pool->VideoPoolingSlots.begin(), pool->VideoPoolingSlots.end(),
                                   [](const VideoPolling& s) { return s.IsPrepared || s.IsError; });
            }, 20);
            pool->ResetVideoPooling();
            runUntil([] { return false; }, 0.2);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            malloc_trim(0);
            if (round % 4 == 0)
                figures.append(QStringLiteral("%1: %2").arg(round).arg(residentMiB(), 0, 'f', 0));
        }
        std::printf("  %-14s MiB after round %s\n", nameOf(player), qPrintable(figures.join(QStringLiteral(", "))));
    }
    pool->ResetVideoPooling();
    return 0;
}
