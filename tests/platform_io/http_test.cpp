/*
 * Runs the HTTP client against a real httplib server on a loopback port, so statuses, headers,
 * bodies, delays and event streams pass over genuine sockets. The fixture registers its routes
 * first, then binds and listens in a thread of its own. The tests start a request, wait with
 * waitFor or spinUntil until the task or the stream callback has reported, and check the outcome.
 * The client is one instance shared by the whole process, so its timeout is put back after a test
 * and its count of unanswered requests is compared with a starting value, not with zero.
 */
#include "testing.h"

#include "engine/net/http.h"
#include "engine/device/images.h"
#include "engine/base/log.h"

#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using orbtest::waitFor;

// The size is passed along because encoded pictures contain zero bytes; a string built from the
// pointer alone would end at the first one.
std::string bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

class HttpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One flat colour and unequal sides: the size and a single pixel in the middle are then
        // enough to tell that decoding worked.
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 10));
        const std::string jpeg = bytes(orb::encodeJpeg(picture));
        const std::string png = bytes(orb::encodePng(picture));

        server.Get("/status/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_header("X-Reply", "yes");
            res.set_content("missing", "text/plain");
        });
        server.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // Sends the two request headers back as "first|second", so a test can read in the body
        // what really went over the wire.
        server.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("AUTHORIZATION") + "|" + req.get_header_value("X-Custom"), "text/plain");
        });
        // Pictures whose names say the other format: decoding goes by content.
        server.Get("/picture.png", [jpeg](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg, "image/png"); });
        // The picture bytes are captured by value, since the local strings are gone once SetUp
        // returns and requests come later.
        server.Get("/picture.jpg", [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/jpeg"); });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Longer than the 150 ms limit of the timeout test but far below the usual 15000 ms,
            // so one route serves both the timed-out request and the one that is merely pending.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            res.set_content("late", "text/plain");
        });
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        };
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Patch("/echo", echo);
        server.Delete("/echo", echo);
        server.Get("/events", [this](const httplib::Request& req, httplib::Response& res) {
            const bool endless = req.has_param("endless");
            // A single call of the provider writes the whole stream. Returning false breaks the
            // connection off; an endless stream can end only that way.
            res.set_chunked_content_provider("text/event-stream", [this, endless](size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 3 || endless; ++i) {
                    // Without the flag an endless stream would hold its worker thread and the join
                    // in TearDown would not return; the sink check notices a client that has hung
                    // up.
                    if (stopping || !sink.is_writable())
                        return false;
                    // The blank line ends an event in the event-stream format, so the first one
                    // reads "data: 0" followed by two newlines.
                    const std::string event = "data: " + std::to_string(i) + "\n\n";
                    sink.write(event.data(), event.size());
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                }
                sink.done();
                return true;
            });
        });
        server.set_keep_alive_max_count(1);   // so that stop() need not wait for idle connections
        // Binding happens here and only the accept loop moves to the thread, so the port is known
        // before a test asks for an address.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Stopping a server that does not run yet may have no effect, so a very short test must
        // not reach TearDown before the loop is up.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override
    {
        // The order matters: the flag lets running streams leave their loop, stop() makes the
        // listening call return, and only then can the thread be joined. It must be joined before
        // the fixture is destroyed, as destroying a joinable std::thread terminates the program.
        stopping = true;
        server.stop();
        thread.join();
        orb::HttpClient::instance().setTimeout(15000);
    }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)); }

    httplib::Server server;
    std::thread thread;
    // Atomic because the test thread sets it while server threads read it.
    std::atomic<bool> stopping{false};
    int port = 0;
};

} // namespace

