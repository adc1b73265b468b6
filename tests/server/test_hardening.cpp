// The service against hostile clients: credentials checked on the head, bodies limited whatever
// their encoding, slow clients cut at their deadlines, the connection cap per address, byte-range
// floods, and addresses that never come from the request's Host header.
#include <fstream>

#include "bank_server.h"
#include "raw_http.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;
using rawhttp::RawConnection;
namespace fs = std::filesystem;

// A feedback mail of about `bytes` bytes, sent in chunks of 1 KiB.
std::string chunkedPost(const std::string &path, const std::string &auth, std::size_t bytes) {
    // The JSON around the filler adds 40 bytes, so asking for 1000 gives a body of 1040.
    const std::string body = R"({"email":"a","subject":"b","message":")" + std::string(bytes, 'm') + "\"}";
    // auth goes in between header lines as it is, so it must be empty or consist of whole lines
    // with their line ends.
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + auth +
                    "Transfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 1024) {
        // substr() stops at the end of the body, so the last chunk may be shorter. A 1040-byte
        // body makes chunks of 1024 and 16 bytes.
        const std::string piece = body.substr(at, 1024);
        char line[16];
        // Chunk sizes are written in hexadecimal: 1024 goes out as "400" and 16 as "10".
        std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
        r += line + piece + "\r\n";
    }
    // The chunk of size zero and the empty line end the body; without them the service would keep
    // waiting for more.
    return r + "0\r\n\r\n";
}

// Includes the line end, so it can be placed directly between other header lines.
std::string authLine() { return "AUTHORIZATION: " + basicHeader(kCredentials) + "\r\n"; }

class ServerHardening : public SharedBankSuite<ServerHardening> {};

TEST_F(ServerHardening, ChunkedBodyOverTheLimitIsRefusedAndNothingStored) {
    // The same request within the limit is stored, so the refusal is the size's alone.
    RawConnection fits(bank->server->port());
    ASSERT_TRUE(fits.send(chunkedPost("/api/email", authLine(), 1000)));
    auto stored = fits.readResponse();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200) << stored->body;

    // Taken after the first mail was stored, so the comparison at the end covers the refused
    // request alone.
    const StoreStats before = bank->stats();
    RawConnection c(bank->server->port());
    // 80 chunks of 1024 bytes and a last one of 40. No Content-Length announces the total, so the
    // service has to count as it reads.
    ASSERT_TRUE(c.send(chunkedPost("/api/email", authLine(), 80 * 1024)));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_TRUE(parsed({r->status, r->body, {}})["error"].is_string());
    // Unread chunks could otherwise be taken for the start of a next request, so the connection
    // has to end with the refusal.
    EXPECT_TRUE(c.waitClosed());
    EXPECT_TRUE(bank->stats() == before);
}

