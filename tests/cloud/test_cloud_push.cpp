// Push messages and crash reports on the stand-in: the device token is the server's to issue and only
// its player may listen with it; the push sub-command reaches the open streams of the player it names (or
// of everyone) through the running server, and refuses what it cannot send; stream counts are bounded;
// crash reports are kept per client within their bound.
#include "cloud_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

using namespace cloudtest;
using namespace std::chrono_literals;

namespace {

auto named(const std::string& name)
{
    return [name](const EventStream::Event& e) { return e.name == name; };
}

// The stream's HTTP status once the server has answered.
int statusOf(EventStream& s)
{
    for (int i = 0; i < 100 && s.status() == 0; ++i)
        std::this_thread::sleep_for(50ms);
    return s.status();
}

// A sub-command's standard output and error together, and its exit code.
std::string runWithErrors(const std::vector<std::string>& args, int* code)
{
    std::string command = "'" ORBITUNE_CLOUD_BIN "'";
    for (const auto& a : args) {
        command += " '";
        for (char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int rc = pclose(p);
    *code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

class CloudPush : public ::testing::Test {
protected:
    // The device token issued to the player (presenting `previous`, when given).
    std::string registerDevice(const Session& s, const std::string& previous = {})
    {
        Json body = {{"platform", "linux"}};
        if (!previous.empty())
            body["token"] = previous;
        const Reply r = client.raw("POST", "/v1/messaging/tokens?auth=" + s.idToken, body.dump());
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body.value("token", "");
    }
    std::unique_ptr<EventStream> listen(const Session& s, const std::string& device)
    {
        return std::make_unique<EventStream>(server->port(), "/v1/messaging/stream?token=" + device, s.idToken);
    }
    std::string push(const std::vector<std::string>& args, int* code)
    {
        std::vector<std::string> all{"push", "--data", data};
        all.insert(all.end(), args.begin(), args.end());
        return runCommand(all, code);
    }

    TempDir tmp;
    std::string data = tmp.path() + "/data";
    std::unique_ptr<CloudProcess> server = std::make_unique<CloudProcess>(
        data, std::vector<std::string>{"--keep-alive", "1", "--streams-per-account", "3"});
    CloudClient client{server->port()};
};

TEST_F(CloudPush, TheServerIssuesTheDeviceTokenAndKeepsItForItsOwnPlayerOnly)
{
    Session ann = client.signUp("ann@example.com");
    Session bo = client.signUp("bo@example.com");
    const std::string annDevice = registerDevice(ann);
    ASSERT_GE(annDevice.size(), 32u);
    EXPECT_EQ(registerDevice(ann, annDevice), annDevice);
    // A token of someone else's, or one made up, is not taken over: a fresh one is issued.
    const std::string boDevice = registerDevice(bo, annDevice);
    EXPECT_NE(boDevice, annDevice);
    EXPECT_NE(registerDevice(bo, "made-up-token-0123456789abcdef0123456789"), "made-up-token-0123456789abcdef0123456789");
    EXPECT_EQ(client.raw("POST", "/v1/messaging/tokens", Json{{"platform", "linux"}}.dump()).status, 401);

    // Listening needs the device's own player.
    EXPECT_TRUE(listen(ann, annDevice)->waitFor(named("ready"), 10s));
    EXPECT_EQ(statusOf(*listen(bo, annDevice)), 403);
    EventStream noAuth(server->port(), "/v1/messaging/stream?token=" + annDevice);
    EXPECT_EQ(statusOf(noAuth), 401);
}

TEST_F(CloudPush, APushReachesTheRunningGamesOfThePlayerItNames)
{
    Session ann = client.signUp("ann@example.com");
    Session bo = client.signUp("bo@example.com");
    auto anns = listen(ann, registerDevice(ann));
    auto bos = listen(bo, registerDevice(bo));
    ASSERT_TRUE(anns->waitFor(named("ready"), 10s));
    ASSERT_TRUE(bos->waitFor(named("ready"), 10s));

    int code = -1;
    EXPECT_EQ(push({"--to", ann.uid, "--title", "Daily bonus", "--body", "It is ready", "--data-json", R"({"screen":"bonus","n":"2"})"}, &code),
              "delivered to 1 running game\n");
    EXPECT_EQ(code, 0);
    EventStream::Event e;
    ASSERT_TRUE(anns->waitFor(named("message"), 10s, &e));
    EXPECT_EQ(e.data["title"], "Daily bonus");
    EXPECT_EQ(e.data["body"], "It is ready");
    EXPECT_EQ(e.data["data"], (Json{{"screen", "bonus"}, {"n", "2"}}));
    EXPECT_FALSE(bos->waitFor(named("message"), 500ms));

    EXPECT_EQ(push({"--all", "--title", "Hello", "--body", "everyone"}, &code), "delivered to 2 running games\n");
    ASSERT_TRUE(anns->waitFor(named("message"), 10s, &e));
    EXPECT_EQ(e.data["body"], "everyone");
    ASSERT_TRUE(bos->waitFor(named("message"), 10s, &e));
    EXPECT_EQ(e.data["body"], "everyone");
}

TEST_F(CloudPush, ThePushCommandRefusesWhatItCannotSend)
{
    Session ann = client.signUp("ann@example.com");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--to", "nobody", "--title", "t", "--body", "b"}, "no such account"},
        {{"--to", ann.uid, "--title", "t", "--body", "b", "--data-json", "[1,2]"}, "JSON object"},
        {{"--to", ann.uid, "--title", "t", "--body", "b", "--data-json", R"({"n":2})"}, "not a text"},
        {{"--to", ann.uid, "--title", std::string(300, 'x'), "--body", "b"}, "title is longer"},
        {{"--to", ann.uid, "--title", "t", "--body", std::string(5000, 'x')}, "body is longer"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"push", "--data", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int code = 0;
        const std::string out = runWithErrors(args, &code);
        EXPECT_EQ(code, 1) << c.error;
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
    }
    int code = -1;
    push({"--title", "t", "--body", "b"}, &code);   // neither --to nor --all
    EXPECT_EQ(code, 2);

    // With no server running the message is withdrawn, and a later server does not deliver it late.
    server->terminate();
    EXPECT_EQ(push({"--to", ann.uid, "--title", "t", "--body", "late"}, &code), "");
    EXPECT_EQ(code, 1);
    server = std::make_unique<CloudProcess>(data, std::vector<std::string>{"--keep-alive", "1"});
    CloudClient again(server->port());
    const Reply signIn = again.auth("signInWithPassword", {{"email", ann.email}, {"password", "correct horse 1"}});
    ASSERT_EQ(signIn.status, 200);
    const Session back{ann.uid, signIn.body.value("idToken", ""), {}, ann.email};
    const Reply device = again.raw("POST", "/v1/messaging/tokens?auth=" + back.idToken, "{}");
    ASSERT_EQ(device.status, 200);
    EventStream s(server->port(), "/v1/messaging/stream?token=" + device.body.value("token", ""), back.idToken);
    ASSERT_TRUE(s.waitFor(named("ready"), 10s));
    EXPECT_FALSE(s.waitFor(named("message"), 1s));
}

TEST_F(CloudPush, MessageStreamsPerPlayerAreBoundedAndOneDeviceHoldsOne)
{
    Session ann = client.signUp("ann@example.com");
    const std::string device = registerDevice(ann);
    // The same device again: the newer stream replaces the older one.
    auto first = listen(ann, device);
    ASSERT_TRUE(first->waitFor(named("ready"), 10s));
    auto second = listen(ann, device);
    ASSERT_TRUE(second->waitFor(named("ready"), 10s));
    for (int i = 0; i < 50 && !first->ended(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(first->ended());

    std::vector<std::unique_ptr<EventStream>> more;
    for (int i = 0; i < 2; ++i) {
        more.push_back(listen(ann, registerDevice(ann)));
        ASSERT_TRUE(more.back()->waitFor(named("ready"), 10s));
    }
    EXPECT_EQ(statusOf(*listen(ann, registerDevice(ann))), 429);
}

TEST_F(CloudPush, CrashReportsAreKeptPerClientWithinTheirBound)
{
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(client.raw("POST", "/v1/crash/reports",
                             Json{{"message", "crash " + std::to_string(i)}, {"appInstanceId", "inst-a"}, {"fatal", true}}.dump())
                      .status,
                  200);
    ASSERT_EQ(client.raw("POST", "/v1/crash/reports", Json{{"message", "other"}, {"appInstanceId", "inst-b"}}.dump()).status, 200);
    EXPECT_EQ(client.raw("POST", "/v1/crash/reports", Json{{"appInstanceId", "inst-b"}}.dump()).status, 400);
    server->terminate();
    std::istringstream lines(runCommand({"crashes", "--data", data}));
    int a = 0, b = 0;
    std::string oldestA;
    for (std::string line; std::getline(lines, line);) {
        const Json r = Json::parse(line);
        if (r["client"] == "instance:inst-a" && a++ == 0)
            oldestA = r["report"]["message"];
        b += r["client"] == "instance:inst-b";
    }
    EXPECT_EQ(a, 20);
    EXPECT_EQ(oldestA, "crash 5");   // the newest are kept
    EXPECT_EQ(b, 1);
}

} // namespace
