// Figures of the game's database client end to end against the stand-in on loopback: the last 100 of
// 100,000 players ordered by "stat/TotalKP", acknowledged writes per second, one score submission of a
// full genre board, and how soon listeners see another client's write.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "cloudserver.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/net/http.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"

using namespace orb;
using accountstest::CloudServer;

namespace {

// Waits without the test loop's pauses, so the figures are the client's and the server's only.
template <class T>
bool finish(const Task<T>& t, int timeoutMs = 60000)
{
    // Spins the event loop on this thread rather than blocking, since the answers arrive as
    // events. A false return means the task is still unfinished, so callers test it before they
    // touch result().
    QElapsedTimer timer;
    timer.start();
    while (!t.isReady()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Samples of one measurement in milliseconds. percentile() takes p from 0 to 100 and sorts ms in
// place, so the order of insertion is gone afterwards.
struct Figures {
    std::vector<double> ms;
    double percentile(double p)
    {
        std::sort(ms.begin(), ms.end());
        // The index is capped at the last sample: with 200 samples p99 reads index 198, with 60 it
        // reads index 59, the largest. No samples give 0.
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(p / 100.0 * double(ms.size())))];
    }
};

// Sends the players in batches of 1,000, so 2,500 players take three requests, the last with 500.
// PATCH adds each batch to the ones before; the first refused batch ends the seeding.
bool seedPlayers(const CloudServer& server, int players)
{
    constexpr int kBatch = 1000;
    for (int start = 0; start < players; start += kBatch) {
        QJsonObject batch;
        for (int i = start; i < std::min(players, start + kBatch); ++i) {
            // Level and LevelKP are derived from the total so that the three agree: 1500 gives
            // Level 3 and LevelKP 300.
            const int total = int(QRandomGenerator::global()->bounded(1, 5000000));
            // Keys are padded to six digits, so player 42 is p000042.
            batch.insert(QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0')),
                         QJsonObject{{QStringLiteral("stat"), QJsonObject{{QStringLiteral("Level"), total / 600 + 1},
                                                                          {QStringLiteral("LevelKP"), total % 600},
                                                                          {QStringLiteral("TotalKP"), total}}},
                                     {QStringLiteral("info"), QJsonObject{{QStringLiteral("Name"), QStringLiteral("Player %1").arg(i)},
                                                                          {QStringLiteral("Country"), QStringLiteral("Chile")},
                                                                          {QStringLiteral("Gender"), QStringLiteral("f")},
                                                                          {QStringLiteral("PhotoUrl"), QStringLiteral("Graphics/Avatar/female/1")}}}});
        }
        if (!accountstest::adminSend(server, "PATCH", QStringLiteral("users"), QJsonDocument(batch).toJson(QJsonDocument::Compact)))
            return false;
    }
    return true;
}

} // namespace

