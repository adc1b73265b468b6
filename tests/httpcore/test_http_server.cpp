// The HTTP core on loopback, driven byte by byte from plain sockets: keep-alive and pipelining,
// deadlines for the head, the body and idle connections, body and head limits whatever the
// transfer encoding, checks on the head before the body, the per-address connection cap,
// streamed answers, file ranges and a clean stop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "httpcore/http_server.h"
#include "raw_http.h"

namespace {

using namespace std::chrono_literals;
using httpcore::Request;
using httpcore::Response;
using rawhttp::RawConnection;

// The byte at offset i is 'a' + i % 26, so a slice taken from the wrong place differs from the
// expected one. Offset 995 holds 'h', for instance, as 995 % 26 is 7.
std::string fileText(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// A server with a few routes on 127.0.0.1, running on its own thread for the test's life.
struct TestServer {
    // The routes, the file and the port are all in place before the serving thread starts, so
    // requests do not race with the setup. The handlers capture `this`, so the object must not
    // move.
    explicit TestServer(httpcore::ServerOptions options = {}) : server(std::move(options)) {
        // Answers with the path's captured word and the decoded q parameter in one JSON string.
        // Without q the second half is empty, as in "four:".
        server.route({.method = "GET", .pattern = "/echo/([a-z]+)", .handle = [](Request &r) {
                          return Response::json(200, "\"" + r.match(1) + ":" + r.param("q") + "\"");
                      }});
        // Admission sees the head alone: an empty result lets the body be read, and a response
        // refuses the request without it. A body over 1024 bytes does not reach the handler.
        server.route({.method = "POST",
                      .pattern = "/store",
                      .bodyLimit = 1024,
                      .admit = [this](const Request &r) -> std::optional<Response> {
                          // Counted before the key is looked at, so refused requests count too.
                          ++admitted;
                          if (r.header("X-Key") != "yes") return Response::json(401, R"({"error": "no key"})");
                          return std::nullopt;
                      },
                      .handle = [this](Request &r) {
                          // The handler runs on the server's side while the test thread reads the
                          // same list.
                          std::lock_guard lock(mutex);
                          stored.push_back(r.body());
                          return Response::json(200, std::to_string(r.body().size()));
                      }});
        server.route({.method = "GET", .pattern = "/fail", .handle = [](Request &) -> Response {
                          throw std::runtime_error("broken on purpose");
                      }});
        // The result is dereferenced unchecked, which relies on the file staying there while the
        // server runs. The callback gives range errors the same JSON shape as the other refusals.
        server.route({.method = "GET", .pattern = "/file", .handle = [this](Request &r) {
                          return *Response::file(file, "application/octet-stream", &r, [](int status) {
                              return Response::json(status, R"({"error": "range"})");
                          });
                      }});
        server.route({.method = "GET", .pattern = "/events", .handle = [this](Request &) {
                          auto stream = std::make_shared<httpcore::ResponseStream>(64);
                          // Set before the stream is shared or returned, so even a stream that
                          // ends at once is counted.
                          stream->onFinished([this] {
                              std::lock_guard lock(mutex);
                              ++finishedStreams;
                              changed.notify_all();
                          });
                          {
                              std::lock_guard lock(mutex);
                              streams.push_back(stream);
                              changed.notify_all();
                          }
                          return Response::stream(200, "text/event-stream", stream);
                      }});
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the first request.
        std::ofstream(file, std::ios::binary) << fileText(1000);
        // Port 0 lets the system choose a free port, and bind returns the one it chose. This keeps
        // test processes that run at the same time from colliding.
        port = server.bind("127.0.0.1", 0);
        // The async policy forces a thread of its own. A deferred call would not start until
        // something waited for it, and no request would be answered.
        serving = std::async(std::launch::async, [this] { server.run(); });
    }
    // The stop must precede the wait, which would otherwise block on a running server. The file
    // goes last, when no handler can read it any more. A test may have stopped the server already,
    // so a second stop has to be harmless.
    ~TestServer() {
        server.stop();
        serving.wait();
        std::filesystem::remove(file);
    }

    // The count starts from one: 2 waits until two streams have been opened and returns the
    // second. After 20 seconds without it the result is null, so callers assert on it.
    std::shared_ptr<httpcore::ResponseStream> waitStream(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 20s, [&] { return streams.size() >= count; });
        return streams.size() >= count ? streams[count - 1] : nullptr;
    }
    // Counts finished streams over the whole test, so a second stream is awaited with 2. False
    // means the 20 seconds ran out.
    bool waitFinished(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return finishedStreams >= count; });
    }
    std::size_t storedCount() {
        std::lock_guard lock(mutex);
        return stored.size();
    }

    httpcore::Server server;
    // The process id keeps test processes running side by side from overwriting or deleting each
    // other's file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("httpcore-test-" + std::to_string(::getpid()) + ".bin");
    int port = 0;
    std::future<void> serving;
    std::atomic<int> admitted{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> stored;
    std::vector<std::shared_ptr<httpcore::ResponseStream>> streams;
    int finishedStreams = 0;
};

