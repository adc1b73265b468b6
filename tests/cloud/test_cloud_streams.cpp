// Event streams and durability: listeners see writes as put/patch events relative to their path, lose
// what they may not read, end on expiry or account deletion, start again at once after a restart, scale to
// hundreds of listeners on one board; and every acknowledged write survives kill -9.
#include "cloud_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace cloudtest;
using namespace std::chrono_literals;

namespace {

// Given to the server through its environment, and again to the one started after a kill.
const std::string kAdmin = "streams-operator-key-7";

// Builds the predicate for waitFor. The name is captured by value, so the predicate stays valid
// after the argument is gone.
auto named(const std::string& name)
{
    return [name](const EventStream::Event& e) { return e.name == name; };
}

// The server sits behind a pointer so that a test can kill it and start another on the same data
// directory. The client is tied to the first server's port. The keep-alive setting of 1 lets a
// test see such an event well within its ten second wait.
class CloudStreams : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    std::unique_ptr<CloudProcess> server = std::make_unique<CloudProcess>(
        data, std::vector<std::string>{"--keep-alive", "1"}, 0,
        std::vector<std::string>{"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin});
    CloudClient client{server->port()};
};

// Every wait picks up after the events already taken, so the steps must stay in the order of the
// writes they look for.
TEST_F(CloudStreams, ListenerSeesWholeNodeThenOtherClientsChanges)
{
    Session writer = client.signUp("writer@example.com");
    ASSERT_EQ(client.patch("Leaders/rock/" + writer.uid, {{"score", 5}, {"name", "W"}}, writer.idToken).status, 200);
    // Opened after the first write, so the opening put already carries the score of 5.
    EventStream s(server->port(), "Leaders/rock");
    EventStream::Event e;
    ASSERT_TRUE(s.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(s.status(), 200);
    EXPECT_EQ(e.data["path"], "/");
    EXPECT_EQ(e.data["data"][writer.uid]["score"], 5);

    ASSERT_EQ(client.patch("Leaders/rock/" + writer.uid, {{"score", 9}}, writer.idToken).status, 200);
    ASSERT_TRUE(s.waitFor(named("patch"), 10s, &e));
    EXPECT_EQ(e.data["path"], "/" + writer.uid);
    // Just the changed field arrives; the name written earlier is not repeated.
    EXPECT_EQ(e.data["data"], (Json{{"score", 9}}));

    // A deletion has no event name of its own: it arrives as a put with null data.
    ASSERT_EQ(client.del("Leaders/rock/" + writer.uid, writer.idToken).status, 200);
    ASSERT_TRUE(s.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["path"], "/" + writer.uid);
    EXPECT_TRUE(e.data["data"].is_null());

    // A write above the listened node arrives as the node's new value.
    ASSERT_EQ(client.put("Leaders", {{"rock", {{"x", {{"score", 1}}}}}, {"pop", {{"y", {{"score", 2}}}}}}, kAdmin).status,
              200);
    // The operator's write replaced two boards, but the listener on rock gets rock's value alone,
    // at path "/", with no trace of pop.
    ASSERT_TRUE(s.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data, (Json{{"path", "/"}, {"data", {{"x", {{"score", 1}}}}}}));

    EXPECT_TRUE(s.waitFor(named("keep-alive"), 10s));
}

TEST_F(CloudStreams, ListenerDoesNotSeeOtherPlayersAddresses)
{
    Session alice = client.signUp("alice@example.com");
    Session bob = client.signUp("bob@example.com");
    EventStream bobs(server->port(), "users", bob.idToken);
    EventStream alices(server->port(), "users", alice.idToken);
    // Both opening puts are taken first, so the next put on each stream is the change made below.
    ASSERT_TRUE(bobs.waitFor(named("put"), 10s));
    ASSERT_TRUE(alices.waitFor(named("put"), 10s));
    ASSERT_EQ(client.put("users/" + alice.uid + "/info", {{"Name", "A"}, {"Email", alice.email}}, alice.idToken).status,
              200);
    EventStream::Event e;
    ASSERT_TRUE(bobs.waitFor(named("put"), 10s, &e));
    // One write reaches the two listeners in different forms: bob gets the name alone, alice also
    // her address.
    EXPECT_EQ(e.data["data"], (Json{{"Name", "A"}}));
    ASSERT_TRUE(alices.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["data"]["Email"], alice.email);

    // The address is changed before the level on purpose. If bob's next put is the level, the
    // earlier change was skipped, and no timeout is needed to prove it.
    ASSERT_EQ(client.put("users/" + alice.uid + "/info/Email", "new@example.com", alice.idToken).status, 200);
    ASSERT_EQ(client.put("users/" + alice.uid + "/stat/Level", 2, alice.idToken).status, 200);
    ASSERT_TRUE(bobs.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["path"], "/" + alice.uid + "/stat/Level");   // the address change never came
}

// With limitToLast=1 ordered by score, the result first holds a's 10. When b writes 20 the result
// becomes b alone, sent as a put at "/" although the write was a patch.
TEST_F(CloudStreams, QueriedListenerGetsTheWholeResultAgain)
{
    Session a = client.signUp("qa@example.com");
    Session b = client.signUp("qb@example.com");
    ASSERT_EQ(client.patch("Leaders/pop/" + a.uid, {{"score", 10}}, a.idToken).status, 200);
    EventStream s(server->port(), "Leaders/pop", {}, "orderBy=%22score%22&limitToLast=1");
    EventStream::Event e;
    ASSERT_TRUE(s.waitFor(named("put"), 10s, &e));
    EXPECT_TRUE(e.data["data"].contains(a.uid));
    ASSERT_EQ(client.patch("Leaders/pop/" + b.uid, {{"score", 20}}, b.idToken).status, 200);
    ASSERT_TRUE(s.waitFor(named("put"), 10s, &e));
    EXPECT_EQ(e.data["path"], "/");
    EXPECT_EQ(e.data["data"], (Json{{b.uid, {{"score", 20}}}}));
}

TEST_F(CloudStreams, StreamEndsWhenTheAccountIsDeleted)
{
    Session s = client.signUp("leaving@example.com");
    EventStream stream(server->port(), "users/" + s.uid, s.idToken);
    ASSERT_TRUE(stream.waitFor(named("put"), 10s));
    ASSERT_EQ(client.auth("delete", {{"idToken", s.idToken}}).status, 200);
    // The open stream is told of the deletion; a new one with the same token is refused from the
    // start with 401.
    EXPECT_TRUE(stream.waitFor(named("cancel"), 10s));
    EventStream refused(server->port(), "users/" + s.uid, s.idToken);
    // The wait comes before the status check, giving the server time to answer.
    EXPECT_FALSE(refused.waitFor(named("put"), 5s));
    EXPECT_EQ(refused.status(), 401);
}

// A lifetime of two seconds leaves time to open the stream and take its first put before expiry.
// The board can be read without a token, yet a stream opened with one still ends with it.
TEST(CloudStreamsExpiry, StreamIsRevokedWhenTheTokenExpires)
{
    TempDir tmp;
    CloudProcess server(tmp.path() + "/data", {"--token-lifetime", "2"});
    CloudClient client(server.port());
    Session s = client.signUp("expiring@example.com");
    EventStream stream(server.port(), "Leaders", s.idToken);
    ASSERT_TRUE(stream.waitFor(named("put"), 10s));
    EXPECT_TRUE(stream.waitFor(named("auth_revoked"), 10s));
}

TEST_F(CloudStreams, NewStreamStartsAtOnceAfterARestart)
{
    // Kept because the replacement server must listen on the same port.
    const int port = server->port();
    ASSERT_EQ(client.put("Tournaments/Daily/a", {{"score", 3}}, kAdmin).status, 200);
    auto before = std::make_unique<EventStream>(port, "Tournaments");
    // Takes the opening put, so the wait after the kill can only be met by a new one.
    ASSERT_TRUE(before->waitFor(named("put"), 10s));
    server->kill9();
    EXPECT_FALSE(before->waitFor(named("put"), 1s));
    before.reset();

    server = std::make_unique<CloudProcess>(data, std::vector<std::string>{}, port,
                                            std::vector<std::string>{"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin});
    EventStream after(port, "Tournaments");
    EventStream::Event e;
    ASSERT_TRUE(after.waitFor(named("put"), 10s, &e));
    // The value was written before the kill, so the new server must have loaded it from the data
    // directory.
    EXPECT_EQ(e.data["data"]["Daily"]["a"]["score"], 3);
    CloudClient again(port);
    ASSERT_EQ(again.put("Tournaments/Daily/b", {{"score", 4}}, kAdmin).status, 200);
    EXPECT_TRUE(after.waitFor(named("put"), 10s, &e));
    // Paths are relative to the listened node, so Tournaments/Daily/b shows up as /Daily/b.
    EXPECT_EQ(e.data["path"], "/Daily/b");
}

TEST(CloudStreamsMany, FiveHundredListenersOnOneBoardEachSeeAWrite)
{
    TempDir tmp;
    // All listeners come from the loopback address, so its cap is raised; the few event loops stay.
    CloudProcess server(tmp.path() + "/data", {"--streams-per-address", "600"});
    CloudClient client(server.port());
    Session writer = client.signUp("many@example.com");
    std::vector<std::unique_ptr<EventStream>> streams;
    for (int i = 0; i < 500; ++i)
        streams.push_back(std::make_unique<EventStream>(server.port(), "Leaders/latin"));
    // Each listener must have its opening put before the write. One that joined later would find
    // the 77 in that put and never get the patch.
    for (auto& s : streams)
        ASSERT_TRUE(s->waitFor(named("put"), 30s));
    ASSERT_EQ(client.patch("Leaders/latin/" + writer.uid, {{"score", 77}}, writer.idToken).status, 200);
    int seen = 0;
    for (auto& s : streams) {
        EventStream::Event e;
        // Counted, not asserted, so a failure reports how many listeners were reached.
        if (s->waitFor(named("patch"), 30s, &e) && e.data["data"]["score"] == 77)
            ++seen;
    }
    EXPECT_EQ(seen, 500);
}

// A writer thread stores numbered entries until the server is killed under it, then a second
// server on the same directory must return each one that was answered with 200.
TEST(CloudDurability, AcknowledgedWritesSurviveKillMinusNine)
{
    TempDir tmp;
    const std::string data = tmp.path() + "/data";
    auto server = std::make_unique<CloudProcess>(data);
    Session s = CloudClient(server->port()).signUp("durable@example.com");

    // The main thread polls this while the writer runs. The plain vector below has no lock and is
    // read only after the join.
    std::atomic<int> acknowledged{0};
    std::vector<int> acked;
    std::thread writer([&] {
        CloudClient c(server->port());
        for (int i = 0; i < 1000; ++i) {
            Reply r = c.put("users/" + s.uid + "/entries/e" + std::to_string(i), i, s.idToken);
            if (r.status != 200)
                break;
            // Recorded only after the reply, so the list never claims a write the server had not
            // confirmed.
            acked.push_back(i);
            acknowledged = i + 1;
        }
    });
    while (acknowledged < 400)
        std::this_thread::sleep_for(1ms);
    // The kill comes before the join because the failing request is what ends the writer's loop
    // early.
    server->kill9();
    writer.join();
    ASSERT_GE(acked.size(), 400u);
    // All 1000 would mean the kill came after the last write and tested nothing.
    ASSERT_LT(acked.size(), 1000u);

    server = std::make_unique<CloudProcess>(data);
    CloudClient c(server->port());
    Reply r = c.get("users/" + s.uid + "/entries", s.idToken);
    ASSERT_EQ(r.status, 200);
    // Only confirmed entries are compared, e399 with 399 for example. A write stored without its
    // reply getting through may be present and does not fail the test.
    for (int i : acked)
        ASSERT_EQ(r.body["e" + std::to_string(i)], i) << "acknowledged write " << i << " was lost";
}

} // namespace