TEST_F(ServerHardening, CredentialsAreCheckedBeforeTheBodyIsRead) {
    // A 200 MB chunked body is announced; the refusal comes on the head alone.
    RawConnection c(bank->server->port());
    // BEBC200 is hexadecimal for 200,000,000. Only 4096 of those bytes are sent, so a service that
    // waited for the whole body before checking credentials would have nothing to answer yet.
    ASSERT_TRUE(c.send("POST /api/error HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "BEBC200\r\n" + std::string(4096, 'x')));
    auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->header("WWW-Authenticate"), "Basic realm=\"orbitune-web\", charset=\"UTF-8\"");
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(c.waitClosed());
}

TEST(ServerHardeningMedia, AddressesComeFromThePublicUrlOrTheListenAddress) {
    BankServer plain(BankServer::Content::DemoCatalogue);
    // The option ends in a slash but the base expected below does not, so joining it with
    // "/api/stream/" must not produce a double slash.
    BankServer behindProxy(BankServer::Content::DemoCatalogue, {"--public-url", "https://media.example.org/orbitune/"});
    for (const auto &[server, base] : {std::pair{&plain, plain.server->baseUrl()},
                                      std::pair{&behindProxy, std::string("https://media.example.org/orbitune")}}) {
        // Takes the id from a real question, so both addresses below refer to a clip the service
        // knows.
        const std::string first = json::parse(server->server->get("/api/question/genre/1/rock/1960/2026/normal").body)[0]["YouTubeVideoID"];
        for (const std::string path : {"/api/question/getyoutubeurl/" + first, "/watch?v=" + first}) {
            RawConnection c(server->server->port());
            // The connection goes to the local port in both cases; only the Host header names
            // another place, and that name must not turn up in the body.
            ASSERT_TRUE(c.send("GET " + path + " HTTP/1.1\r\nHost: evil.example:666\r\n\r\n"));
            auto r = c.readResponse();
            ASSERT_TRUE(r);
            ASSERT_EQ(r->status, 200) << path;
            EXPECT_EQ(r->body.find("evil.example"), std::string::npos) << r->body;
            EXPECT_NE(r->body.find(base + "/api/stream/" + first), std::string::npos) << r->body;
        }
    }
}

TEST(ServerHardeningMedia, ManyRangesNeverSendMoreThanTheFile) {
    BankServer demo(BankServer::Content::DemoCatalogue);
    const std::string first = json::parse(demo.server->get("/api/question/genre/1/rock/1960/2026/normal").body)[0]["YouTubeVideoID"];
    const auto size = fs::file_size(demo.data / "media" / (first + ".mp4"));
    // 2001 ranges that each cover the whole file. Answering them literally would send the file
    // 2001 times from a header of about 6 KB.
    std::string many = "bytes=0-";
    for (int i = 0; i < 2000; ++i) many += ",0-";
    std::string disjoint = "bytes=0-0";
    // Ten separate single bytes, at 0, 1000 and so on up to 9000. They add up to only ten bytes
    // and are still refused, so the total size is not the only criterion.
    for (int i = 1; i < 10; ++i) disjoint += "," + std::to_string(i * 1000) + "-" + std::to_string(i * 1000);
    // The three parts overlap or touch and together cover bytes 0 to 2999. Merged they make 3000
    // bytes; sent one by one they would make 3500.
    const std::string overlapping = "bytes=0-999,500-1999,2000-2999";
    struct Case {
        std::string range;
        int status;
        std::uint64_t bytes;
    };
    for (const Case &k : {Case{many, 416, 0}, Case{disjoint, 416, 0}, Case{overlapping, 206, 3000}}) {
        RawConnection c(demo.server->port());
        ASSERT_TRUE(c.send("GET /api/stream/" + first + " HTTP/1.1\r\nHost: x\r\nRange: " + k.range + "\r\n\r\n"));
        auto r = c.readResponse();
        ASSERT_TRUE(r);
        // The first case's header is 6008 characters long, so only its start is printed.
        EXPECT_EQ(r->status, k.status) << k.range.substr(0, 40);
        if (k.status == 416) {
            EXPECT_EQ(r->header("Content-Range"), "bytes */" + std::to_string(size));
        } else {
            EXPECT_EQ(r->body.size(), k.bytes);
            EXPECT_EQ(r->header("Content-Range"), "bytes 0-2999/" + std::to_string(size));
        }
        EXPECT_LE(r->body.size(), size);
    }
}

TEST(ServerHardeningLimits, SlowClientsAreCutAtTheirDeadlines) {
    BankServer bank(BankServer::Content::TestBank, {"--head-timeout", "1", "--body-timeout", "1", "--idle-timeout", "1"});
    const int port = bank.server->port();
    // Each connection stalls at a different stage: before any byte, inside the head, inside the
    // body, and after a complete exchange.
    RawConnection silent(port), slowHead(port), slowBody(port), idle(port);
    // The empty line that ends the head is missing, so the request remains incomplete.
    ASSERT_TRUE(slowHead.send("GET /geo/json HTTP/1.1\r\nHost: x\r\n"));
    // Announces 100 bytes and sends four.
    ASSERT_TRUE(slowBody.send("POST /api/email HTTP/1.1\r\n" + authLine() + "Content-Length: 100\r\n\r\n{\"em"));
    ASSERT_TRUE(idle.send("GET /geo/json HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The answer has to be read first. Only then is this connection waiting between requests,
    // which is the state the idle timeout applies to.
    ASSERT_TRUE(idle.readResponse());
    for (RawConnection *c : {&silent, &slowHead, &slowBody, &idle}) EXPECT_TRUE(c->waitClosed());
    EXPECT_EQ(bank.stats().feedback, 0);
}

TEST(ServerHardeningLimits, ConnectionsPerAddressAreCapped) {
    BankServer bank(BankServer::Content::TestBank, {"--max-connections-per-address", "2"});
    const int port = bank.server->port();
    // Gives 0 when sending fails or no response arrives, which differs from every real status.
    auto answers = [](RawConnection &c) {
        if (!c.send("GET /geo/json HTTP/1.1\r\nHost: x\r\n\r\n")) return 0;
        auto r = c.readResponse();
        return r ? r->status : 0;
    };
    RawConnection one(port), two(port);
    // Getting an answer on both proves that the service has taken them on before the third one
    // opens. They stay in scope, so both still count against the cap.
    ASSERT_EQ(answers(one), 200);
    ASSERT_EQ(answers(two), 200);
    RawConnection three(port);
    // Nothing was sent on this connection: the 503 comes for connecting alone.
    auto refused = three.readResponse();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(parsed({refused->status, refused->body, {}})["error"].is_string());
    // The cap is counted per address, so a connection using another loopback address is answered
    // while the first two are still open.
    RawConnection elsewhere(port, "127.0.0.3");
    EXPECT_EQ(answers(elsewhere), 200);
}

}  // namespace
}  // namespace orbitune::web::testing