// Extra headers must come as whole lines, each with its own line end, because the final one added
// here closes the head.
std::string get(const std::string &target, const std::string &extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

// The key is sent by default. Passing an empty `extra` gives a well-formed request that admission
// refuses.
std::string post(const std::string &body, const std::string &extra = "X-Key: yes\r\n") {
    return "POST /store HTTP/1.1\r\nHost: x\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(HttpCore, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    TestServer t;
    RawConnection c(t.port);
    // All three go out in one send, so the server has to find where each request ends, including
    // the POST's five-byte body. The answers also show that %20 and + both decode to a space.
    ASSERT_TRUE(c.send(get("/echo/one?q=a%20b") + post("hello") + get("/echo/three?q=x+y")));
    for (const char *expected : {"\"one:a b\"", "5", "\"three:x y\""}) {
        auto r = c.readResponse();
        ASSERT_TRUE(r) << expected;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, expected);
        // In HTTP/1.1 an open connection is the default, so the answer does not mention it.
        EXPECT_EQ(r->header("Connection"), "");
    }
    ASSERT_TRUE(c.send(get("/echo/four")));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "\"four:\"");
}

// Whether a connection stays open after an answer follows the request's version and Connection header.
TEST(HttpCore, KeepAliveFollowsTheRequest) {
    TestServer t;
    struct Case {
        std::string request;
        std::string connection;  // the answer's Connection header
        bool staysOpen;
    };
    // HTTP/1.0 closes unless the client asks to keep the connection, while HTTP/1.1 keeps it
    // unless asked to close. The header appears in the answer where it departs from the default,
    // and on a 1.0 close.
    for (const Case &k : {Case{"GET /echo/a HTTP/1.0\r\n\r\n", "close", false},
                          Case{"GET /echo/a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive", true},
                          Case{get("/echo/a", "Connection: close\r\n"), "close", false},
                          Case{get("/echo/a"), "", true}}) {
        RawConnection c(t.port);
        ASSERT_TRUE(c.send(k.request));
        auto r = c.readResponse();
        ASSERT_TRUE(r) << k.request;
        EXPECT_EQ(r->header("Connection"), k.connection) << k.request;
        if (k.staysOpen) {
            // A second exchange is the proof that the connection is usable, beyond not having been
            // closed yet.
            ASSERT_TRUE(c.send(get("/echo/b")));
            EXPECT_TRUE(c.readResponse()) << k.request;
        } else {
            EXPECT_TRUE(c.waitClosed()) << k.request;
        }
    }
}

