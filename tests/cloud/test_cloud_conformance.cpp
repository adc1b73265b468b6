// What the hosted services' clients expect beyond the game's own calls: the identity endpoints under the
// hosted host names (as the SDKs address an emulator), database ETags with conditional writes, and the
// storage protocol's metadata, download tokens and listings of the artist pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "cloud_fixture.h"

namespace cloudtest {
namespace {

// The database request with the protocol's headers; the answer with its ETag header.
struct TaggedReply {
    int status = 0;
    Json body;
    std::string etag;
};

TaggedReply tagged(int port, const std::string& method, const std::string& path, const std::string& token,
                   const httplib::Headers& headers, const std::string& body = {}, const std::string& query = {})
{
    httplib::Client http("127.0.0.1", port);
    std::string target = "/" + path + ".json?auth=" + httplib::detail::encode_query_param(token);
    if (!query.empty())
        target += "&" + query;
    auto r = method == "GET"   ? http.Get(target, headers)
             : method == "PUT" ? http.Put(target, headers, body, "application/json")
             : method == "PATCH" ? http.Patch(target, headers, body, "application/json")
                                 : http.Delete(target, headers);
    TaggedReply out;
    if (!r)
        return out;
    out.status = r->status;
    out.body = Json::parse(r->body, nullptr, false);
    out.etag = r->get_header_value("ETag");
    return out;
}

const httplib::Headers kWantETag = {{"X-Firebase-ETag", "true"}};
httplib::Headers ifMatch(const std::string& etag)
{
    return {{"if-match", etag}};
}

class CloudETags : public ::testing::Test {
protected:
    TempDir dir;
    CloudProcess server{dir.path()};
    CloudClient client{server.port()};
    Session me = client.signUp("etag@example.com");
    // The player's free-form node: the experience record may not shrink, which a tag test needs.
    std::string node = "multiplayer/" + me.uid;

