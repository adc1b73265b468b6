// Duels through the real service and real ID tokens from orbitune-cloud: two players' play judged by
// the service, what each may see, every refusal (and that it changes nothing), the limits, expiry
// and the live stream.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bank_server.h"
#include "duel_world.h"
#include "jwt_maker.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

// The survival scoring with the service's stated 2 s allowance, as the README gives it.
int expectedPoints(int ms) {
    const double remaining = 15.0 - std::max(0, ms - 2000) / 1000.0;
    return remaining <= 0 ? 0 : static_cast<int>(std::floor(remaining * 20 / 100));
}

json newDuel(DuelWorld &w, const Player &p, json extra = json::object()) {
    json body{{"genre", "rock"}, {"firstYear", 1960}, {"lastYear", 2030}, {"name", p.name}};
    body.update(extra);
    const Reply r = w.as(p, "POST", "/api/duels", body);
    EXPECT_EQ(r.status, 201) << r.body;
    return parsed(r);
}

std::string duelPath(const json &duel, const std::string &tail = "") {
    return "/api/duels/" + duel["id"].get<std::string>() + tail;
}

struct Step {
    int ms;       // from hand-out to answer
    bool right;   // false: a wrong answer; see `answer`
    int answer = -1;  // 0: the game's clock ran out; -1: chosen by `right`
};

// Plays question n: asks for it, waits `ms` on the service's clock, answers.
json play(DuelWorld &w, const Player &p, const json &duel, int n, const Step &step) {
    const Reply q = w.as(p, "POST", duelPath(duel, "/questions/" + std::to_string(n)));
    EXPECT_EQ(q.status, 200) << q.body;
    const json question = parsed(q);
    // Nothing that tells the right answer; the question's own prompt, as a survival round shows it.
    for (const char *hidden : {"CorrectAnswer", "CorrectAnswerTitle", "right"})
        EXPECT_FALSE(question.contains(hidden)) << hidden;
    EXPECT_FALSE(question.value("Title", std::string()).empty());
    EXPECT_EQ(question["n"], n);
    EXPECT_EQ(question["of"], 10);
    EXPECT_EQ(question["seconds"], 15);
    EXPECT_EQ(question["Answers"].size(), 4u);
    const int right = duelRightAnswer(question["YouTubeVideoID"]);
    const int answer = step.answer >= 0 ? step.answer : step.right ? right : right % 4 + 1;
    w.advance(step.ms);
    const Reply a = w.as(p, "POST", duelPath(duel, "/answers/" + std::to_string(n)), {{"answer", answer}});
    EXPECT_EQ(a.status, 200) << a.body;
    const json judged = parsed(a);
    EXPECT_EQ(judged["right"], right);
    EXPECT_EQ(judged["correct"], answer == right);
    EXPECT_GE(judged["ms"].get<int>(), step.ms);
    EXPECT_LT(judged["ms"].get<int>(), step.ms + 1000);
    EXPECT_EQ(judged["points"], answer == right ? expectedPoints(step.ms) : 0) << "question " << n;
    json out = judged;
    out["clip"] = question["YouTubeVideoID"];
    return out;
}

// Ten steps away from the scoring's boundaries (measured 7 s, 12 s, 17 s), whatever the request takes.
const std::vector<Step> kAnnPlays = {{800, true},  {4312, true}, {9500, true},  {1500, false}, {13500, true},
                                     {3000, true}, {2000, false, 0}, {8000, true}, {14500, true}, {600, true}};
const std::vector<Step> kBobPlays = {{1000, true}, {1000, true}, {5000, false}, {3000, true}, {3000, true},
                                     {10000, true}, {16200, true}, {1200, true}, {4000, false}, {2500, true}};

int scoreOf(const std::vector<Step> &plays) {
    int total = 0;
    for (const Step &s : plays) total += s.right && s.answer != 0 ? expectedPoints(s.ms) : 0;
    return total;
}

