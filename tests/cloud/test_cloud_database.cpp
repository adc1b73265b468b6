// The realtime database protocol: reads and writes by path, multi-path updates, push keys, ordered
// queries (through the stored order indexes and without them), shallow reads, errors, operator commands.
#include "cloud_fixture.h"

#include <gtest/gtest.h>

using namespace cloudtest;

namespace {

// The fixture puts this key in the server's environment, and tests then pass it where a player's
// token would go. Requests carrying it act as the operator and may write nodes such as Leaders and
// Archive that belong to no player.
const std::string kAdmin = "test-operator-key-0123456789";

// Every test gets its own folder, server process and client, so no test sees what another stored.
// Members are built in declaration order, which matters here: the folder must exist before the
// data path is formed, and the server must be running before its port can be asked for. Teardown
// runs the other way, so the folder goes last, after the server has stopped.
class CloudDatabase : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    CloudProcess server{data, {}, 0, {"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin}};
    CloudClient client{server.port()};

    // Keys of an ordered reply, in the order the server wrote them.
    static std::vector<std::string> keysInOrder(const Reply& r)
    {
        // Parsing happens with exceptions off: a body that is not JSON gives a discarded value,
        // which is not an object, so the list stays empty and the caller's comparison fails
        // instead of throwing. A null answer gives an empty list too. The ordered JSON type is
        // needed because the default one sorts keys, which would hide the order the server wrote.
        std::vector<std::string> keys;
        auto j = OrderedJson::parse(r.raw, nullptr, false);
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                keys.push_back(it.key());
        return keys;
    }
};

TEST_F(CloudDatabase, WritesReadsAndRemovesByPath)
{
    Session me = client.signUp("reader@example.com");
    const std::string node = "users/" + me.uid;
    Json info = {{"Country", "Spain"}, {"Gender", "f"}, {"Name", "Ana"}, {"Email", "reader@example.com"},
                 {"PhotoUrl", ""}};
    ASSERT_EQ(client.put(node + "/info", info, me.idToken).status, 200);
    EXPECT_EQ(client.get(node + "/info", me.idToken).body, info);
    EXPECT_EQ(client.get(node + "/info/Name", me.idToken).body, "Ana");

    // A plain value at a path replaces the node; an update leaves the other children alone.
    ASSERT_EQ(client.put(node + "/info/Name", "Bea", me.idToken).status, 200);
    ASSERT_EQ(client.patch(node + "/stat", {{"Level", 2}, {"TotalKP", 1200}}, me.idToken).status, 200);
    ASSERT_EQ(client.patch(node + "/stat", {{"LevelKP", 30}}, me.idToken).status, 200);
    EXPECT_EQ(client.get(node + "/stat", me.idToken).body, (Json{{"Level", 2}, {"LevelKP", 30}, {"TotalKP", 1200}}));
    EXPECT_EQ(client.get(node + "/info/Name", me.idToken).body, "Bea");

    // Writing over a plain value turns it into an object, and nulls inside a write are removals.
    const std::string progress = node + "/challenges/artists/a1/artistname";
    ASSERT_EQ(client.put(progress, "Bea", me.idToken).status, 200);
    ASSERT_EQ(client.put(progress + "/first", "Bea", me.idToken).status, 200);
    EXPECT_EQ(client.get(progress, me.idToken).body, (Json{{"first", "Bea"}}));
    ASSERT_EQ(client.patch(node + "/stat", {{"LevelKP", nullptr}}, me.idToken).status, 200);
    EXPECT_FALSE(client.get(node + "/stat", me.idToken).body.contains("LevelKP"));

    Reply removed = client.del(node + "/info", me.idToken);
    EXPECT_EQ(removed.status, 200);
    EXPECT_TRUE(removed.body.is_null());
    EXPECT_TRUE(client.get(node + "/info", me.idToken).body.is_null());
    EXPECT_TRUE(client.get("Leaders/nothing/here").body.is_null());
}

TEST_F(CloudDatabase, MultiPathUpdateIsAllOrNothing)
{
    Session me = client.signUp("multi@example.com");
    Session other = client.signUp("other@example.com");
    // One refused part refuses the whole update.
    Reply refused = client.patch("", {{"users/" + me.uid + "/stat/Level", 3}, {"users/" + other.uid + "/stat/Level", 9}},
                                 me.idToken);
    // The first part alone would be allowed, since Alice-style writes to one's own stat succeed
    // below. The null stat on the next line therefore shows that the permitted half was not
    // applied either.
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(client.get("users/" + me.uid + "/stat").body.is_null());

    // The keys of an update are paths relative to the node it is sent to, so one request can reach
    // stat/Level and info/Name without replacing stat or info.
    Reply ok = client.patch("users/" + me.uid, {{"stat/Level", 3}, {"info/Name", "Me"}}, me.idToken);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(client.get("users/" + me.uid + "/stat/Level").body, 3);
    EXPECT_EQ(client.get("users/" + me.uid + "/info/Name").body, "Me");

    // One path here is the parent of the other, so the two values contradict each other and the
    // update has no single result.
    EXPECT_EQ(client.patch("users/" + me.uid, {{"stat", 1}, {"stat/Level", 2}}, me.idToken).status, 400);
}

TEST_F(CloudDatabase, PushKeysAreUniqueAndTimeOrdered)
{
    Session me = client.signUp("pusher@example.com");
    std::vector<std::string> keys;
    // The posts follow each other closely, so several can fall into the same instant; their keys
    // must still be distinct and rise in the order of the requests.
    for (int i = 0; i < 25; ++i) {
        Reply r = client.post("users/" + me.uid + "/log", {{"n", i}}, me.idToken);
        ASSERT_EQ(r.status, 200);
        keys.push_back(r.body["name"]);
    }
    // Byte order of the strings is the order under test: sorting a copy must change nothing. Equal
    // neighbours would pass that check, so the sorted copy is then searched for adjacent
    // duplicates; std::unique returns the end when it finds none.
    auto sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, keys);
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    Json log = client.get("users/" + me.uid + "/log", me.idToken).body;
    ASSERT_EQ(log.size(), 25u);
    EXPECT_EQ(log[keys[7]]["n"], 7);
}

// The parameters go into the URL as they stand, so quotes must already be written as %22. The keys
// are the expected answer in order, not just as a set.
struct QueryCase {
    const char* name;
    std::string params;
    std::vector<std::string> keys;
    // GoogleTest finds this function by argument lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
};

class CloudDatabaseQuery : public CloudDatabase, public ::testing::WithParamInterface<QueryCase> {};

// The same board under "Leaders" (served from the order index) and under a player's node (sorted in
// memory) must answer every query alike.
TEST_P(CloudDatabaseQuery, OrdersFiltersAndLimitsChildren)
{
    // The board holds a tie (amy and cat at 40) and a child without the ordering field (eve). Full
    // order is eve, bob 10, fay 25, amy 40, cat 40, dan 70: a missing value sorts before numbers,
    // and equal values are ordered by key.
    const Json board = {{"amy", {{"score", 40}}}, {"bob", {{"score", 10}}}, {"cat", {{"score", 40}}},
                        {"dan", {{"score", 70}}}, {"eve", {{"name", "no score"}}}, {"fay", {{"score", 25}}}};
    ASSERT_EQ(client.put("Leaders/rock", board, kAdmin).status, 200);
    ASSERT_EQ(client.put("Archive/rock", board, kAdmin).status, 200);
    for (const char* node : {"Leaders/rock", "Archive/rock"}) {
        Reply r = client.get(node, kAdmin, GetParam().params);
        ASSERT_EQ(r.status, 200) << node << " " << r.raw;
        EXPECT_EQ(keysInOrder(r), GetParam().keys) << node;
    }
}

// Both range ends are inclusive: 20 to 40 gives fay at 25 and both entries at 40. A plain
// limitToFirst=1 returns eve, who has no score, while adding startAt=0 skips her and returns bob.
// limitToLast picks from the high end but the answer still ascends. The lambda turns each case
// name into the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Queries, CloudDatabaseQuery,
    ::testing::Values(
        QueryCase{"AllByScore", "orderBy=%22score%22", {"eve", "bob", "fay", "amy", "cat", "dan"}},
        QueryCase{"LowestEntry", "orderBy=%22score%22&limitToFirst=1", {"eve"}},
        QueryCase{"LowestScored", "orderBy=%22score%22&startAt=0&limitToFirst=1", {"bob"}},
        QueryCase{"TopThree", "orderBy=%22score%22&limitToLast=3", {"amy", "cat", "dan"}},
        QueryCase{"Range", "orderBy=%22score%22&startAt=20&endAt=40", {"fay", "amy", "cat"}},
        QueryCase{"Equal", "orderBy=%22score%22&equalTo=40", {"amy", "cat"}},
        QueryCase{"ByKey", "orderBy=%22$key%22&startAt=%22c%22&limitToFirst=2", {"cat", "dan"}},
        QueryCase{"LastByKey", "orderBy=%22$key%22&limitToLast=2", {"eve", "fay"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudDatabase, ExperienceListOrdersPlayersAndHidesOtherAddresses)
{
    std::vector<Session> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(client.signUp("xp" + std::to_string(i) + "@example.com"));
        // The reference points into the vector and is valid until the next push_back, so it must
        // not outlive this pass of the loop.
        const auto& p = players.back();
        Json node = {{"info", {{"Name", "P" + std::to_string(i)}, {"Email", p.email}}},
                     {"stat", {{"Level", i + 1}, {"LevelKP", 0}, {"TotalKP", 1000 * (4 - i)}}}};
        ASSERT_EQ(client.put("users/" + p.uid, node, p.idToken).status, 200);
    }
    // A rewrite of one stat value moves the player in the order.
    ASSERT_EQ(client.put("users/" + players[3].uid + "/stat/TotalKP", 5000, players[3].idToken).status, 200);

    // Totals start at 4000, 3000, 2000 and 1000; the rewrite lifts the last player to 5000.
    // Ascending order is then P2, P1, P0, P3, and the last three are P1, P0, P3. Had the index
    // kept the old 1000, P3 would be missing.
    Reply top = client.get("users", players[0].idToken, "orderBy=%22stat/TotalKP%22&limitToLast=3");
    ASSERT_EQ(top.status, 200);
    EXPECT_EQ(keysInOrder(top), (std::vector<std::string>{players[1].uid, players[0].uid, players[3].uid}));
    EXPECT_EQ(top.body[players[0].uid]["info"]["Email"], players[0].email);
    EXPECT_FALSE(top.body[players[1].uid]["info"].contains("Email"));
    EXPECT_EQ(top.body[players[1].uid]["info"]["Name"], "P1");

    // A guest sends no token, and the limit of 100 exceeds the four players, so every record is
    // returned and can be checked for an address.
    Reply guest = client.get("users", {}, "orderBy=%22stat/TotalKP%22&limitToLast=100");
    ASSERT_EQ(guest.status, 200);
    EXPECT_EQ(guest.body.size(), 4u);
    for (const auto& [uid, node] : guest.body.items())
        EXPECT_FALSE(node["info"].contains("Email")) << uid;
}

TEST_F(CloudDatabase, OrderIndexFollowsWritesAboveTheBoards)
{
    // The write lands two levels above the scores, so the index has to be filled from inside the
    // written value rather than from the path.
    ASSERT_EQ(client.put("Leaders", {{"pop", {{"a", {{"score", 5}}}, {"b", {{"score", 1}}}}}}, kAdmin).status, 200);
    EXPECT_EQ(keysInOrder(client.get("Leaders/pop", {}, "orderBy=%22score%22&limitToFirst=1")),
              std::vector<std::string>{"b"});
    // One update from the root moves b from 1 to 9 and adds c with 3, giving c 3, a 5, b 9. A
    // leftover index row for b's old score would put it first.
    ASSERT_EQ(client.patch("", {{"Leaders/pop/b/score", 9}, {"Leaders/pop/c", {{"score", 3}}}}, kAdmin).status, 200);
    EXPECT_EQ(keysInOrder(client.get("Leaders/pop", {}, "orderBy=%22score%22")),
              (std::vector<std::string>{"c", "a", "b"}));
    ASSERT_EQ(client.del("Leaders", kAdmin).status, 200);
    EXPECT_TRUE(client.get("Leaders/pop", {}, "orderBy=%22score%22").body.is_null());

    // Writes beside the ordering field still add and remove the child.
    const std::string byTotal = "orderBy=%22stat/TotalKP%22";
    // One player has the ordering value and the other has just a name. The second must still be
    // listed, and comes first because its value is missing.
    ASSERT_EQ(client.put("users/p1/stat/TotalKP", 10, kAdmin).status, 200);
    ASSERT_EQ(client.put("users/p2/info/Name", "No stat", kAdmin).status, 200);
    EXPECT_EQ(keysInOrder(client.get("users", kAdmin, byTotal)), (std::vector<std::string>{"p2", "p1"}));
    // The name was p2's sole value. Removing it empties the node, and an empty node does not
    // exist, so its place in the order has to go as well.
    ASSERT_EQ(client.del("users/p2/info/Name", kAdmin).status, 200);
    EXPECT_EQ(keysInOrder(client.get("users", kAdmin, byTotal)), std::vector<std::string>{"p1"});
}

TEST_F(CloudDatabase, ShallowReadListsChildren)
{
    ASSERT_EQ(client.put("UpdateNotification", {{"Title", "New"}, {"BelowVersion", 1.5}, {"IsCritical", false}},
                         kAdmin).status, 200);
    ASSERT_EQ(client.put("Tournaments/Daily/x", {{"score", 1}}, kAdmin).status, 200);
    // Children that hold further children are shown as true, while plain values are shown
    // themselves, as the next check demonstrates with 1.5, false and a string.
    EXPECT_EQ(client.get("", {}, "shallow=true").body, (Json{{"Tournaments", true}, {"UpdateNotification", true}}));
    EXPECT_EQ(client.get("UpdateNotification", {}, "shallow=true").body,
              (Json{{"BelowVersion", 1.5}, {"IsCritical", false}, {"Title", "New"}}));
}

// Target and body are sent as written, so a case can hold malformed input that the client's own
// path and JSON helpers would not produce.
struct BadRequest {
    const char* name;
    std::string method, target, body;
    int status;
    friend void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }
};

class CloudDatabaseErrors : public CloudDatabase, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(CloudDatabaseErrors, AnswersWithAnErrorObject)
{
    const auto& c = GetParam();
    Reply r = client.raw(c.method, c.target, c.body);
    EXPECT_EQ(r.status, c.status) << r.raw;
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    EXPECT_TRUE(r.body.contains("error"));
}

// A forged token gives 401 even on Leaders, which guests may read: a bad token is not treated as
// an absent one. GuestWrite has valid JSON and a valid path, so its 403 comes from missing rights.
// The 40 nested arrays of TooDeep are valid JSON as well and are refused for their depth.
INSTANTIATE_TEST_SUITE_P(
    Errors, CloudDatabaseErrors,
    ::testing::Values(
        BadRequest{"KeyWithDollar", "GET", "/users/a$b.json", "", 400},
        BadRequest{"UnquotedOrderBy", "GET", "/Leaders/rock.json?orderBy=score", "", 400},
        BadRequest{"LimitWithoutOrder", "GET", "/Leaders/rock.json?limitToFirst=2", "", 400},
        BadRequest{"ShallowWithQuery", "GET", "/Leaders.json?shallow=true&orderBy=%22score%22", "", 400},
        BadRequest{"NotJson", "PUT", "/UpdateNotification.json?auth=" + kAdmin, "{nope", 400},
        BadRequest{"BadKeyInBody", "PUT", "/UpdateNotification.json?auth=" + kAdmin, R"({"a.b":1})", 400},
        BadRequest{"TooDeep", "PUT", "/UpdateNotification.json?auth=" + kAdmin,
                   std::string(40, '[') + std::string(40, ']'), 400},
        BadRequest{"NoJsonSuffix", "GET", "/Leaders/rock", "", 404},
        BadRequest{"GuestWrite", "PUT", "/Leaders/rock/x.json", R"({"score":1})", 403},
        BadRequest{"ForgedToken", "GET", "/Leaders.json?auth=abc.def.ghi", "", 401}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudDatabase, OperatorCommandsWorkOnTheDataFolder)
{
    // The commands below open the data folder themselves, so the server is stopped first.
    server.terminate();
    // Starting at -1 means that a command which never reports an exit code fails the check for
    // zero.
    int rc = -1;
    runCommand({"set", "UpdateNotification", R"({"Title":"Hi","IsCritical":true})", "--data", data}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Json::parse(runCommand({"get", "UpdateNotification/Title", "--data", data})), "Hi");
    runCommand({"set", "bad$path", "1", "--data", data}, &rc);
    EXPECT_NE(rc, 0);

    // A new server on the same folder shows that the command's write is what clients later read,
    // and that the refused path left nothing at the root that disturbs it.
    CloudProcess again(data);
    CloudClient c(again.port());
    EXPECT_EQ(c.get("UpdateNotification").body, (Json{{"IsCritical", true}, {"Title", "Hi"}}));
}

} // namespace