    TaggedReply read(const std::string& path) { return tagged(server.port(), "GET", path, me.idToken, kWantETag); }
};

TEST_F(CloudETags, ReadGivesAnETagThatFollowsTheValue)
{
    ASSERT_EQ(client.put(node, {{"Level", 2}, {"TotalKP", 10}}, me.idToken).status, 200);
    const TaggedReply first = read(node);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(first.etag.empty());
    EXPECT_EQ(first.body, Json({{"Level", 2}, {"TotalKP", 10}}));
    EXPECT_EQ(read(node).etag, first.etag);   // unchanged value, same tag
    EXPECT_TRUE(tagged(server.port(), "GET", node, me.idToken, {}).etag.empty());   // only when asked

    ASSERT_EQ(client.put(node + "/Level", 3, me.idToken).status, 200);
    EXPECT_NE(read(node).etag, first.etag);
    // Absent nodes have a tag of their own, as does every distinct value.
    const std::string absent = read(node + "/Nothing").etag;
    EXPECT_FALSE(absent.empty());
    EXPECT_NE(absent, read(node + "/Level").etag);
}

// A stale tag: 412 with the current value and tag, and the node as it was; the current tag then applies.
TEST_F(CloudETags, StaleETagIsRefusedAndChangesNothing)
{
    for (const std::string method : {"PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(client.put(node, {{"TotalKP", 100}}, me.idToken).status, 200);
        const std::string stale = read(node).etag;
        ASSERT_EQ(client.put(node + "/TotalKP", 150, me.idToken).status, 200);   // another device's write
        const std::string current = read(node).etag;

        const TaggedReply refused = tagged(server.port(), method, node, me.idToken, ifMatch(stale), R"({"TotalKP": 120})");
        EXPECT_EQ(refused.status, 412);
        EXPECT_EQ(refused.body, Json({{"TotalKP", 150}}));
        EXPECT_EQ(refused.etag, current);
        EXPECT_EQ(client.get(node, me.idToken).body, Json({{"TotalKP", 150}}));   // nothing changed

        const TaggedReply applied = tagged(server.port(), method, node, me.idToken, ifMatch(current), R"({"TotalKP": 160})");
        EXPECT_EQ(applied.status, 200);
        const Json expected = method == "PUT" ? Json({{"TotalKP", 160}}) : Json();
        EXPECT_EQ(client.get(node, me.idToken).body, expected);
        EXPECT_EQ(applied.etag, read(node).etag);   // the answer's tag is the new value's
        // The tag that just applied is stale now.
        EXPECT_EQ(tagged(server.port(), method, node, me.idToken, ifMatch(current), R"({"TotalKP": 1})").status, 412);
        EXPECT_EQ(client.get(node, me.idToken).body, expected);
    }
}

TEST_F(CloudETags, AbsentNodesTagCreatesOnlyOnce)
{
    const std::string node = "users/" + me.uid + "/best";
    const std::string absent = read(node).etag;
    EXPECT_EQ(tagged(server.port(), "PUT", node, me.idToken, ifMatch(absent), "5").status, 200);
    const TaggedReply second = tagged(server.port(), "PUT", node, me.idToken, ifMatch(absent), "7");
    EXPECT_EQ(second.status, 412);
    EXPECT_EQ(second.body, Json(5));
}

// Compare-and-set from many clients at once: every increment lands exactly once.
TEST_F(CloudETags, ConcurrentCompareAndSetLosesNoIncrement)
{
    const std::string counter = "users/" + me.uid + "/stat/TotalKP";
    ASSERT_EQ(client.put(counter, 0, me.idToken).status, 200);
    constexpr int kClients = 6, kEach = 5;
    std::atomic<int> conflicts{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                for (int attempt = 0;; ++attempt) {
                    const TaggedReply now = read(counter);
                    const TaggedReply put = tagged(server.port(), "PUT", counter, me.idToken, ifMatch(now.etag),
                                                   std::to_string(now.body.get<int>() + 1));
                    if (put.status == 200)
                        break;
                    if (put.status != 412 || attempt > 200) {
                        ++failures;
                        return;
                    }
                    ++conflicts;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(client.get(counter, me.idToken).body, Json(kClients * kEach));
}

TEST_F(CloudETags, RefusedWhereTheyCannotApply)
{
    const std::string etag = read(node).etag;
    // Only PUT and DELETE are conditional; tags of queries or shallow reads mean nothing.
    EXPECT_EQ(tagged(server.port(), "PATCH", node, me.idToken, ifMatch(etag), R"({"Level": 1})").status, 400);
    EXPECT_EQ(tagged(server.port(), "GET", "Leaders/rock", me.idToken, kWantETag, {}, "orderBy=%22score%22&limitToFirst=1").status, 400);
    EXPECT_EQ(tagged(server.port(), "GET", "users", me.idToken, kWantETag, {}, "shallow=true").status, 400);
    EXPECT_EQ(client.get(node, me.idToken).body, Json());
    // Someone else's node: refused by the access rules, with nothing of its value.
    const Session other = client.signUp("other@example.com");
    ASSERT_EQ(client.put("users/" + other.uid + "/stat", {{"Level", 9}}, other.idToken).status, 200);
    const TaggedReply foreign = tagged(server.port(), "PUT", "users/" + other.uid + "/stat", me.idToken,
                                       ifMatch("whatever"), R"({"Level": 1})");
    EXPECT_EQ(foreign.status, 403);
    EXPECT_TRUE(foreign.etag.empty());
    EXPECT_EQ(client.get("users/" + other.uid + "/stat", other.idToken).body, Json({{"Level", 9}}));
}

// A tag covers only what its reader may see, so it cannot be used to guess a hidden value.
TEST_F(CloudETags, TagsTellNothingOfHiddenValues)
{
    const Session other = client.signUp("reader@example.com");
    const std::string info = "users/" + me.uid + "/info";
    ASSERT_EQ(client.put(info, {{"Name", "Me"}, {"Email", "etag@example.com"}}, me.idToken).status, 200);
    const std::string mine = read(info).etag;
    const std::string theirs = tagged(server.port(), "GET", info, other.idToken, kWantETag).etag;
    ASSERT_EQ(client.put(info + "/Email", "new@example.com", me.idToken).status, 200);
    EXPECT_NE(read(info).etag, mine);
    EXPECT_EQ(tagged(server.port(), "GET", info, other.idToken, kWantETag).etag, theirs);
}

// The identity endpoints under both address forms: the game's and the SDKs' emulator form.
class CloudIdentityPaths : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(CloudIdentityPaths, SameAnswersUnderBothAddressForms)
{
    const auto [accounts, token] = GetParam();
    TempDir dir;
    CloudProcess server(dir.path());
    CloudClient client(server.port());
    auto call = [&](const std::string& op, const Json& body) {
        return client.raw("POST", accounts + op + "?key=any", body.dump());
    };
    const Reply up = call("signUp", {{"email", "paths@example.com"}, {"password", "correct horse 1"}, {"returnSecureToken", true}});
    ASSERT_EQ(up.status, 200) << up.raw;
    EXPECT_FALSE(up.body.value("idToken", "").empty());
    const Reply wrong = call("signInWithPassword", {{"email", "paths@example.com"}, {"password", "nope"}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(CloudClient::errorCode(wrong), "INVALID_PASSWORD");
    EXPECT_EQ(call("lookup", {{"idToken", up.body["idToken"]}}).body["users"][0]["email"], "paths@example.com");
    const Reply refreshed = client.raw("POST", token + "?key=any",
                                       "grant_type=refresh_token&refresh_token=" + up.body["refreshToken"].get<std::string>(),
                                       "application/x-www-form-urlencoded");
    ASSERT_EQ(refreshed.status, 200) << refreshed.raw;
    EXPECT_EQ(refreshed.body["user_id"], up.body["localId"]);
    EXPECT_EQ(client.raw("POST", token, "grant_type=refresh_token&refresh_token=forged",
                         "application/x-www-form-urlencoded").body["error"]["message"], "INVALID_REFRESH_TOKEN");
}

INSTANTIATE_TEST_SUITE_P(Forms, CloudIdentityPaths,
                         ::testing::Values(std::pair<std::string, std::string>{"/v1/accounts:", "/v1/token"},
                                           std::pair<std::string, std::string>{
                                               "/identitytoolkit.googleapis.com/v1/accounts:",
                                               "/securetoken.googleapis.com/v1/token"}),
                         [](const auto& info) { return info.index == 0 ? "GamesForm" : "EmulatorForm"; });

TEST(CloudIdentityHosts, OtherHostNamesAreNotServed)
{
    TempDir dir;
    CloudProcess server(dir.path());
    CloudClient client(server.port());
    EXPECT_EQ(client.raw("POST", "/example.com/v1/accounts:signUp", "{}").status, 404);
    EXPECT_EQ(client.raw("POST", "/identitytoolkitXgoogleapis.com/v1/accounts:signUp", "{}").status, 404);
}

class CloudStorage : public ::testing::Test {
protected:
    TempDir dir;
    std::string bank = [this] {
        const std::string file = dir.path() + "/bank.json";
        std::ofstream(file) << R"({"artists": [{"mbid": "b-2", "name": "Bee"}, {"mbid": "a-1", "name": "Ay"},
                                               {"mbid": "c-3", "name": "Cee"}]})";
        return file;
    }();
    CloudProcess server{dir.path() + "/data", {"--artists", bank}};
    CloudClient client{server.port()};
};

TEST_F(CloudStorage, MetadataCarriesTheDownloadTokenThatTheAddressTakes)
{
    const Reply meta = client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fa-1.png", "");
    ASSERT_EQ(meta.status, 200) << meta.raw;
    EXPECT_EQ(meta.body["name"], "artists_images/a-1.png");
    EXPECT_EQ(meta.body["bucket"], "orbitune");
    EXPECT_EQ(meta.body["contentType"], "image/png");
    const std::string token = meta.body.value("downloadTokens", "");
    ASSERT_EQ(token.size(), 36u);   // the UUID form

    const Reply bytes = client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fa-1.png?alt=media&token=" + token, "");
    ASSERT_EQ(bytes.status, 200);
    EXPECT_EQ(std::to_string(bytes.raw.size()), meta.body["size"].get<std::string>());
    EXPECT_EQ(bytes.raw, client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fa-1.png?alt=media", "").raw);
    // Another object's token, or a made-up one, opens nothing.
    const std::string otherToken = client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fb-2.png", "").body["downloadTokens"];
    EXPECT_NE(otherToken, token);
    for (const std::string& bad : {otherToken, std::string("00000000-0000-0000-0000-000000000000"), std::string()}) {
        const Reply r = client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fa-1.png?alt=media&token=" + bad, "");
        EXPECT_EQ(r.status, 403) << bad;
        EXPECT_EQ(r.body["error"]["code"], 403);
    }
    EXPECT_EQ(client.raw("GET", "/v0/b/orbitune/o/artists_images%2Fa%20b.png", "").status, 400);
}

TEST_F(CloudStorage, ListingsFollowPrefixDelimiterAndPages)
{
    auto names = [](const Reply& r, const char* key) {
        std::vector<std::string> out;
        for (const auto& e : r.body[key])
            out.push_back(e.is_object() ? e["name"].get<std::string>() : e.get<std::string>());
        return out;
    };
    using V = std::vector<std::string>;
    const Reply folder = client.raw("GET", "/v0/b/orbitune/o?prefix=artists_images%2F&delimiter=%2F", "");
    ASSERT_EQ(folder.status, 200) << folder.raw;
    EXPECT_EQ(names(folder, "items"), (V{"artists_images/a-1.png", "artists_images/b-2.png", "artists_images/c-3.png"}));
    EXPECT_EQ(names(folder, "prefixes"), V{});
    EXPECT_FALSE(folder.body.contains("nextPageToken"));

    const Reply root = client.raw("GET", "/v0/b/orbitune/o?prefix=&delimiter=%2F", "");
    EXPECT_EQ(names(root, "prefixes"), V{"artists_images/"});
    EXPECT_EQ(names(root, "items"), V{});
    EXPECT_EQ(names(client.raw("GET", "/v0/b/orbitune/o?prefix=artists_images%2Fb", ""), "items"), V{"artists_images/b-2.png"});
    EXPECT_EQ(names(client.raw("GET", "/v0/b/orbitune/o?prefix=other%2F", ""), "items"), V{});

    V paged;
    std::string page;
    for (int i = 0; i < 5; ++i) {
        const Reply r = client.raw("GET", "/v0/b/orbitune/o?prefix=artists_images%2F&maxResults=2" +
                                              (page.empty() ? "" : "&pageToken=" + httplib::detail::encode_query_param(page)), "");
        ASSERT_EQ(r.status, 200);
        EXPECT_LE(r.body["items"].size(), 2u);
        for (const auto& n : names(r, "items"))
            paged.push_back(n);
        if (!r.body.contains("nextPageToken"))
            break;
        page = r.body["nextPageToken"];
    }
    EXPECT_EQ(paged, names(folder, "items"));

    for (const char* bad : {"0", "1001", "x", "-1", "2x"})
        EXPECT_EQ(client.raw("GET", std::string("/v0/b/orbitune/o?maxResults=") + bad, "").status, 400) << bad;
    EXPECT_EQ(client.raw("GET", "/v0/b/orbitune/o?prefix=" + std::string(2000, 'a'), "").status, 400);
}

} // namespace
} // namespace cloudtest