TEST(ServerDuels, TwoPlayersPlayOneDuelJudgedByTheService) {
    DuelWorld w;
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob");
    const json duel = newDuel(w, ann);
    EXPECT_EQ(duel["state"], "waiting");
    EXPECT_EQ(duel["challenger"], json({{"uid", ann.uid}, {"name", "Ann"}, {"answered", 0}, {"score", 0}}));
    EXPECT_TRUE(duel["opponent"]["uid"].is_null());
    EXPECT_EQ(duel["id"].get<std::string>().size(), 22u);
    EXPECT_EQ(duel["expiresAt"].get<std::int64_t>() - duel["createdAt"].get<std::int64_t>(), 72LL * 3600 * 1000);

    // The code in any letter case takes the open seat.
    std::string code = duel["code"];
    for (char &c : code) c = static_cast<char>(std::tolower(c));
    Reply joined = w.as(bob, "POST", "/api/duels/join", {{"code", code}, {"name", "Bob"}});
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(parsed(joined)["opponent"]["uid"], bob.uid);
    EXPECT_EQ(w.as(bob, "POST", duelPath(duel, "/questions/1")).status, 409);

    std::vector<std::string> annClips;
    for (int n = 1; n <= 10; ++n) {
        const json judged = play(w, ann, duel, n, kAnnPlays[static_cast<size_t>(n - 1)]);
        EXPECT_EQ(judged["answered"], n);
        EXPECT_EQ(judged["finished"], n == 10);
        annClips.push_back(judged["clip"]);
    }
    EXPECT_EQ(std::set<std::string>(annClips.begin(), annClips.end()).size(), 10u) << "never one clip twice";
    json annView = parsed(w.as(ann, "GET", duelPath(duel)));
    EXPECT_EQ(annView["state"], "open");
    EXPECT_EQ(annView["challenger"]["score"], scoreOf(kAnnPlays));
    EXPECT_EQ(annView["rounds"].size(), 10u);
    // Bob sees neither Ann's score nor her answers before he has played.
    json bobView = parsed(w.as(bob, "GET", duelPath(duel)));
    EXPECT_TRUE(bobView["challenger"]["score"].is_null());
    EXPECT_EQ(bobView["challenger"]["answered"], 10);
    EXPECT_TRUE(bobView["rounds"].empty());

    for (int n = 1; n <= 10; ++n) {
        // The same clips in the same order.
        EXPECT_EQ(play(w, bob, duel, n, kBobPlays[static_cast<size_t>(n - 1)])["clip"], annClips[static_cast<size_t>(n - 1)]);
        if (n == 3) {
            bobView = parsed(w.as(bob, "GET", duelPath(duel)));
            EXPECT_TRUE(bobView["challenger"]["score"].is_null());
            ASSERT_EQ(bobView["rounds"].size(), 3u);
            EXPECT_TRUE(bobView["rounds"][0]["challenger"].is_null());
            EXPECT_EQ(bobView["rounds"][0]["opponent"]["correct"], true);
        }
    }
    const int annScore = scoreOf(kAnnPlays), bobScore = scoreOf(kBobPlays);
    ASSERT_NE(annScore, bobScore);
    const std::string winner = annScore > bobScore ? ann.uid : bob.uid;
    for (const Player *p : {&ann, &bob}) {
        const json v = parsed(w.as(*p, "GET", duelPath(duel)));
        EXPECT_EQ(v["state"], "finished");
        EXPECT_EQ(v["winner"], winner);
        EXPECT_EQ(v["challenger"]["score"], annScore);
        EXPECT_EQ(v["opponent"]["score"], bobScore);
        ASSERT_EQ(v["rounds"].size(), 10u);
        int challengerSum = 0, opponentSum = 0;
        for (const json &r : v["rounds"]) {
            challengerSum += r["challenger"]["points"].get<int>();
            opponentSum += r["opponent"]["points"].get<int>();
            EXPECT_TRUE(r.contains("right"));
        }
        EXPECT_EQ(challengerSum, annScore);
        EXPECT_EQ(opponentSum, bobScore);
    }
    // The missed answer (the game's clock ran out) and the one past the allowance score nothing.
    const json rounds = parsed(w.as(ann, "GET", duelPath(duel)))["rounds"];
    EXPECT_EQ(rounds[6]["challenger"]["answer"], 0);
    EXPECT_EQ(rounds[6]["challenger"]["points"], 0);
    EXPECT_EQ(rounds[6]["opponent"]["correct"], true);
    EXPECT_EQ(rounds[6]["opponent"]["points"], 0);

    const json winnerRecord{{"won", 1}, {"lost", 0}, {"drawn", 0}}, loserRecord{{"won", 0}, {"lost", 1}, {"drawn", 0}};
    const Player &won = winner == ann.uid ? ann : bob, &lost = winner == ann.uid ? bob : ann;
    EXPECT_EQ(parsed(w.as(won, "GET", "/api/duels/record")), winnerRecord);
    EXPECT_EQ(parsed(w.as(won, "GET", "/api/duels/record/" + lost.uid)), loserRecord);

    const json listed = parsed(w.as(bob, "GET", "/api/duels"));
    ASSERT_EQ(listed["duels"].size(), 1u);
    EXPECT_EQ(listed["duels"][0]["id"], duel["id"]);

    // A rematch: same players with the seats swapped, new clips.
    EXPECT_EQ(w.as(ann, "POST", "/api/duels/" + std::string(22, 'A') + "/rematch").status, 404);
    const Reply again = w.as(bob, "POST", duelPath(duel, "/rematch"));
    ASSERT_EQ(again.status, 201) << again.body;
    const json rematch = parsed(again);
    EXPECT_NE(rematch["id"], duel["id"]);
    EXPECT_EQ(rematch["challenger"]["uid"], bob.uid);
    EXPECT_EQ(rematch["opponent"]["uid"], ann.uid);
    EXPECT_EQ(rematch["state"], "waiting");
    EXPECT_EQ(w.as(ann, "POST", duelPath(rematch, "/rematch")).status, 409);
    EXPECT_EQ(parsed(w.as(ann, "GET", "/api/duels"))["duels"][0]["id"], rematch["id"]);
}