// Sets up the server, the settings, the scene and a signed-in player in that order, then takes the
// four figures one after another on the same server. A failed set-up, query or submission ends the
// run with 1.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The top list below insists on exactly 100 results, so a much smaller count than that makes
    // the run fail.
    const int players = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir gameData;
    // The limit of 100 leaders matches the 100 entries put on the board in part 3, which makes
    // that board full.
    CloudServer server({QStringLiteral("--max-leaders"), QStringLiteral("100")});
    if (!server.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
        return 1;
    }
    // The server's address is known only once it runs, so the settings follow it, and they precede
    // the scene whose components use them. Data and preferences go to the temporary folder, away
    // from the user's own.
    Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("CloudUrl"), server.url()}, {QStringLiteral("DataDir"), gameData.path()}}}});
    PreferenceStore::instance().open(gameData.filePath(QStringLiteral("prefs.json")));
    Scene scene(QStringLiteral("Game"));
    scene.addNode(QStringLiteral("DataController"))->add<DataController>();
    auto* auth = scene.addNode(QStringLiteral("AuthModel"))->add<AuthModel>();
    auto* db = scene.addNode(QStringLiteral("DataBaseModel"))->add<DataBaseModel>();
    scene.startAll();
    db->InitializeDatabase(true);
    auth->InitializeAuth(true);

    QElapsedTimer seeding;
    seeding.start();
    if (!seedPlayers(server, players)) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    std::printf("seeded %d players in %.1f s\n", players, seeding.elapsed() / 1000.0);

    // The account is made through the client directly, not through the scene's AuthModel; its uid
    // names the node that part 2 writes under.
    auto signUp = AuthClient::instance().createUserWithEmailAndPassword(QStringLiteral("bench@example.com"), QStringLiteral("bench-pass-1"));
    if (!finish(signUp) || !signUp.result().ok()) {
        std::fprintf(stderr, "sign-up failed\n");
        return 1;
    }
    const QString uid = signUp.result().user.uid;
    // Handles events the sign-up left queued before the login details are filled in by hand.
    QCoreApplication::processEvents();
    auth->UserLoginDetails.name = QStringLiteral("Bench");
    auth->UserLoginDetails.country = QStringLiteral("Chile");

    // 1. The experience top list's query, as the signed-in player makes it.
    {
        Figures f;
        // Built once, outside the clock, so a sample covers only get() up to its answer.
        const DatabaseQuery q = DatabaseClient::root().child(QStringLiteral("users")).orderByChild(QStringLiteral("stat/TotalKP")).limitToLast(100);
        for (int i = 0; i < 220; ++i) {
            QElapsedTimer t;
            t.start();
            auto r = q.get();
            // The count is checked so that a quick but short answer can't pass as a good time.
            if (!finish(r) || !r.result().ok || r.result().snapshot.childrenCount() != 100) {
                std::fprintf(stderr, "query failed\n");
                return 1;
            }
            if (i >= 20)   // the first ones warm the connection and the server's caches
                f.ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("last 100 of %d users by stat/TotalKP: p50 %.2f ms, p99 %.2f ms (goal p99 < 10 ms)\n", players,
                    f.percentile(50), f.percentile(99));
    }

    // 2. Acknowledged writes: a steady pipeline of small writes under the player's node.
    {
        constexpr int kInFlight = 6;   // the client's parallel connections per host
        const DatabaseReference base = DatabaseClient::root().child(QStringLiteral("users/") + uid + QStringLiteral("/bench"));
        // sent goes up before a request leaves, acked or failed when its answer comes, so the
        // difference is what is still in flight.
        int sent = 0, acked = 0, failed = 0;
        QElapsedTimer t;
        t.start();
        // A std::function, so that the answer's callback can call it again. It captures the
        // counters and itself by reference, so this block mustn't end while answers are
        // outstanding.
        std::function<void()> next = [&] {
            if (t.elapsed() >= 3000)
                return;
            const int i = sent++;
            // The remainder keeps the node at no more than 1,000 keys: write 1234 stores 1234
            // under key 234. Each answer, good or bad, starts the next write, which holds the
            // number in flight steady.
            base.child(QString::number(i % 1000)).setValue(i).then(nullptr, [&](const DatabaseResult& r) {
                r.ok ? ++acked : ++failed;
                next();
            });
        };
        // Starts six chains, each of which then keeps itself going.
        for (int i = 0; i < kInFlight; ++i)
            next();
        // After three seconds no chain sends again, and this loop drains the rest. The drain
        // counts in the elapsed time: 15,600 acknowledged writes in 3,120 ms make 5,000 per
        // second.
        while (acked + failed < sent)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("acknowledged writes: %.0f per second (%d in flight, %d failed; goal >= 5000/s)\n",
                    acked * 1000.0 / double(t.elapsed()), kInFlight, failed);
    }

    // 3. One score submission on a full board (100 entries): count, lowest, own entry, eviction, write.
    {
        // The seeded scores run from 1000 to 1099, all below the submitted ones.
        QJsonObject board;
        for (int i = 0; i < 100; ++i)
            board.insert(QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0')),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("O%1").arg(i)}, {QStringLiteral("score"), 1000 + i},
                                     {QStringLiteral("round"), 1}, {QStringLiteral("country"), QStringLiteral("Chile")},
                                     {QStringLiteral("level"), 3}, {QStringLiteral("photourl"), QStringLiteral("Graphics/Avatar/male/1")}});
        accountstest::adminSend(server, "PUT", QStringLiteral("Leaders/rock"), QJsonDocument(board).toJson(QJsonDocument::Compact));
        Figures f;
        for (int i = 0; i < 60; ++i) {
            bool answered = false;
            QElapsedTimer t;
            t.start();
            // Each run scores one point more than the last, so the player's own earlier entry is
            // beaten every time.
            auto task = db->AddLeaderBoardNewScoreAsync(5000 + i, 3, 4, GameGenreEnum::rock, [&](bool) { answered = true; });
            // A sample counts only if the task has finished and the callback has been called too.
            if (!finish(task) || !answered) {
                std::fprintf(stderr, "submission failed\n");
                return 1;
            }
            f.ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("score submission on a full board: first %.2f ms (evicts, counts), p50 %.2f ms, p99 %.2f ms (goal < 50 ms)\n",
                    f.ms.front(), f.percentile(50), f.percentile(99));
    }

    // 4. Listeners: how soon a write by another client reaches 1 and 500 listeners of one board.
    for (int listeners : {1, 500}) {
        QObject owner;
        int seen = 0;
        qint64 lastAt = 0;
        QElapsedTimer t;
        // The key differs per round because the first round's entry stays on the board; with a
        // shared key the 500 listeners would count it before the write.
        const QString key = QStringLiteral("w%1").arg(listeners);
        for (int i = 0; i < listeners; ++i)
            DatabaseClient::root().child(QStringLiteral("Leaders/latin")).addValueListener(&owner, [&](const ValueChange& c) {
                // Snapshots that lack the new entry, such as the board's state before the write,
                // are passed over.
                if (c.snapshot.hasChild(key)) {
                    ++seen;
                    // Each listener overwrites this, so it ends as the time of the last one.
                    lastAt = t.nsecsElapsed();
                }
            });
        // Gives the listeners half a second to connect and receive the present state; the clock t
        // starts only afterwards.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.start();
        const QByteArray entry = R"({"name":"W","score":1})";
        // Sent through the plain HTTP client with the admin key, past the database client, so the
        // listeners can learn of it only from the server.
        auto write = HttpClient::instance().send("PUT", QUrl(server.url() + QStringLiteral("/Leaders/latin/") + key + QStringLiteral(".json?auth=") + server.adminKey()),
                                                 entry, {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        // Gives up after five seconds; the printed seen count then shows how many were reached.
        while (seen < listeners && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::printf("%d listener(s) on one board: all saw another client's write after %.2f ms (%d/%d; goals 50 ms / 200 ms)\n",
                    listeners, lastAt / 1e6, seen, listeners);
        // Lets the writer's own answer arrive before the next round begins.
        finish(write);
    }
    return 0;
}
