// What a hostile player tries with an ordinary token: keys that cannot be served, reading another
// player's address through queries and streams, guessing passwords in parallel, flooding streams and
// bodies, filling a node, odd leaderboard entries, evicting several entries, flooding reset mails.
#include "cloud_fixture.h"
#include "raw_http.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace cloudtest;
using namespace std::chrono_literals;

namespace {

// Every server made by the fixture's start receives this key, so operator requests keep working
// after a restart.
const std::string kAdmin = "hostile-operator-key-3";

// The name is captured by value because the parameter is gone once the function returns, while the
// predicate is still used by waitFor.
auto named(const std::string& name)
{
    return [name](const EventStream::Event& e) { return e.name == name; };
}

// The string constructor can repeat one char but not a sequence, and é takes two bytes in UTF-8. A
// count of zero or less gives an empty string.
std::string repeated(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A file that cannot be opened reads as empty, so a search in it finds nothing and the caller's
// check fails rather than this helper. The text is a snapshot of the moment of the call.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts with one server and two signed-up players on a private data folder. The server
// is held by pointer so that a test can stop it and start another with different limits on the
// same folder. The sessions outlive such a restart, as later requests with their tokens show, but
// the client stays bound to the first server's port; a restarting test needs a new client.
class CloudHostile : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    // The initialiser calls a member function that reads data, so data has to be declared above
    // it.
    std::unique_ptr<CloudProcess> server = start({});
    CloudClient client{server->port()};
    Session alice = client.signUp("alice@example.com");
    Session bob = client.signUp("bob@example.com");

    std::unique_ptr<CloudProcess> start(std::vector<std::string> args)
    {
        // Small limits make each cap reachable in a few steps: three entries fill a board, three
        // streams fill an account and eight fill an address. A test's own options are appended
        // after these, so an option given twice comes last with the test's value.
        std::vector<std::string> base = {"--keep-alive", "1", "--max-leaders", "3", "--streams-per-address", "8",
                                         "--streams-per-account", "3", "--stream-backlog", "65536"};
        base.insert(base.end(), args.begin(), args.end());
        return std::make_unique<CloudProcess>(data, base, 0,
                                              std::vector<std::string>{"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin});
    }
    // The token goes into the query string because raw requests take a finished target and add no
    // credentials of their own.
    std::string authed(const std::string& path, const Session& s) { return "/" + path + ".json?auth=" + s.idToken; }
    // The entry is well formed except where a test changes it, so a refusal can be traced to the
    // changed field, the player's rights or the state of the board.
    Json entry(int score) { return {{"score", score}, {"country", "Spain"}, {"name", "N"}, {"round", 2}, {"level", 1},
                                    {"photourl", "Graphics/Avatar/male/1"}}; }
};

// ---- keys ----

struct BadKey {
    const char* name;
    std::string encoded;   // as it appears in the URL
};

class CloudHostileKeys : public CloudHostile, public ::testing::WithParamInterface<BadKey> {};

TEST_P(CloudHostileKeys, AreRefusedAndNothingIsStored)
{
    const std::string node = "users/" + alice.uid;
    // The stream is opened before the bad writes, and its first put carries the current value.
    // Waiting for that put proves the listener is registered, so an event caused by a refused
    // write could not slip by unseen.
    EventStream watcher(server->port(), node);
    ASSERT_TRUE(watcher.waitFor(named("put"), 10s));

    for (const char* method : {"PUT", "PATCH", "POST"}) {
        // The body is valid and the token is the owner's, which leaves the key as the reason for
        // the 400.
        Reply r = client.raw(method, "/" + node + "/" + GetParam().encoded + ".json?auth=" + alice.idToken, "{\"a\":1}");
        EXPECT_EQ(r.status, 400) << method << " " << r.raw;
    }
    EXPECT_EQ(client.raw("GET", "/" + node + "/" + GetParam().encoded + ".json", "").status, 400);
    // The same bytes are tried as an ordering path, since a query names keys too. The answer must
    // be 400, not an empty result.
    EXPECT_EQ(client.get("users", {}, "orderBy=%22" + GetParam().encoded + "%22").status, 400);

    // Everything stays servable: the player's node, the experience list, and the stream.
    EXPECT_TRUE(client.get(node).body.is_null());
    EXPECT_EQ(client.get("users", {}, "orderBy=%22stat%2FTotalKP%22&limitToLast=100").status, 200);
    ASSERT_EQ(client.put(node + "/stat/Level", 2, alice.idToken).status, 200);
    EventStream::Event e;
    // The next put after the initial one must be for stat/Level. Had one of the refused writes
    // been announced, its path would arrive here first.
    ASSERT_TRUE(watcher.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["path"], "/stat/Level");
}

// %C0%AF and %E0%80%AF are overlong spellings of the slash, %2F. %ED%A0%80 encodes U+D800, half of
// a surrogate pair, and %F4%90%80%80 encodes U+110000, one past the last code point. a%E2%82 lacks
// the third byte of its sequence. %C2%85 is well-formed UTF-8 but encodes the control U+0085, so
// checking the encoding alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Keys, CloudHostileKeys,
    ::testing::Values(BadKey{"OverlongSlash", "%C0%AF"}, BadKey{"OverlongThreeBytes", "%E0%80%AF"},
                      BadKey{"Surrogate", "%ED%A0%80"}, BadKey{"AboveUnicode", "%F4%90%80%80"},
                      BadKey{"Truncated", "a%E2%82"}, BadKey{"StrayContinuation", "%80"},
                      BadKey{"C1Control", "%C2%85"}, BadKey{"C0Control", "a%01b"}, BadKey{"Delete", "%7F"},
                      BadKey{"Dot", "a.b"}, BadKey{"Dollar", "%24x"}, BadKey{"Hash", "%23x"},
                      BadKey{"Bracket", "%5Bx%5D"}, BadKey{"TooLong", std::string(769, 'k')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudHostile, KeysInsideABodyFollowTheSameRule)
{
    const std::string node = "users/" + alice.uid;
    // A C1 control escaped in JSON text, a forbidden character, an overlong sequence in raw bytes.
    for (const std::string body : {std::string(R"({"a\u0085b": 1})"), std::string(R"({"x": {"a$b": 1}})"), std::string("{\"\xC0\xAF\": 1}")}) {
        // The bodies are sent as raw text because the JSON library throws when asked to dump a
        // string with invalid UTF-8. Both methods are tried, as a replacement and an update take
        // different keys from the body.
        EXPECT_EQ(client.raw("PUT", authed(node, alice), body).status, 400) << body;
        EXPECT_EQ(client.raw("PATCH", authed(node, alice), body).status, 400) << body;
    }
    EXPECT_TRUE(client.get(node).body.is_null());
    // Well-formed text of any script is a fine key.
    ASSERT_EQ(client.put(node + "/challenges/artists/%C3%A9t%C3%A9-%E2%9C%93", {{"level", 2}}, alice.idToken).status, 200);
    // The path was percent-encoded when written; the key comes back decoded, so the comparison
    // uses the characters themselves.
    EXPECT_EQ(client.get(node + "/challenges/artists").body, (Json{{"été-✓", {{"level", 2}}}}));
}

TEST_F(CloudHostile, AStoreWithUnservableKeysIsReportedAndTheyAreQuarantined)
{
    // Valid data is stored beside the keys to be planted, so the test can tell setting aside
    // single rows from dropping whole nodes.
    ASSERT_EQ(client.patch("Leaders/rock/" + alice.uid, entry(10), alice.idToken).status, 200);
    ASSERT_EQ(client.put("users/" + alice.uid + "/stat", {{"TotalKP", 5}}, alice.idToken).status, 200);
    // Resetting ends the process, so the database file is free to be opened here and the next
    // start has to read it afresh.
    server.reset();
    {
        // What an older build let through: raw bytes that are not UTF-8 in keys.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data + "/cloud.db").c_str(), &db), SQLITE_OK);
        // A stored path has the byte 0x1F before each segment. One row goes below Alice's node and
        // one into the indexed board, since reads of the two take different routes: a plain read
        // of the tree and an ordered query.
        for (const std::string& path : {"\x1fusers\x1f" + alice.uid + "\x1f\xC0\xAF", std::string("\x1fLeaders\x1frock\x1f\xED\xA0\x80\x1fscore")}) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO node(path, value) VALUES(?1, '1')", -1, &st, nullptr), SQLITE_OK);
            // The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite copy the bytes,
            // so the loop's string may go away before the statement does.
            sqlite3_bind_text(st, 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            // A statement left open would make sqlite3_close fail with a busy error and keep the
            // file open while the server starts.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    server = start({});
    CloudClient again(server->port());
    // The report is looked for on standard error by one word, so its remaining wording may change
    // freely.
    EXPECT_NE(fileText(server->stderrFile()).find("quarantine"), std::string::npos);
    Reply users = again.get("users");
    ASSERT_EQ(users.status, 200) << users.raw;
    // The comparison is exact: the valid stat must survive and the planted key beside it must be
    // gone.
    EXPECT_EQ(users.body[alice.uid], (Json{{"stat", {{"TotalKP", 5}}}}));
    // The limit leaves room for three entries, yet one comes back. The planted score is therefore
    // out of the order index as well as out of the tree.
    Reply board = again.get("Leaders/rock", {}, "orderBy=%22score%22&limitToFirst=3");
    ASSERT_EQ(board.status, 200) << board.raw;
    EXPECT_EQ(board.body.size(), 1u);
    EXPECT_EQ(again.get("users", {}, "orderBy=%22stat%2FTotalKP%22&limitToLast=100").status, 200);
}

// ---- the private address ----

struct OracleQuery {
    const char* name;
    std::string node;    // "{alice}" stands for her uid
    std::string query;
};

class CloudHostileOracle : public CloudHostile, public ::testing::WithParamInterface<OracleQuery> {
protected:
    // Alice already exists here, because members are initialised before SetUp runs. A failed
    // assertion at this point skips the test body, so no case can pass merely because there was no
    // address to find.
    void SetUp() override
    {
        ASSERT_EQ(client.put("users/" + alice.uid + "/info", {{"Name", "Alice"}, {"Email", alice.email}}, alice.idToken).status,
                  200);
    }
    std::string node()
    {
        std::string n = GetParam().node;
        // The 7 is the length of the placeholder. Nodes without it are returned unchanged.
        if (auto i = n.find("{alice}"); i != std::string::npos)
            n.replace(i, 7, alice.uid);
        return n;
    }
};

TEST_P(CloudHostileOracle, OrderingByAnotherPlayersAddressIsRefused)
{
    // The whole query is refused instead of having the address cut from its answer. Whether Alice
    // appears in a result for equalTo, or where she stands in an order, would already tell
    // something about her address.
    EXPECT_EQ(client.get(node(), {}, GetParam().query).status, 403);
    EXPECT_EQ(client.get(node(), bob.idToken, GetParam().query).status, 403);
    // Streams accept the same query parameters and must apply the same rule. The wait returns
    // false because no put arrives, and the status then tells a refusal from a mere timeout.
    EventStream s(server->port(), node(), bob.idToken, GetParam().query);
    EXPECT_FALSE(s.waitFor(named("put"), 10s));
    EXPECT_EQ(s.status(), 403);
}

// BelowThePlayer starts one level deeper: it orders the children of Alice's own node by Email,
// which reaches info/Email without naming info. The rule therefore has to look at node and
// ordering path together.
INSTANTIATE_TEST_SUITE_P(
    Queries, CloudHostileOracle,
    ::testing::Values(OracleQuery{"EqualTo", "users", "orderBy=%22info%2FEmail%22&equalTo=%22alice%40example.com%22"},
                      OracleQuery{"Range", "users", "orderBy=%22info%2FEmail%22&startAt=%22a%22&endAt=%22b%22"},
                      OracleQuery{"Order", "users", "orderBy=%22info%2FEmail%22&limitToFirst=1"},
                      OracleQuery{"BelowThePlayer", "users/{alice}", "orderBy=%22Email%22&startAt=%22a%22"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudHostile, AddressesAreHiddenBeforeFiltersAndOnlyTheOwnerOrdersByHers)
{
    ASSERT_EQ(client.put("users/" + alice.uid + "/info", {{"Name", "Alice"}, {"Email", alice.email}}, alice.idToken).status,
              200);
    const std::string info = "users/" + alice.uid + "/info";
    // Filtering the info record by value: the address is not there to be matched, for anyone but her.
    for (const std::string& token : {std::string(), bob.idToken}) {
        // A null answer for a correct guess looks just like one for a wrong guess.
        EXPECT_TRUE(client.get(info, token, "orderBy=%22$value%22&equalTo=%22alice%40example.com%22").body.is_null());
        // Both "Alice" and the address sort at or after "A", because lower-case letters follow
        // upper-case ones in byte order. Just the name comes back, so the range itself is not what
        // removes the address.
        EXPECT_EQ(client.get(info, token, "orderBy=%22$value%22&startAt=%22A%22").body, (Json{{"Name", "Alice"}}));
        // Email sorts before Name. If the address were removed after the limit, it would use up
        // the one place and the answer would be empty; getting Name shows that hiding comes first.
        EXPECT_EQ(client.get(info, token, "orderBy=%22$key%22&limitToFirst=1").body, (Json{{"Name", "Alice"}}));
    }
    EXPECT_EQ(client.get(info, alice.idToken, "orderBy=%22$value%22&equalTo=%22alice%40example.com%22").body,
              (Json{{"Email", alice.email}}));
    // The owner may also order from one level up, the position that is refused to others.
    EXPECT_EQ(client.get("users/" + alice.uid, alice.idToken, "orderBy=%22Email%22").status, 200);
    // Ordering everybody by address is refused even to a player who may read her own.
    EXPECT_EQ(client.get("users", alice.idToken, "orderBy=%22info%2FEmail%22").status, 403);
    // The operator may run the query that is refused to every player above.
    EXPECT_EQ(client.get("users", kAdmin, "orderBy=%22info%2FEmail%22").status, 200);
}

TEST_F(CloudHostile, AQueriedStreamDoesNotAnnounceAnAddress)
{
    const std::string info = "users/" + alice.uid + "/info";
    ASSERT_EQ(client.put(info + "/Name", "Alice", alice.idToken).status, 200);
    // The stream is opened while the node holds just the name, so Bob's first result gives a known
    // starting point.
    EventStream bobs(server->port(), info, bob.idToken, "orderBy=%22$value%22");
    EventStream::Event e;
    ASSERT_TRUE(bobs.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["data"], (Json{{"Name", "Alice"}}));

    // Two writes follow in a fixed order: one that Bob must not notice and one that he must. The
    // second serves as a marker, so the test need not wait for silence to prove that nothing came.
    ASSERT_EQ(client.put(info + "/Email", alice.email, alice.idToken).status, 200);
    ASSERT_EQ(client.put(info + "/Name", "Alicia", alice.idToken).status, 200);
    // The first result after the address was written is the one that changed what Bob may see.
    ASSERT_TRUE(bobs.waitFor(named("put"), 10s, &e));
    // An event caused by the address alone would arrive first and still carry the name Alice, even
    // with the address stripped, and this comparison would fail.
    EXPECT_EQ(e.data["data"], (Json{{"Name", "Alicia"}}));
}

// ---- sign-in and reset mails ----

TEST_F(CloudHostile, WrongPasswordsSentAtOnceAreAllCounted)
{
    constexpr int kAttempts = 100;
    // Room for every attempt's connection from this one address.
    server.reset();
    server = start({"--streams-per-address", "200"});
    // The fixture's client is shadowed on purpose, since the server it was connected to has been
    // stopped.
    CloudClient client(server->port());
    // The counters are changed from many threads at once, so they are atomic.
    std::atomic<int> checked{0}, refused{0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because every thread is joined before those variables go out of
    // scope.
    for (int i = 0; i < kAttempts; ++i)
        threads.emplace_back([&, i] {
            CloudClient c(server->port());
            // The same address written differently counts as one.
            const std::string email = i % 2 ? "  Alice@Example.COM " : alice.email;
            const std::string code = CloudClient::errorCode(
                c.auth("signInWithPassword", {{"email", email}, {"password", "wrong-" + std::to_string(i)}}));
            // INVALID_PASSWORD means the password was really compared, so these are the guesses
            // that got through. The other code is matched as a prefix, because text may follow it.
            if (code == "INVALID_PASSWORD")
                ++checked;
            else if (code.rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0)
                ++refused;
        });
    for (auto& t : threads)
        t.join();
    // Counting a failure only after the slow comparison would let many parallel guesses pass
    // before the first was recorded. At most five may be compared, however the threads interleave.
    EXPECT_LE(checked.load(), 5);
    // Each attempt must end in one of the two answers. A dropped connection or another error would
    // raise neither counter and leave the sum below 100.
    EXPECT_EQ(checked + refused, kAttempts);
    // Even the correct password is refused now, so a guesser cannot learn from the answer that it
    // was right.
    Reply right = client.auth("signInWithPassword", {{"email", alice.email}, {"password", "correct horse 1"}});
    EXPECT_EQ(CloudClient::errorCode(right).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u) << right.raw;
    // Bob signs in from the same client, so the block belongs to the account rather than to the
    // connection's address. His spelling also shows that spaces and case are ignored on success
    // too.
    EXPECT_EQ(client.auth("signInWithPassword", {{"email", " BOB@example.com"}, {"password", "correct horse 1"}}).status, 200);
}

TEST_F(CloudHostile, ResetMailsAreLimitedPerAddressAndPerClient)
{
    server = start({"--reset-mails-per-address", "5", "--reset-mails-per-client", "12"});
    CloudClient c(server->port());
    // The lambda keeps one client for every request, so they all count against the same per-client
    // limit.
    auto reset = [&](const std::string& email) {
        return c.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}});
    };
    auto tooMany = [](const Reply& r) { return CloudClient::errorCode(r).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0; };
    int sent = 0;
    // Two spellings of one address alternate, and each success adds one. Counting them separately
    // would let all ten through, five for each spelling.
    for (int i = 0; i < 10; ++i)
        sent += reset(i % 2 ? alice.email : " ALICE@example.com").status == 200;
    EXPECT_EQ(sent, 5);
    // The outbox is read after the loop and its reset codes are counted, which shows that a
    // refused request wrote no mail in spite of its answer.
    const std::string outbox = fileText(data + "/outbox.txt");
    size_t mails = 0;
    // Each search begins one character past the last match, so the loop moves forward and stops at
    // npos.
    for (size_t at = outbox.find("oobCode="); at != std::string::npos; at = outbox.find("oobCode=", at + 1))
        ++mails;
    EXPECT_EQ(mails, 5u);
    // The same client asking for other addresses, known or not, runs out after its twelfth request.
    EXPECT_EQ(CloudClient::errorCode(reset("nobody@example.com")), "EMAIL_NOT_FOUND");
    // The ten requests for Alice count in full, including the five refused ones. The unknown
    // address is the eleventh and this is the twelfth, so the next request is over the limit
    // although Bob has had just one mail.
    EXPECT_EQ(reset(bob.email).status, 200);
    EXPECT_TRUE(tooMany(reset(bob.email)));
    // An unknown address now gets the same refusal as a known one, so the answer no longer tells
    // whether it is registered.
    EXPECT_TRUE(tooMany(reset("other@example.com")));
}

// ---- floods ----
TEST_F(CloudHostile, StoredReportsAreLimitedPerClient)
{
    server.reset();
    server = start({"--inbox-per-client", "5"});
    CloudClient c(server->port());
    const Json event = {{"appInstanceId", "flood"}, {"events", {{{"name", "game_play_start"}}}}};
    int stored = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        const int status = c.raw("POST", "/v1/analytics/events", event.dump()).status;
        // A comparison adds 0 or 1. Keeping two counters means a third kind of answer would show
        // up as a wrong total.
        stored += status == 200;
        refused += status == 429;
    }
    EXPECT_EQ(stored, 5);
    // Twelve reports less the five stored leaves seven.
    EXPECT_EQ(refused, 7);
    // Crash reports draw on the same allowance as analytics events, and presenting a player's
    // token does not open a new one.
    EXPECT_EQ(c.raw("POST", "/v1/crash/reports?auth=" + alice.idToken, Json{{"message", "m"}}.dump()).status, 429);
}


TEST_F(CloudHostile, StreamsAreCappedPerAddressAndPerAccount)
{
    // The streams are kept in a vector because destroying one closes it and would free its place.
    std::vector<std::unique_ptr<EventStream>> alices;
    for (int i = 0; i < 3; ++i) {
        alices.push_back(std::make_unique<EventStream>(server->port(), "Leaders/pop", alice.idToken));
        ASSERT_TRUE(alices.back()->waitFor(named("put"), 10s));
    }
    EventStream fourth(server->port(), "Leaders/pop", alice.idToken);
    EXPECT_FALSE(fourth.waitFor(named("put"), 10s));
    // Alice holds three of the address's eight places, so this refusal comes from the account
    // limit of three.
    EXPECT_EQ(fourth.status(), 429);

    std::vector<std::unique_ptr<EventStream>> guests;
    // Five guests and Alice's three streams make exactly eight. The refused fourth stream must not
    // have kept a place, or the last guest would fail here.
    for (int i = 0; i < 5; ++i) {
        guests.push_back(std::make_unique<EventStream>(server->port(), "Leaders/pop"));
        ASSERT_TRUE(guests.back()->waitFor(named("put"), 10s));
    }
    EventStream ninth(server->port(), "Leaders/pop");
    EXPECT_FALSE(ninth.waitFor(named("put"), 10s));
    // A guest has no account, so this refusal can come from the address limit alone.
    EXPECT_EQ(ninth.status(), 429);
    // A crowd of stream requests from one address holds no thread: other clients are served at once.
    std::vector<std::unique_ptr<rawhttp::RawConnection>> crowd;
    // Nobody reads these answers, and the connections stay open until the crowd is cleared. If
    // each one held a worker thread, the request below would have to wait.
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(std::make_unique<rawhttp::RawConnection>(server->port()));
        crowd.back()->send("GET /Leaders/pop.json HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    }
    // The second argument makes this connection come from another loopback address, so the first
    // address's limits do not apply to it.
    rawhttp::RawConnection other(server->port(), "127.0.0.2");
    ASSERT_TRUE(other.send("GET /Leaders.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto answer = other.readResponse();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);
    crowd.clear();
    // Ordinary requests are still served, and a closed stream frees its place.
    EXPECT_EQ(client.get("Leaders").status, 200);
    // The server notices the closed stream at its next keep-alive at the latest.
    guests.pop_back();
    bool reopened = false;
    // A single attempt could come too early, so it is repeated for up to 30 seconds with a short
    // pause after each refusal. The steady clock keeps the deadline right even if the system time
    // is changed.
    for (auto until = std::chrono::steady_clock::now() + 30s; !reopened && std::chrono::steady_clock::now() < until;) {
        EventStream again(server->port(), "Leaders/pop");
        reopened = again.waitFor(named("put"), 10s);
        if (!reopened)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(reopened);
}

TEST_F(CloudHostile, AListenerThatFallsBehindIsDropped)
{
    const std::string node = "users/" + alice.uid + "/blob";
    // A raw connection is used so that this test decides when bytes are read; unread data then
    // piles up on the server's side.
    rawhttp::RawConnection slow(server->port());
    ASSERT_TRUE(slow.send("GET /" + node + ".json HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n"));
    ASSERT_FALSE(slow.endedWithin(10000));   // the answer has begun: the listener is registered
    // Far more than the socket buffers and the 64 KiB queue hold, while the listener reads nothing.
    const int writes = 400;
    // 400 values of about 60,000 bytes make some 24 MB against a queue of 65,536 bytes. Each value
    // carries its number between two # signs, so that it can be recognised later. Every write must
    // also succeed, since a stalled listener may not hold up the writer.
    for (int i = 0; i < writes; ++i)
        ASSERT_EQ(client.put(node, "#" + std::to_string(i) + "#" + std::string(60000, 'x'), alice.idToken).status, 200);
    // The stream has ended without the last value.
    auto answer = slow.readResponse(60000);
    ASSERT_TRUE(answer.has_value());
    // The head was sent before the listener fell behind, so the status stays 200 and the drop
    // shows as an early end of the body.
    EXPECT_EQ(answer->status, 200);
    // The marker searched for is #399#. The signs on both sides keep it from matching part of
    // another number.
    EXPECT_EQ(answer->body.find("#" + std::to_string(writes - 1) + "#"), std::string::npos);
    // Reconnecting gives the current value.
    EventStream fresh(server->port(), node);
    EventStream::Event e;
    ASSERT_TRUE(fresh.waitFor(named("put"), 10s, &e));
    // Five characters are compared because #399# is five long; a write count with more digits
    // would need a longer prefix.
    EXPECT_EQ(e.data["data"].get<std::string>().substr(0, 5), "#" + std::to_string(writes - 1) + "#");
}

TEST_F(CloudHostile, BodiesAreCheckedFromTheHeadAndBounded)
{
    const std::string mine = authed("users/" + alice.uid + "/x", alice);
    // Refused before a byte of the body is sent: no token, someone else's node, an operator's node.
    for (const std::string& target : {"/users/" + alice.uid + "/x.json", authed("users/" + alice.uid + "/x", bob),
                                      authed("Tournaments/Daily", alice)}) {
        // The head announces 500,000,000 bytes and none follow. A server that waited for the body
        // before checking rights would not answer, so receiving a response at all is part of the
        // check.
        rawhttp::RawConnection c(server->port());
        ASSERT_TRUE(c.send("PUT " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 500000000\r\n\r\n"));
        auto r = c.readResponse();
        ASSERT_TRUE(r.has_value()) << target;
        EXPECT_EQ(r->status, 403) << target;
    }
    // Over the limit, by length or chunked.
    EXPECT_EQ(client.raw("PUT", mine, "\"" + std::string(2 * 1024 * 1024, 'a') + "\"").status, 413);
    {
        rawhttp::RawConnection c(server->port());
        ASSERT_TRUE(c.send("PUT " + mine + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
        // The size line is hexadecimal: 10000 is 65,536, the same as the 0x10000 spaces that
        // follow. Sixty-four such chunks make 4 MiB, and without a Content-Length the server has
        // to count the body as it arrives.
        const std::string chunk = std::string("10000\r\n") + std::string(0x10000, ' ') + "\r\n";
        // The loop stops at the first failed send, because the server may answer and close before
        // everything is sent.
        for (int i = 0; i < 64 && c.send(chunk); ++i) {
        }
        auto r = c.readResponse();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 413);
    }
    // Deeply nested values are refused while parsing.
    const std::string nested = std::string(60000, '[') + std::string(60000, ']');
    // These 120,000 bytes get 400 where the oversized bodies got 413, so the depth is what refuses
    // them. The pair below fixes the boundary: 32 levels pass and 33 do not.
    EXPECT_EQ(client.raw("PUT", mine, nested).status, 400);
    EXPECT_EQ(client.raw("PUT", mine, std::string(32, '[') + std::string(32, ']')).status, 200);
    EXPECT_EQ(client.raw("PUT", mine, std::string(33, '[') + std::string(33, ']')).status, 400);
    // The accepted value consists of nested empty arrays. Empty containers hold no value, so the
    // node still reads as null despite the 200.
    EXPECT_TRUE(client.get("users/" + alice.uid + "/x").body.is_null());
}

TEST_F(CloudHostile, APlayersOwnNodesAreCapped)
{
    const std::string big(40000, 'b');
    for (const std::string& node : {"users/" + alice.uid, "multiplayer/" + alice.uid}) {
        ASSERT_EQ(client.put(node + "/a", big, alice.idToken).status, 200) << node;
        EXPECT_EQ(client.put(node + "/b", big, alice.idToken).status, 413) << node;
        EXPECT_EQ(client.patch(node, {{"c", big}}, alice.idToken).status, 413) << node;
        EXPECT_EQ(client.post(node, big, alice.idToken).status, 413) << node;
        EXPECT_EQ(client.put(node + "/z", std::string(200000, 'z'), alice.idToken).status, 413) << node;
        EXPECT_EQ(client.get(node, alice.idToken).body.size(), 1u) << node;
        // Replacing within the limit, and shrinking, still work.
        EXPECT_EQ(client.put(node + "/a", big + "c", alice.idToken).status, 200) << node;
        EXPECT_EQ(client.put(node + "/b", "small", alice.idToken).status, 200) << node;
        // What a removal frees can be used again, also after a restart.
        EXPECT_EQ(client.del(node + "/a", alice.idToken).status, 200) << node;
        EXPECT_EQ(client.patch(node, {{"b", big}, {"d", {{"e", "x"}}}}, alice.idToken).status, 200) << node;
        EXPECT_EQ(client.put(node + "/a", big, alice.idToken).status, 413) << node;
    }
    server.reset();
    {
        // A data folder from before the sizes were kept: they are counted at start.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data + "/cloud.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM own_size; DELETE FROM meta WHERE name = 'own_sizes'", nullptr, nullptr,
                               nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    server = start({});
    CloudClient again(server->port());
    EXPECT_EQ(again.put("users/" + alice.uid + "/a", big, alice.idToken).status, 413);
    EXPECT_EQ(again.put("users/" + alice.uid + "/b", big, alice.idToken).status, 200);
    // Nobody else can fill a player's node: rewards are the server's to write.
    EXPECT_EQ(again.put("users/" + alice.uid + "/rewards/" + bob.uid, {{"ToName", big}}, bob.idToken).status, 403);
}

TEST_F(CloudHostile, OneReadGathersABoundedNumberOfValues)
{
    server.reset();
    server = start({"--max-read", "1000"});
    CloudClient c(server->port());
    Json many = Json::object();
    // Each player gets 600 values: one node stays below the limit of 1000, while both together
    // come to 1200 and exceed it.
    for (int i = 0; i < 600; ++i)
        many["k" + std::to_string(i)] = i;
    ASSERT_EQ(c.put("users/" + alice.uid + "/challenges", many, alice.idToken).status, 200);
    ASSERT_EQ(c.put("users/" + bob.uid + "/challenges", many, bob.idToken).status, 200);
    Reply whole = c.get("users");
    EXPECT_EQ(whole.status, 400);
    EXPECT_EQ(whole.body["error"], "Data requested exceeds the maximum size that can be accessed with a single request.");
    EXPECT_EQ(c.get("users", {}, "orderBy=%22$key%22").status, 400);
    // A stream begins with the whole value of its node, so the same limit applies and is reported
    // by the status before any event.
    EventStream s(server->port(), "users");
    EXPECT_FALSE(s.waitFor(named("put"), 10s));
    EXPECT_EQ(s.status(), 400);
    // Smaller answers are served as ever.
    EXPECT_EQ(c.get("users/" + alice.uid + "/challenges").body.size(), 600u);
    // A shallow read gathers the two player keys, not the 1200 values beneath them.
    EXPECT_EQ(c.get("users", {}, "shallow=true").body.size(), 2u);
    // A query without an index reads the whole node before it limits; an indexed one reads what it answers.
    EXPECT_EQ(c.get("users", {}, "orderBy=%22$key%22&limitToFirst=1").status, 400);
    // The order index picks one player first, so at most that player's 600 values are read.
    EXPECT_EQ(c.get("users", {}, "orderBy=%22stat%2FTotalKP%22&limitToLast=1").status, 200);
}

// ---- leaderboards ----

struct EntryCase {
    const char* name;
    Json change;   // merged into a well-formed entry
    int status;
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};
class CloudHostileEntries : public CloudHostile, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CloudHostileEntries, KeepTheShapeTheGameWrites)
{
    Json e = entry(100);
    // The merge replaces fields of the same name and adds new ones at the top level, so each case
    // departs from a valid entry by a single field.
    e.update(GetParam().change);
    EXPECT_EQ(client.patch("Leaders/rock/" + alice.uid, e, alice.idToken).status, GetParam().status);
    // The player had no entry before, so null shows that a refused update stored none of its valid
    // fields either.
    if (GetParam().status != 200)
        EXPECT_TRUE(client.get("Leaders/rock/" + alice.uid).body.is_null());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CloudHostileEntries,
    ::testing::Values(EntryCase{"AsTheGameWritesIt", Json::object(), 200},
                      EntryCase{"HighestScore", {{"score", 600600000}, {"round", 1000}}, 200},
                      EntryCase{"ScoreTooHigh", {{"score", 1000000001}}, 403},
                      EntryCase{"HugeScore", {{"score", 1e300}}, 403},
                      EntryCase{"LongestName", {{"name", repeated("\xC3\xA9", 64)}}, 200},
                      EntryCase{"NameTooLong", {{"name", std::string(65, 'n')}}, 403},
                      EntryCase{"NestedName", {{"name", {{"first", "a"}}}}, 403},
                      EntryCase{"NumberName", {{"name", 5}}, 403},
                      EntryCase{"PhotoTooLong", {{"photourl", "https://" + std::string(505, 'p')}}, 403},
                      EntryCase{"TextRound", {{"round", "2"}}, 403},
                      EntryCase{"NegativeLevel", {{"level", -1}}, 403},
                      EntryCase{"ExtraPlainValue", {{"streak", 3}}, 200},
                      EntryCase{"ExtraNestedValue", {{"extra", {{"a", {{"b", 1}}}}}}, 403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudHostile, AnEvictionRemovesOnlyTheLowestEntryOfAFullBoard)
{
    // A board holds three entries here, so two more players are needed: one to fill it and one to
    // be left outside.
    Session carl = client.signUp("carl@example.com");
    Session dora = client.signUp("dora@example.com");
    ASSERT_EQ(client.patch("Leaders/rock/" + alice.uid, entry(10), alice.idToken).status, 200);
    ASSERT_EQ(client.patch("Leaders/rock/" + bob.uid, entry(10), bob.idToken).status, 200);
    ASSERT_EQ(client.patch("Leaders/rock/" + carl.uid, entry(20), carl.idToken).status, 200);
    // Alice and Bob tie for the lowest; the lowest is the first of them by key.
    const std::string first = std::min(alice.uid, bob.uid), second = std::max(alice.uid, bob.uid);

    // Dora may not clear two entries in one update, though the first of them is the lowest.
    // Removing the second on its own fails as well, because the tie is settled by key.
    EXPECT_EQ(client.patch("Leaders/rock", {{first, nullptr}, {second, nullptr}}, dora.idToken).status, 403);
    EXPECT_EQ(client.del("Leaders/rock/" + second, dora.idToken).status, 403);
    EXPECT_EQ(client.get("Leaders/rock").body.size(), 3u);

    // The lowest entry goes and the newcomer's arrives in a single update, so the board goes from
    // three entries to three.
    EXPECT_EQ(client.patch("Leaders/rock", {{first, nullptr}, {dora.uid, entry(30)}}, dora.idToken).status, 200);
    Json board = client.get("Leaders/rock").body;
    EXPECT_EQ(board.size(), 3u);
    EXPECT_FALSE(board.contains(first));
    EXPECT_TRUE(board.contains(second));
    // The board is no longer full after a player leaves it: nobody else's entry may go.
    ASSERT_EQ(client.del("Leaders/rock/" + dora.uid, dora.idToken).status, 200);
    // After Dora leaves, two of three places are taken. The second entry is now the lowest, which
    // was enough while the board was full, but with a place free there is nothing to make room
    // for.
    EXPECT_EQ(client.del("Leaders/rock/" + second, dora.idToken).status, 403);
}

} // namespace