// Tokens made to get past the check: every one refused, and the duel as it was.
TEST(ServerDuels, RefusalsChangeNothing) {
    DuelWorld w;
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob"), carl = w.signUp("Carl");
    const json duel = newDuel(w, ann, {{"opponent", bob.uid}});
    EXPECT_EQ(duel["opponent"]["uid"], bob.uid);
    EXPECT_TRUE(duel["opponent"]["name"].is_null());
    play(w, ann, duel, 1, {1000, true});
    ASSERT_EQ(w.as(ann, "POST", duelPath(duel, "/questions/2")).status, 200);

    const json keySet = json::parse(httplib::Client("127.0.0.1", w.cloudPort())
                                        .Get("/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com")
                                        ->body);
    const std::string realKid = keySet["keys"][0]["kid"];
    const TestKey forger(realKid), unknown("not-a-published-key");
    const std::int64_t now = std::time(nullptr);
    const json claims = goodClaims("orbitune-local", ann.uid, now);
    const std::string answer2 = duelPath(duel, "/answers/2");
    struct Case {
        const char *what;
        std::string token, method, path;
        json body;
        int status;
    };
    const std::vector<Case> cases = {
        {"an answer for question 3 before question 3 was handed out", ann.token, "POST", duelPath(duel, "/answers/3"),
         {{"answer", 1}}, 409},
        {"question 3 while question 2 is the current one", ann.token, "POST", duelPath(duel, "/questions/3"), nullptr, 409},
        {"a second answer for question 1", ann.token, "POST", duelPath(duel, "/answers/1"), {{"answer", 1}}, 409},
        {"an answer for a duel one is not in", carl.token, "POST", answer2, {{"answer", 1}}, 404},
        {"a question of a duel one is not in", carl.token, "POST", duelPath(duel, "/questions/1"), nullptr, 404},
        {"a look at a duel one is not in", carl.token, "GET", duelPath(duel), nullptr, 404},
        {"the opponent before the challenger has played", bob.token, "POST", duelPath(duel, "/questions/1"), nullptr, 409},
        {"an answer out of range", ann.token, "POST", answer2, {{"answer", 5}}, 400},
        {"an answer that is no number", ann.token, "POST", answer2, {{"answer", "2"}}, 400},
        {"question 11", ann.token, "POST", duelPath(duel, "/answers/11"), {{"answer", 1}}, 404},
        {"no token", "", "POST", answer2, {{"answer", 1}}, 401},
        {"a token signed by another key", forger.sign(claims), "POST", answer2, {{"answer", 1}}, 401},
        {"a token with a key id nobody published", unknown.sign(claims), "POST", answer2, {{"answer", 1}}, 401},
        {"alg none", unsignedToken({{"alg", "none"}, {"kid", realKid}}, claims), "POST", answer2, {{"answer", 1}}, 401},
        {"HS256", hs256Token(claims, realKid, realKid), "POST", answer2, {{"answer", 1}}, 401},
        {"Ann's token with its claims changed to Carl", [&] {
             std::string t = ann.token;
             const size_t a = t.find('.'), b = t.find('.', a + 1);
             return t.substr(0, a + 1) + base64urlEncode(goodClaims("orbitune-local", carl.uid, now).dump()) + t.substr(b);
         }(), "POST", answer2, {{"answer", 1}}, 401},
    };
    const std::string before = w.storedDuel(duel["id"]);
    ASSERT_FALSE(before.empty());
    for (const Case &c : cases) {
        const Reply r = w.call(c.method, c.path, c.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_TRUE(parsed(r).contains("error")) << c.what;
        if (c.status == 401) EXPECT_TRUE(r.header("WWW-Authenticate").starts_with("Bearer")) << c.what;
        EXPECT_EQ(w.storedDuel(duel["id"]), before) << c.what;
    }
    // Question 2 is still Ann's to answer, and scores as it would have.
    const Reply r = w.as(ann, "POST", answer2, {{"answer", 1}});
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(parsed(r)["answered"], 2);
}

TEST(ServerDuels, TimeRunsOnTheServiceClock) {
    DuelWorld w;
    const Player ann = w.signUp("Ann");
    const json duel = newDuel(w, ann);
    ASSERT_EQ(w.as(ann, "POST", duelPath(duel, "/questions/1")).status, 200);
    // Past the limit and its allowance: refused, and counted as missed.
    w.advance(17'100);
    Reply late = w.as(ann, "POST", duelPath(duel, "/answers/1"), {{"answer", 1}});
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(parsed(late)["error"], "the time for question 1 is up");
    EXPECT_EQ(w.as(ann, "POST", duelPath(duel, "/answers/1"), {{"answer", 1}}).status, 410);
    json view = parsed(w.as(ann, "GET", duelPath(duel)));
    EXPECT_EQ(view["challenger"]["answered"], 1);
    EXPECT_EQ(view["challenger"]["score"], 0);
    EXPECT_EQ(view["rounds"][0]["challenger"]["answer"], 0);

    // A game that reconnects gets its question again with the time left, measured from the first hand-out.
    const Reply first = w.as(ann, "POST", duelPath(duel, "/questions/2"));
    ASSERT_EQ(first.status, 200);
    EXPECT_GT(parsed(first)["remainingMs"].get<int>(), 14'000);
    w.advance(5'000);
    const json again = parsed(w.as(ann, "POST", duelPath(duel, "/questions/2")));
    EXPECT_EQ(again["YouTubeVideoID"], parsed(first)["YouTubeVideoID"]);
    EXPECT_LE(again["remainingMs"].get<int>(), 10'000);
    EXPECT_GT(again["remainingMs"].get<int>(), 9'000);
    w.advance(1'000);
    const int right = duelRightAnswer(again["YouTubeVideoID"]);
    const json judged = parsed(w.as(ann, "POST", duelPath(duel, "/answers/2"), {{"answer", right}}));
    EXPECT_EQ(judged["points"], expectedPoints(6'000));
    EXPECT_GE(judged["ms"].get<int>(), 6'000);
}

TEST(ServerDuels, ExpiredTokensAreRefused) {
    DuelWorld w;
    const Player ann = w.signUp("Ann");
    const json duel = newDuel(w, ann);
    const std::string before = w.storedDuel(duel["id"]);
    w.advance((3600 + 5) * 1000LL);  // the cloud's tokens live an hour
    const Reply r = w.as(ann, "POST", duelPath(duel, "/questions/1"));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(parsed(r)["error"], "the token has expired");
    EXPECT_EQ(w.as(ann, "POST", "/api/duels", {{"genre", "rock"}, {"firstYear", 1960}, {"lastYear", 2030}, {"name", "A"}})
                  .status,
              401);
    EXPECT_EQ(w.storedDuel(duel["id"]), before);
}

TEST(ServerDuels, DuelsExpireAfterThreeDaysForBoth) {
    DuelWorld w({}, {"--token-lifetime", "400000"});
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob");
    const json duel = newDuel(w, ann);
    for (int n = 1; n <= 10; ++n) play(w, ann, duel, n, {1000, true});
    w.advance(72LL * 3600 * 1000);
    const Reply late = w.as(bob, "POST", "/api/duels/join", {{"code", duel["code"]}, {"name", "Bob"}});
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(parsed(late)["error"], "this duel has expired");
    const json view = parsed(w.as(ann, "GET", duelPath(duel)));
    EXPECT_EQ(view["state"], "expired");
    EXPECT_TRUE(view["winner"].is_null());
    EXPECT_EQ(parsed(w.as(ann, "GET", "/api/duels/record")), json({{"won", 0}, {"lost", 0}, {"drawn", 0}}));
}

TEST(ServerDuels, GuessedCodesAreCutOffPerAddress) {
    DuelWorld w;
    const Player ann = w.signUp("Ann"), mallory = w.signUp("Mallory"), bob = w.signUp("Bob"), dave = w.signUp("Dave");
    const json duel = newDuel(w, ann);
    const std::string before = w.storedDuel(duel["id"]);
    const std::string real = duel["code"];
    int notFound = 0, limited = 0;
    for (int i = 0; i < 100; ++i) {
        std::string guess = "AAAAAA";
        for (int k = 0, v = i; k < 6; ++k, v /= 26) guess[static_cast<size_t>(5 - k)] = static_cast<char>('A' + v % 26);
        if (guess == real) guess = "ZZZZZZ";
        const Reply r = w.call("POST", "/api/duels/join", mallory.token, {{"code", guess}, {"name", "M"}}, "127.0.0.9");
        if (r.status == 404) {
            ++notFound;
            EXPECT_EQ(parsed(r)["error"], "no duel has this code");
        } else if (r.status == 429) {
            ++limited;
            EXPECT_FALSE(r.header("Retry-After").empty());
        }
    }
    EXPECT_EQ(notFound, 20);
    EXPECT_EQ(limited, 80);
    // Even the right code is refused to that address now; the seat is still free for Bob.
    EXPECT_EQ(w.call("POST", "/api/duels/join", mallory.token, {{"code", real}, {"name", "M"}}, "127.0.0.9").status, 429);
    EXPECT_EQ(w.storedDuel(duel["id"]), before);
    EXPECT_EQ(w.call("POST", "/api/duels/join", bob.token, {{"code", real}, {"name", "Bob"}}, "127.0.0.10").status, 200);
    // A seat taken is taken; one's own duel is no seat to take.
    const Reply taken = w.call("POST", "/api/duels/join", dave.token, {{"code", real}, {"name", "Dave"}}, "127.0.0.11");
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(parsed(taken)["error"], "this duel is another player's");
    EXPECT_EQ(w.call("POST", "/api/duels/join", ann.token, {{"code", real}, {"name", "Ann"}}, "127.0.0.11").status, 409);
}

TEST(ServerDuels, BadRequestsToStartADuel) {
    DuelWorld w;
    const Player ann = w.signUp("Ann");
    const json good{{"genre", "rock"}, {"firstYear", 1960}, {"lastYear", 2030}, {"name", "Ann"}};
    auto with = [&](const json &changes) {
        json b = good;
        b.update(changes);
        return b;
    };
    std::string fortyAccents;
    for (int i = 0; i < 40; ++i) fortyAccents += "é";
    const struct {
        const char *what;
        json body;
        int status;
    } cases[] = {
        {"forty characters of two bytes each", with({{"name", fortyAccents}}), 201},
        {"a name of 41 characters", with({{"name", std::string(41, 'a')}}), 400},
        {"a name with a line break", with({{"name", "Ann\nBob"}}), 400},
        {"an empty name", with({{"name", "  "}}), 400},
        {"no name", json{{"genre", "rock"}, {"firstYear", 1960}, {"lastYear", 2030}}, 400},
        {"an unknown genre", with({{"genre", "polka"}}), 400},
        {"years the wrong way round", with({{"firstYear", 2020}, {"lastYear", 1960}}), 400},
        {"a year out of range", with({{"lastYear", 10000}}), 400},
        {"a year as text", with({{"firstYear", "1960"}}), 400},
        {"oneself as opponent", with({{"opponent", ann.uid}}), 409},
        {"an opponent id that is no uid", with({{"opponent", "Robert'); DROP TABLE duels;--"}}), 400},
        {"a genre with fewer than ten questions", with({{"genre", "pop"}}), 422},
        {"years with no clips", with({{"firstYear", 1900}, {"lastYear", 1950}}), 422},
        {"an array", json::array({1, 2}), 400},
    };
    for (const auto &c : cases) {
        const Reply r = w.as(ann, "POST", "/api/duels", c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    }
    EXPECT_EQ(w.as(ann, "POST", "/api/duels", with({{"name", std::string(5000, 'a')}})).status, 413);
    const Reply notJson = w.call("POST", "/api/duels/join", ann.token, nullptr);
    EXPECT_EQ(notJson.status, 400);
    EXPECT_EQ(parsed(w.as(ann, "GET", "/api/duels"))["duels"].size(), 1u);
}

TEST(ServerDuels, OpenAndNewDuelsArePerPlayerLimited) {
    DuelLimits limits;
    limits.openPerPlayer = 3;
    limits.newPerPlayerPerHour = 4;
    DuelWorld w(limits, {"--token-lifetime", "400000"});
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob");
    const json body{{"genre", "rock"}, {"firstYear", 1960}, {"lastYear", 2030}, {"name", "A"}};
    std::vector<json> duels;
    for (int i = 0; i < 3; ++i) duels.push_back(newDuel(w, ann));
    const Reply open = w.as(ann, "POST", "/api/duels", body);
    EXPECT_EQ(open.status, 409) << open.body;
    // Taking a seat opens a duel too.
    for (int i = 0; i < 3; ++i) newDuel(w, bob);
    EXPECT_EQ(w.as(bob, "POST", "/api/duels/join", {{"code", duels[0]["code"]}, {"name", "Bob"}}).status, 409);
    // Expired duels are open no more; the hourly count still holds (the refused one did not count).
    w.advance(72LL * 3600 * 1000 + 1000);
    EXPECT_EQ(w.as(ann, "POST", "/api/duels", body).status, 201);
    const Reply hourly = w.as(ann, "POST", "/api/duels", body);
    EXPECT_EQ(hourly.status, 429) << hourly.body;
    EXPECT_FALSE(hourly.header("Retry-After").empty());
}

TEST(ServerDuels, StreamShowsTheOtherPlayersProgressLive) {
    DuelWorld w;
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob"), carl = w.signUp("Carl");
    const json duel = newDuel(w, ann);
    for (int n = 1; n <= 10; ++n) play(w, ann, duel, n, {1000, true});
    const httplib::Headers annAuth{{"Authorization", "Bearer " + ann.token}};
    cloudtest::EventStream stream(w.port(), duelPath(duel, "/stream"), "", "", annAuth);
    using Event = cloudtest::EventStream::Event;
    Event first;
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10), &first));
    EXPECT_EQ(stream.status(), 200);
    EXPECT_EQ(first.data["state"], "open");

    ASSERT_EQ(w.as(bob, "POST", "/api/duels/join", {{"code", duel["code"]}, {"name", "Bob"}}).status, 200);
    Event joined;
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10), &joined));
    EXPECT_EQ(joined.data["opponent"]["name"], "Bob");
    for (int n = 1; n <= 10; ++n) {
        play(w, bob, duel, n, {1000, n % 2 == 0});
        Event progress;
        ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "progress"; }, std::chrono::seconds(10), &progress))
            << n;
        EXPECT_EQ(progress.data, json({{"uid", bob.uid}, {"answered", n}, {"of", 10}}));
    }
    Event finished;
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10), &finished));
    EXPECT_EQ(finished.data["state"], "finished");
    EXPECT_EQ(finished.data["winner"], ann.uid);
    // The stream ends with the duel.
    for (int i = 0; i < 100 && !stream.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(stream.ended());

    // Only the players may watch, and each only a few streams at once.
    const json other = newDuel(w, ann);
    cloudtest::EventStream stranger(w.port(), duelPath(other, "/stream"), "", "",
                                    {{"Authorization", "Bearer " + carl.token}});
    std::vector<std::unique_ptr<cloudtest::EventStream>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<cloudtest::EventStream>(w.port(), duelPath(other, "/stream"), "", "", annAuth));
        if (i < 4)
            ASSERT_TRUE(held.back()->waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10)));
    }
    for (int i = 0; i < 100 && (held.back()->status() == 0 || stranger.status() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(held.back()->status(), 429);
    EXPECT_EQ(stranger.status(), 404);
}

TEST(ServerDuels, StreamTellsOfExpiryAndEnds) {
    DuelLimits limits;
    limits.keepAlive = std::chrono::milliseconds(100);
    DuelWorld w(limits, {"--token-lifetime", "400000"});
    const Player ann = w.signUp("Ann");
    const json duel = newDuel(w, ann);
    cloudtest::EventStream stream(w.port(), duelPath(duel, "/stream"), "", "", {{"Authorization", "Bearer " + ann.token}});
    using Event = cloudtest::EventStream::Event;
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10)));
    // Idle streams get a comment line now and then (an event without a name here).
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name.empty(); }, std::chrono::seconds(10)));
    w.advance(72LL * 3600 * 1000);
    Event expired;
    ASSERT_TRUE(stream.waitFor([](const Event &e) { return e.name == "duel"; }, std::chrono::seconds(10), &expired));
    EXPECT_EQ(expired.data["state"], "expired");
    for (int i = 0; i < 100 && !stream.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(stream.ended());
}