TEST(HttpCore, RefusalsAreAnsweredInTheServicesFormat) {
    TestServer t;
    RawConnection c(t.port);
    struct Case {
        std::string request;
        int status;
    };
    // The 405 case names a path that exists for GET, which sets it apart from the unknown path's
    // 404. The 500 comes from an exception thrown in the handler, which must not take the
    // connection down with it.
    for (const Case &k : {Case{get("/nowhere"), 404}, Case{"DELETE /echo/a HTTP/1.1\r\nHost: x\r\n\r\n", 405},
                          Case{get("/fail"), 500}}) {
        ASSERT_TRUE(c.send(k.request));
        auto r = c.readResponse();
        ASSERT_TRUE(r) << k.request;
        EXPECT_EQ(r->status, k.status) << k.request;
        EXPECT_EQ(r->header("Content-Type"), "application/json");
        // Compares the opening of the body alone, as the message after it differs from case to
        // case.
        EXPECT_EQ(r->body.find("{\"error\": \""), 0u) << r->body;
    }
    // None of those needed the connection closed.
    ASSERT_TRUE(c.send("HEAD /echo/a HTTP/1.1\r\nHost: x\r\n\r\n"));
    // A HEAD answer announces a length but carries no body. Without this hint the reader would
    // wait for four bytes that do not come.
    c.expectHeadOnly();
    auto head = c.readResponse();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // The length of the body a GET would have had: quote, a, colon, quote.
    EXPECT_EQ(head->header("Content-Length"), "4");
    ASSERT_TRUE(c.send(get("/echo/b")));
    auto after = c.readResponse();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, "\"b:\"");  // nothing of the HEAD answer's body came in between
}

TEST(HttpCore, MalformedOrOversizedHeadsAreRefusedAndClosed) {
    httpcore::ServerOptions o;
    // Small enough that the 2000-byte header below goes over it by itself.
    o.maxHeaderBytes = 1024;
    TestServer t(o);
    // Two different Content-Length values leave the end of the body undecided, so the request is
    // refused rather than read by one of them.
    for (const auto &[request, status] : std::vector<std::pair<std::string, int>>{
             {get("/echo/a", "X-Big: " + std::string(2000, 'b') + "\r\n"), 431},
             {"GET /echo/a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\n", 400},
             {"NONSENSE\r\n\r\n", 400}}) {
        RawConnection c(t.port);
        ASSERT_TRUE(c.send(request));
        auto r = c.readResponse();
        ASSERT_TRUE(r) << request.substr(0, 60);
        EXPECT_EQ(r->status, status) << request.substr(0, 60);
        // After such a head the server cannot tell where a next request would begin, so keeping
        // the connection would mean guessing.
        EXPECT_TRUE(c.waitClosed());
    }
}

// Message framings a proxy in front could read differently from us (request smuggling): each is
// refused with 400 and the connection closed, so no second request hides in the first one's body;
// nothing reaches the route.
struct FramingCase {
    const char *name;
    std::string head;  // up to the empty line
    friend void PrintTo(const FramingCase &c, std::ostream *os) { *os << c.name; }
};

class HttpCoreFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(HttpCoreFraming, AmbiguousFramingIsRefusedAndClosed) {
    TestServer t;
    RawConnection c(t.port);
    // A complete chunked body of "hello", then a request that would be smuggled past a front.
    const std::string smuggled = get("/echo/smuggled");
    ASSERT_TRUE(c.send(GetParam().head + "\r\n5\r\nhello\r\n0\r\n\r\n" + smuggled));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(c.waitClosed());
    EXPECT_EQ(t.storedCount(), 0u);
}

const std::string kStoreHead = "POST /store HTTP/1.1\r\nHost: x\r\nX-Key: yes\r\n";