TEST_F(HttpServer, ErrorStatusIsAnAnswerNotANetworkError)
{
    for (const int status : {404, 500}) {
        const auto task = orb::HttpClient::instance().get(url(QStringLiteral("/status/%1").arg(status)));
        ASSERT_TRUE(waitFor(task));
        const orb::HttpResponse& r = task.result();
        EXPECT_EQ(r.status, status);
        EXPECT_FALSE(r.networkError);
        EXPECT_FALSE(r.isOk());
        EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_EQ(r.body, status == 404 ? QByteArray("missing") : QByteArray("broken"));
        if (status == 404) {
            // Sent as "X-Reply" and asked for in lower case: header names are looked up without
            // regard to case.
            EXPECT_EQ(r.header("x-reply"), QByteArray("yes"));
        }
    }
}

TEST_F(HttpServer, SendsHeadersAndNeverLogsTheAuthorization)
{
    // Opened before the request starts, so that lines logged while sending are captured too.
    orb::log::Capture log;
    const auto task = orb::HttpClient::instance().get(
        url(QStringLiteral("/headers")), {{"AUTHORIZATION", "Basic dXNlcjpwYXNz"}, {"X-Custom", "c1"}});
    ASSERT_TRUE(waitFor(task));
    EXPECT_TRUE(task.result().isOk());
    EXPECT_EQ(task.result().status, 200);
    EXPECT_EQ(task.result().body, QByteArray("Basic dXNlcjpwYXNz|c1"));
    // The echoed body has shown that the value was sent, so a count of zero means it was kept out
    // of the log, not that it was never used.
    EXPECT_EQ(log.count(QStringLiteral("dXNlcjpwYXNz")), 0);
}

TEST_F(HttpServer, PostAndOtherVerbsCarryTheirBody)
{
    auto& http = orb::HttpClient::instance();
    const auto post = http.post(url(QStringLiteral("/echo")), R"({"a":1})", "application/json");
    ASSERT_TRUE(waitFor(post));
    EXPECT_EQ(post.result().body, QByteArray(R"(POST application/json {"a":1})"));
    for (const QByteArray verb : {"PUT", "PATCH", "DELETE"}) {
        const auto task = http.send(verb, url(QStringLiteral("/echo")), "x=1", {{"Content-Type", "text/plain"}});
        ASSERT_TRUE(waitFor(task));
        EXPECT_EQ(task.result().status, 200) << verb.constData();
        // For PUT the expected echo is "PUT text/plain x=1"; the content type comes from the
        // header list here, while post() takes it as an argument.
        EXPECT_EQ(task.result().body, verb + " text/plain x=1");
    }
}

TEST_F(HttpServer, ImagesAreDecodedByContent)
{
    for (const QString& path : {QStringLiteral("/picture.png"), QStringLiteral("/picture.jpg")}) {
        const auto task = orb::HttpClient::instance().getImage(url(path));
        ASSERT_TRUE(waitFor(task));
        ASSERT_TRUE(task.result().isOk());
        EXPECT_EQ(task.result().image.size(), QSize(16, 8)) << qPrintable(path);
        // JPEG is lossy, so the green of 200 is checked with a margin instead of for equality.
        EXPECT_GT(task.result().image.pixelColor(8, 4).green(), 180);
    }
    const auto missing = orb::HttpClient::instance().getImage(url(QStringLiteral("/status/404")));
    ASSERT_TRUE(waitFor(missing));
    EXPECT_EQ(missing.result().status, 404);
    // The error status is kept and its text body yields a null image.
    EXPECT_TRUE(missing.result().image.isNull());
}

TEST_F(HttpServer, UnreachablePortIsANetworkError)
{
    // Listening on port 0 makes the system choose a free port; once the probe is closed, nothing
    // answers there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    orb::log::Capture log;
    const auto task = orb::HttpClient::instance().get(QUrl(QStringLiteral("http://127.0.0.1:%1/x?auth=tok").arg(closedPort)));
    ASSERT_TRUE(waitFor(task));
    EXPECT_TRUE(task.result().networkError);
    // No HTTP reply came, so there is no status to report and it stays 0.
    EXPECT_EQ(task.result().status, 0);
    EXPECT_FALSE(task.result().errorText.isEmpty());
    // The address may be logged, but with the value of its auth parameter masked: "auth=tok"
    // becomes "auth=***".
    EXPECT_TRUE(log.contains(QStringLiteral("auth=***")));
    EXPECT_FALSE(log.contains(QStringLiteral("tok")));
}