TEST(ServerDuels, ANamedOpponentIsToldOnHisGames) {
    DuelWorld w({}, {}, true);
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob");
    // Bob's game listens as the game does: a registered device and his ID token.
    cloudtest::CloudClient cloud(w.cloudPort());
    const auto device = cloud.raw("POST", "/v1/messaging/tokens?auth=" + bob.token, R"({"platform":"linux"})");
    ASSERT_EQ(device.status, 200) << device.raw;
    cloudtest::EventStream game(w.cloudPort(), "/v1/messaging/stream?token=" + device.body.value("token", ""), bob.token);
    using Event = cloudtest::EventStream::Event;
    ASSERT_TRUE(game.waitFor([](const Event &e) { return e.name == "ready"; }, std::chrono::seconds(5)));

    newDuel(w, ann);  // an open seat names nobody: no message
    const json named = newDuel(w, ann, {{"opponent", bob.uid}, {"firstYear", 1970}, {"lastYear", 2020}});
    Event got;
    ASSERT_TRUE(game.waitFor([](const Event &e) { return e.name == "message"; }, std::chrono::seconds(10), &got));
    EXPECT_EQ(got.data["title"], "Ann challenged you");
    EXPECT_EQ(got.data["body"], "rock, 1970-2020");
    EXPECT_EQ(got.data["data"]["duel"], named["id"]);
    EXPECT_EQ(got.data["data"]["code"], named["code"]);
}