INSTANTIATE_TEST_SUITE_P(
    Smuggling, HttpCoreFraming,
    ::testing::Values(
        FramingCase{"ChunkedBesideLength", kStoreHead + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"},
        FramingCase{"LengthBeforeChunked", kStoreHead + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"},
        FramingCase{"IdentityBesideLength", kStoreHead + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n"},
        FramingCase{"ChunkedThenIdentity", kStoreHead + "Transfer-Encoding: chunked, identity\r\n"},
        FramingCase{"IdentityThenChunked", kStoreHead + "Transfer-Encoding: identity, chunked\r\n"},
        FramingCase{"ChunkedTwice", kStoreHead + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
        FramingCase{"XChunked", kStoreHead + "Transfer-Encoding: xchunked\r\n"},
        FramingCase{"Identity", kStoreHead + "Transfer-Encoding: identity\r\n"},
        FramingCase{"Gzip", kStoreHead + "Transfer-Encoding: gzip\r\n"},
        FramingCase{"FoldedCoding", kStoreHead + "Transfer-Encoding:\r\n chunked\r\n"},
        FramingCase{"FoldedOtherHeader", kStoreHead + "Transfer-Encoding: chunked\r\nX-Note: one\r\n\ttwo\r\n"},
        FramingCase{"FoldedAfterRequestLine", "POST /store HTTP/1.1\r\n Host: x\r\nX-Key: yes\r\n"
                                              "Transfer-Encoding: chunked\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The one framing of a body that is not a length: exactly "chunked", in any letter case.
TEST(HttpCore, PlainChunkedBodiesAreStillRead) {
    TestServer t;
    for (const char *coding : {"chunked", "Chunked", "CHUNKED"}) {
        RawConnection c(t.port);
        ASSERT_TRUE(c.send(kStoreHead + "Transfer-Encoding: " + coding + "\r\n\r\n5\r\nhello\r\n0\r\n\r\n" +
                           get("/echo/after")));
        auto stored = c.readResponse();
        ASSERT_TRUE(stored) << coding;
        EXPECT_EQ(stored->status, 200) << coding;
        EXPECT_EQ(stored->body, "5");
        auto next = c.readResponse();
        ASSERT_TRUE(next) << coding;
        EXPECT_EQ(next->body, "\"after:\"");
    }
}

// What a client sends before going quiet, and which deadline must cut it.
struct DeadlineCase {
    const char *name;
    std::string sent;
    bool readAnswerFirst;  // a complete request: the idle deadline follows its answer
    friend void PrintTo(const DeadlineCase &c, std::ostream *os) { *os << c.name; }
};

class HttpCoreDeadlines : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(HttpCoreDeadlines, CutTheConnection) {
    httpcore::ServerOptions o;
    // Short limits keep the cases quick. Each case stalls at a different stage: before a head,
    // inside one, inside a body, or after a finished exchange.
    o.headTimeout = 300ms;
    o.bodyTimeout = 300ms;
    o.idleTimeout = 300ms;
    TestServer t(o);
    const DeadlineCase &k = GetParam();
    RawConnection c(t.port);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.send(k.sent));
    if (k.readAnswerFirst) {
        ASSERT_TRUE(c.readResponse());
    }
    EXPECT_TRUE(c.waitClosed());
    // The lower bound shows that the connection was cut by a deadline and not refused on arrival.
    // It sits 50 ms under the limit to allow for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    // An unfinished body must not be passed to the handler as if it were whole.
    EXPECT_EQ(t.storedCount(), 0u);
}

// The plain body stops after 3 of its 100 bytes, and the chunked one after 2 of the 5 bytes its
// chunk announced.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCoreDeadlines,
    ::testing::Values(DeadlineCase{"Silent", "", false}, DeadlineCase{"HalfAHead", "GET /echo/a HTTP/1.1\r\nHo", false},
                      DeadlineCase{"HalfABody", "POST /store HTTP/1.1\r\nX-Key: yes\r\nContent-Length: 100\r\n\r\nabc",
                                   false},
                      DeadlineCase{"HalfAChunkedBody",
                                   "POST /store HTTP/1.1\r\nX-Key: yes\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
                                   false},
                      DeadlineCase{"IdleAfterAnAnswer", get("/echo/a"), true}),
    [](const auto &info) { return std::string(info.param.name); });

// A head dripped in byte by byte does not stretch its deadline.
TEST(HttpCore, HeadDeadlineCountsFromTheFirstByte) {
    httpcore::ServerOptions o;
    o.headTimeout = 500ms;
    TestServer t(o);
    RawConnection c(t.port);
    // The padding brings the head to 342 bytes, which at 50 ms a byte would take about 17 seconds,
    // far beyond the 500 ms limit. A deadline renewed by arriving bytes would let the whole head
    // through.
    const std::string head = get("/echo/a", "X-Pad: " + std::string(300, 'p') + "\r\n");
    bool cut = false;
    for (std::size_t i = 0; i < head.size() && !cut; ++i) {
        // The 50 ms wait both paces the bytes and notices the close. A failed send counts as well,
        // since the server may have closed in between.
        cut = !c.send(head.substr(i, 1)) || c.endedWithin(50);
    }
    EXPECT_TRUE(cut) << "the whole head went in, one byte every 50 ms";
}

struct BodyCase {
    const char *name;
    std::string request;
    int status;
    // How many bodies the handler received: 0 where the request was refused before it.
    std::size_t stored;
    bool closed;
    friend void PrintTo(const BodyCase &c, std::ostream *os) { *os << c.name; }
};

class HttpCoreBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HttpCoreBodies, AreLimitedWhateverTheEncoding) {
    TestServer t;
    const BodyCase &k = GetParam();
    RawConnection c(t.port);
    ASSERT_TRUE(c.send(k.request));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    if (k.closed) {
        EXPECT_EQ(r->header("Connection"), "close");
        EXPECT_TRUE(c.waitClosed());
    } else {
        // Another request on the same connection shows that the body was read exactly to its end.
        // Leftover bytes would be taken for the start of this request.
        ASSERT_TRUE(c.send(get("/echo/next")));
        EXPECT_TRUE(c.readResponse());
    }
    EXPECT_EQ(t.storedCount(), k.stored);
}

// Builds the whole request with equal chunks and the closing zero chunk. Sizes are written in
// hexadecimal as the encoding requires: 256 becomes 100, and 100 becomes 64.
std::string chunked(const std::string &extra, std::size_t chunks, std::size_t chunkSize) {
    std::string r = "POST /store HTTP/1.1\r\nHost: x\r\n" + extra + "Transfer-Encoding: chunked\r\n\r\n";
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", chunkSize);
    for (std::size_t i = 0; i < chunks; ++i) r += size + std::string(chunkSize, 'c') + "\r\n";
    return r + "0\r\n\r\n";
}

// The limit is inclusive: 1024 bytes pass, as one body or as four chunks of 256, and 1025 do not.
// Forty chunks of 100 announce no total, so the excess shows during reading, at the eleventh
// chunk. The huge length is refused on the number alone, as none of its body is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCoreBodies,
    ::testing::Values(
        BodyCase{"WithinTheLimit", post(std::string(1024, 'x')), 200, 1, false},
        BodyCase{"ChunkedWithinTheLimit", chunked("X-Key: yes\r\n", 4, 256), 200, 1, false},
        BodyCase{"OverTheLimit", post(std::string(1025, 'x')), 413, 0, true},
        BodyCase{"ChunkedOverTheLimit", chunked("X-Key: yes\r\n", 40, 100), 413, 0, true},
        BodyCase{"HugeLengthAnnouncedOnly", "POST /store HTTP/1.1\r\nX-Key: yes\r\nContent-Length: 200000000\r\n\r\n",
                 413, 0, true},
        // Refused on its head: the body is never read, so the connection cannot go on.
        BodyCase{"RefusedWithABody", post("hello", ""), 401, 0, true},
        BodyCase{"RefusedWithAHugeChunkedBody", chunked("", 1, 1000) + std::string(100000, 'z'), 401, 0, true},
        BodyCase{"NoRouteWithABody", "POST /nowhere HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 404, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HttpCore, HeadIsCheckedBeforeAnyBodyByteIsAwaited) {
    TestServer t;
    // Only the head goes out; the answer must come without the body.
    RawConnection refused(t.port);
    // Announces 500 bytes and sends none. A server that read the body first would wait here until
    // its deadline.
    ASSERT_TRUE(refused.send("POST /store HTTP/1.1\r\nContent-Length: 500\r\n\r\n"));
    auto r = refused.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(t.admitted, 1);

    // A client that waits for the go-ahead gets it once the head passed.
    RawConnection waiting(t.port);
    ASSERT_TRUE(waiting.send("POST /store HTTP/1.1\r\nX-Key: yes\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"));
    // The interim 100 answer is read as a response of its own, and the final one follows once the
    // three bytes are in.
    auto go = waiting.readResponse();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->status, 100);
    ASSERT_TRUE(waiting.send("abc"));
    auto done = waiting.readResponse();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    EXPECT_EQ(t.storedCount(), 1u);
}

TEST(HttpCore, ConnectionsPerAddressAreCapped) {
    httpcore::ServerOptions o;
    o.maxConnectionsPerAddress = 2;
    TestServer t(o);
    // A full exchange, not just a connect, since a client can be connected before the server has
    // accepted and counted it.
    auto works = [&](RawConnection &c) {
        if (!c.send(get("/echo/a"))) return false;
        auto r = c.readResponse();
        return r && r->status == 200;
    };
    // Held by pointer so that it can be closed in the middle of the test.
    auto first = std::make_unique<RawConnection>(t.port);
    RawConnection second(t.port);
    ASSERT_TRUE(works(*first));
    ASSERT_TRUE(works(second));
    {
        RawConnection third(t.port);
        // Nothing was sent: the refusal comes for the connection itself, before any request.
        auto r = third.readResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);
        EXPECT_TRUE(third.waitClosed());
    }
    // Another loopback address has its own count, so it gets through while the first address is
    // full.
    RawConnection elsewhere(t.port, "127.0.0.2");
    EXPECT_TRUE(works(elsewhere));

    // Once this close is noticed, `second` and `elsewhere` remain, hence the wait for a count of
    // 2. Connecting earlier could meet the cap again.
    first.reset();
    // The freed place is counted out once the server has seen the close.
    for (int i = 0; i < 2000 && t.server.connectionCount() > 2; ++i) std::this_thread::sleep_for(10ms);
    RawConnection again(t.port);
    EXPECT_TRUE(works(again));
}

TEST(HttpCore, StreamsAreFedLaterAndEndWhenTheClientGoes) {
    TestServer t;
    RawConnection c(t.port);
    ASSERT_TRUE(c.send(get("/events")));
    auto stream = t.waitStream(1);
    ASSERT_TRUE(stream);
    // Writes from a thread that is neither the server's nor the test's. The stream is captured by
    // value, so the feeder shares its ownership.
    std::thread feeder([stream] {
        EXPECT_TRUE(stream->write("data: one\n\n"));
        EXPECT_TRUE(stream->write("data: two\n\n"));
        stream->end();
        // An ended stream turns data away and reports it, so a feeder learns from the result that
        // it should stop.
        EXPECT_FALSE(stream->write("data: late\n\n"));
    });
    // Joined before the client reads anything. The two events take 22 bytes and fit the stream's
    // 64-byte queue, so the writes do not depend on the reader.
    feeder.join();
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type"), "text/event-stream");
    EXPECT_EQ(r->body, "data: one\n\ndata: two\n\n");
    EXPECT_TRUE(c.waitClosed());
    EXPECT_TRUE(t.waitFinished(1));

    RawConnection leaving(t.port);
    ASSERT_TRUE(leaving.send(get("/events")));
    auto second = t.waitStream(2);
    ASSERT_TRUE(second);
    // The client leaves without the stream having been ended from this side. The server has to
    // notice that and finish the stream, or a feeder would keep writing for nobody.
    leaving.close();
    EXPECT_TRUE(t.waitFinished(2));
    EXPECT_TRUE(second->ended());
    EXPECT_FALSE(second->write("data: nobody\n\n"));
}

TEST(HttpCore, StreamQueueIsBounded) {
    // Stands alone without a connection, so nothing drains the queue and the counts are exact.
    httpcore::ResponseStream stream(10);
    EXPECT_TRUE(stream.write("12345"));
    EXPECT_TRUE(stream.write("6789"));
    // 9 queued bytes and 2 more would make 11. The write is refused whole, with no part of it
    // kept, so one more byte still fits and fills the queue to exactly 10.
    EXPECT_FALSE(stream.write("ab"));
    EXPECT_EQ(stream.queuedBytes(), 9u);
    EXPECT_TRUE(stream.write("0"));
    EXPECT_EQ(stream.queuedBytes(), 10u);
}

TEST(HttpCore, StopEndsIdleConnectionsHalfRequestsAndStreams) {
    auto t = std::make_unique<TestServer>();
    // Three connections in different states: one between requests, one inside a head and one with
    // an open stream.
    RawConnection idle(t->port), halfway(t->port), streaming(t->port);
    ASSERT_TRUE(idle.send(get("/echo/a")));
    ASSERT_TRUE(idle.readResponse());
    ASSERT_TRUE(halfway.send("GET /echo/a HTTP/1.1\r\nHo"));
    ASSERT_TRUE(streaming.send(get("/events")));
    // Waits until the handler has run, so that the stop meets an open stream and not a request
    // still on its way.
    ASSERT_TRUE(t->waitStream(1));
    t->server.stop();
    // The wait has a limit, so a stop held up by one of the connections is reported as a failed
    // expectation.
    EXPECT_EQ(t->serving.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(t->waitFinished(1));
    for (RawConnection *c : {&idle, &halfway, &streaming}) EXPECT_TRUE(c->waitClosed());
}

struct FileRangeCase {
    const char *name;
    std::string range;
    int status;
    std::string contentRange;
    // For a 416 both are 0 and unused, as the body is then the error text.
    std::size_t first, length;  // of the 1000-byte file, for 200 and 206
    friend void PrintTo(const FileRangeCase &c, std::ostream *os) { *os << c.name; }
};

class HttpCoreFileRanges : public ::testing::TestWithParam<FileRangeCase> {};

// Lists one-byte ranges `step` apart: three with a step of 5 give bytes=0-0,5-5,10-10. With a step
// of 0 they all name the first byte.
std::string manyRanges(int count, int step) {
    std::string r = "bytes=";
    for (int i = 0; i < count; ++i) r += (i ? "," : "") + std::to_string(i * step) + "-" + std::to_string(i * step);
    return r;
}

TEST_P(HttpCoreFileRanges, NeverSendMoreThanTheFile) {
    TestServer t;
    const FileRangeCase &k = GetParam();
    RawConnection c(t.port);
    // An empty range leaves the header out altogether, which is different from sending one without
    // a value.
    ASSERT_TRUE(c.send(get("/file", k.range.empty() ? "" : "Range: " + k.range + "\r\n")));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    EXPECT_EQ(r->header("Content-Range"), k.contentRange);
    if (k.status == 416) {
        EXPECT_EQ(r->body, R"({"error": "range"})");
    } else {
        EXPECT_EQ(r->header("Accept-Ranges"), "bytes");
        // Compares the whole body, so surplus bytes fail the test as surely as wrong ones.
        EXPECT_EQ(r->body, fileText(1000).substr(k.first, k.length));
    }
}

// A suffix counts from the end: -5 starts at 1000 - 5 = 995, and -5000 is cut to the whole file.
// Ranges that overlap or touch merge, so 0-99, 50-149 and 150-199 become 0-199. Two that stay
// apart get 416. Sixteen repeats merge into one byte, but 2000 are refused although they would
// merge too. An unknown unit or an unreadable range is ignored, and the whole file is sent with
// 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCoreFileRanges,
    ::testing::Values(FileRangeCase{"Whole", "", 200, "", 0, 1000},
                      FileRangeCase{"One", "bytes=10-19", 206, "bytes 10-19/1000", 10, 10},
                      FileRangeCase{"OpenEnded", "bytes=990-", 206, "bytes 990-999/1000", 990, 10},
                      FileRangeCase{"Suffix", "bytes=-5", 206, "bytes 995-999/1000", 995, 5},
                      FileRangeCase{"SuffixOverTheSize", "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
                      FileRangeCase{"RunsOverTheEnd", "bytes=995-5000", 206, "bytes 995-999/1000", 995, 5},
                      FileRangeCase{"OverlappingMerged", "bytes=0-99,50-149,150-199", 206, "bytes 0-199/1000", 0, 200},
                      FileRangeCase{"RepeatedMerged", manyRanges(16, 0), 206, "bytes 0-0/1000", 0, 1},
                      FileRangeCase{"Disjoint", "bytes=0-9,100-109", 416, "bytes */1000", 0, 0},
                      FileRangeCase{"TooMany", manyRanges(2000, 0), 416, "bytes */1000", 0, 0},
                      FileRangeCase{"PastTheEnd", "bytes=1000-1010", 416, "bytes */1000", 0, 0},
                      FileRangeCase{"NotBytes", "items=0-1", 200, "", 0, 1000},
                      FileRangeCase{"Malformed", "bytes=abc", 200, "", 0, 1000}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