TEST_F(HttpServer, SlowAnswerTimesOutAsANetworkError)
{
    orb::HttpClient::instance().setTimeout(150);
    const auto task = orb::HttpClient::instance().get(url(QStringLiteral("/slow")));
    ASSERT_TRUE(waitFor(task, 3000));
    EXPECT_TRUE(task.result().networkError);
    EXPECT_EQ(task.result().errorText, QStringLiteral("Request timed out"));
}

// A stepped test loop waits on the real clock while a request is unanswered; an open stream is no request.
TEST_F(HttpServer, ARequestCountsInFlightUntilItsAnswerAndAStreamDoesNot)
{
    const int before = orb::HttpClient::inFlight();
    const auto slow = orb::HttpClient::instance().get(url(QStringLiteral("/slow")));
    const auto refused = orb::HttpClient::instance().get(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    // Both requests count as soon as get() returns, before the event loop has run.
    EXPECT_EQ(orb::HttpClient::inFlight(), before + 2);
    ASSERT_TRUE(waitFor(refused));
    EXPECT_TRUE(refused.result().networkError);
    // Waiting for the refusal may itself outlast the 800 ms of the slow route; the count is only
    // certain while that request is still pending.
    if (!slow.isReady()) {
        EXPECT_EQ(orb::HttpClient::inFlight(), before + 1) << "a failure is an answer too";
    }
    ASSERT_TRUE(waitFor(slow));
    EXPECT_EQ(orb::HttpClient::inFlight(), before);

    std::optional<orb::HttpResponse> end;
    QPointer<QObject> stream = orb::HttpClient::instance().openStream(
        url(QStringLiteral("/events?endless=1")), {}, [](const QByteArray&) {}, [&](const orb::HttpResponse& r) { end = r; });
    EXPECT_EQ(orb::HttpClient::inFlight(), before);
    // The endless stream has to go before "end", which its callback refers to, leaves scope.
    delete stream.data();
}

TEST_F(HttpServer, StreamDeliversPiecesThenEnds)
{
    QByteArray received;
    std::optional<orb::HttpResponse> end;
    QPointer<QObject> stream = orb::HttpClient::instance().openStream(
        url(QStringLiteral("/events")), {{"Accept", "text/event-stream"}},
        [&](const QByteArray& piece) { received += piece; }, [&](const orb::HttpResponse& r) { end = r; });
    // Pieces are simply joined, because their borders need not match the events; the end callback
    // must come after the last of them.
    ASSERT_TRUE(orbtest::spinUntil([&] { return end.has_value(); }));
    EXPECT_EQ(received, QByteArray("data: 0\n\ndata: 1\n\ndata: 2\n\n"));
    EXPECT_EQ(end->status, 200);
    EXPECT_FALSE(end->networkError);
    // After a regular end the stream object disappears by itself, so a caller holding on to it
    // needs a QPointer.
    EXPECT_TRUE(orbtest::spinUntil([&] { return stream.isNull(); }));
}

TEST_F(HttpServer, DeletingAStreamClosesItWithoutAnEnd)
{
    QByteArray received;
    bool ended = false;
    QObject* stream = orb::HttpClient::instance().openStream(
        url(QStringLiteral("/events?endless=1")), {}, [&](const QByteArray& piece) { received += piece; },
        [&](const orb::HttpResponse&) { ended = true; });
    // Waiting for the second event makes sure the stream is really flowing when it is deleted.
    ASSERT_TRUE(orbtest::spinUntil([&] { return received.contains("data: 1"); }));
    delete stream;
    // The condition is never true, so this runs the event loop for the full 150 ms and gives a
    // late end callback time to show up.
    orbtest::spinUntil([] { return false; }, 150);
    EXPECT_FALSE(ended);
}