// The web service writes both players' records to the hosted database when a duel finishes, from its
// own counts; the game's profile cards read them there like the rest of a player's node.
TEST(ServerDuels, AFinishedDuelsRecordsReachTheHostedDatabase) {
    DuelWorld w({}, {}, true);
    const Player ann = w.signUp("Ann"), bob = w.signUp("Bob");
    cloudtest::CloudClient cloud(w.cloudPort());
    auto recordsMatch = [&] {
        for (int i = 0; i < 200; ++i) {
            bool same = true;
            for (const Player *p : {&ann, &bob})
                same = same && cloud.get("users/" + p->uid + "/duels", p->token).body ==
                                   parsed(w.as(ann, "GET", "/api/duels/record/" + p->uid));
            if (same) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    };
    for (int round = 1; round <= 2; ++round) {
        const json duel = newDuel(w, round == 1 ? ann : bob, {{"opponent", (round == 1 ? bob : ann).uid}});
        const Player &first = round == 1 ? ann : bob, &second = round == 1 ? bob : ann;
        for (int n = 1; n <= 10; ++n) play(w, first, duel, n, kAnnPlays[static_cast<size_t>(n - 1)]);
        // Nothing is written while the duel is open.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (round == 1)
            for (const Player *p : {&ann, &bob})
                EXPECT_TRUE(cloud.get("users/" + p->uid + "/duels").body.is_null());
        for (int n = 1; n <= 10; ++n) play(w, second, duel, n, kBobPlays[static_cast<size_t>(n - 1)]);
        EXPECT_TRUE(recordsMatch()) << "after duel " << round;
    }
    // The same plays won both duels, once from each seat: one won and one lost each.
    const json split{{"won", 1}, {"lost", 1}, {"drawn", 0}};
    EXPECT_EQ(cloud.get("users/" + ann.uid + "/duels").body, split);
    EXPECT_EQ(cloud.get("users/" + bob.uid + "/duels").body, split);
    // The player cannot give himself wins there.
    EXPECT_EQ(cloud.put("users/" + ann.uid + "/duels", {{"won", 50}, {"lost", 0}, {"drawn", 0}}, ann.token).status, 403);
    EXPECT_EQ(cloud.get("users/" + ann.uid + "/duels").body, split);
}

TEST(ServerDuels, UnconfiguredServiceAnswers503) {
    BankServer bank;
    const Reply r = bank.server->post("/api/duels", "{}", false, "127.0.0.1", {{"Authorization", "Bearer x.y.z"}});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(parsed(r)["error"], "duels are not configured");
    const RunResult half = runWeb({"--listen", "127.0.0.1:0", "--data", bank.data.string(), "--id-token-project", "p"});
    EXPECT_EQ(half.exitCode, 2);
    EXPECT_NE(half.err.find("--id-token-keys and --id-token-project go together"), std::string::npos) << half.err;
    const RunResult bad = runWeb({"--listen", "127.0.0.1:0", "--data", bank.data.string(), "--id-token-keys", "ftp://x",
                                  "--id-token-project", "p"});
    EXPECT_EQ(bad.exitCode, 2);
    // A service account's private key that others may read is refused, before serving.
    const auto account = bank.dir.path() / "account.json";
    std::ofstream(account) << R"({"type":"service_account"})";
    std::filesystem::permissions(account, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                              std::filesystem::perms::others_read);
    const RunResult open = runWeb({"--listen", "127.0.0.1:0", "--data", bank.data.string(), "--credentials-file",
                                   bank.credentials.string(), "--id-token-keys", "http://127.0.0.1:1/keys",
                                   "--id-token-project", "p", "--push-service-account", account.string()});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_NE(open.err.find("readable by its owner only"), std::string::npos) << open.err;
}

}  // namespace
}  // namespace orbitune::web::testing
