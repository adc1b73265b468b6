#include "duels.h"

#include <sodium.h>

#include <algorithm>

namespace orbitune::web::duels {

using nlohmann::json;

namespace {

bool done(const DuelSeat &s) { return answered(s) >= kQuestions; }

int rightAnswers(const DuelSeat &s) {
    return static_cast<int>(std::count_if(s.turns.begin(), s.turns.end(), [](const DuelTurn &t) { return t.correct; }));
}

std::int64_t totalMs(const DuelSeat &s) {
    std::int64_t total = 0;
    for (const DuelTurn &t : s.turns) total += t.ms;
    return total;
}

// More points; then more right answers; then the lower total time.
std::string winnerOf(const DuelRecord &d) {
    const DuelSeat &a = d.challenger, &b = d.opponent;
    if (score(a) != score(b)) return score(a) > score(b) ? a.uid : b.uid;
    if (rightAnswers(a) != rightAnswers(b)) return rightAnswers(a) > rightAnswers(b) ? a.uid : b.uid;
    if (totalMs(a) != totalMs(b)) return totalMs(a) < totalMs(b) ? a.uid : b.uid;
    return "draw";
}

json turnJson(const DuelTurn &t) {
    return {{"answer", t.answer}, {"correct", t.correct}, {"ms", t.ms}, {"points", t.points}};
}

json nullable(const std::string &text) { return text.empty() ? json(nullptr) : json(text); }

std::string notNext(int n) { return "question " + std::to_string(n) + " is not the next one"; }

}  // namespace

std::string_view stateWord(State state) {
    switch (state) {
    case State::Waiting: return "waiting";
    case State::Open: return "open";
    case State::Finished: return "finished";
    case State::Expired: return "expired";
    }
    return "waiting";
}

State stateOf(const DuelRecord &d, std::int64_t nowMs) {
    if (d.finished) return State::Finished;
    if (nowMs >= d.expiresAt) return State::Expired;
    return done(d.challenger) ? State::Open : State::Waiting;
}

std::optional<Seat> seatOf(const DuelRecord &d, const std::string &uid) {
    if (uid.empty()) return std::nullopt;
    if (d.challenger.uid == uid) return Seat::Challenger;
    if (d.opponent.uid == uid) return Seat::Opponent;
    return std::nullopt;
}

DuelSeat &seat(DuelRecord &d, Seat which) { return which == Seat::Challenger ? d.challenger : d.opponent; }
const DuelSeat &seat(const DuelRecord &d, Seat which) { return which == Seat::Challenger ? d.challenger : d.opponent; }

int answered(const DuelSeat &s) {
    return static_cast<int>(std::count_if(s.turns.begin(), s.turns.end(), [](const DuelTurn &t) { return t.judged(); }));
}

int score(const DuelSeat &s) {
    int total = 0;
    for (const DuelTurn &t : s.turns) total += t.points;
    return total;
}

int pointsFor(std::int64_t ms) {
    const std::int64_t remaining = kLimitMs - std::max<std::int64_t>(0, ms - kAllowanceMs);
    if (remaining <= 0) return 0;
    return static_cast<int>(remaining * kScorePercentage / (100 * 1000));
}

bool settle(DuelRecord &d, std::int64_t nowMs) {
    bool changed = false;
    for (DuelSeat *s : {&d.challenger, &d.opponent}) {
        const int current = answered(*s);
        if (current >= static_cast<int>(s->turns.size())) continue;
        DuelTurn &t = s->turns[static_cast<size_t>(current)];
        if (t.handedOutAt > 0 && nowMs - t.handedOutAt > kLimitMs + kAllowanceMs) {
            t = DuelTurn{t.handedOutAt, 0, false, static_cast<int>(kLimitMs + kAllowanceMs), 0, true};
            changed = true;
        }
    }
    if (!d.finished && !d.opponent.uid.empty() && done(d.challenger) && done(d.opponent)) {
        d.finished = true;
        d.winner = winnerOf(d);
        changed = true;
    }
    return changed;
}

std::optional<Refusal> handOut(DuelRecord &d, Seat player, int n, std::int64_t nowMs) {
    const State state = stateOf(d, nowMs);
    if (state == State::Expired) return Refusal{409, "this duel has expired"};
    if (player == Seat::Opponent && state == State::Waiting)
        return Refusal{409, "the challenger has not played this duel yet"};
    DuelSeat &s = seat(d, player);
    if (n != answered(s) + 1) return Refusal{409, notNext(n)};
    DuelTurn &t = s.turns[static_cast<size_t>(n - 1)];
    if (t.handedOutAt == 0) t.handedOutAt = nowMs;
    return std::nullopt;
}

json questionJson(const DuelRecord &d, Seat player, int n, std::int64_t nowMs) {
    const DuelQuestion &q = d.questions[static_cast<size_t>(n - 1)];
    const DuelTurn &t = seat(d, player).turns[static_cast<size_t>(n - 1)];
    return {{"n", n},
            {"of", kQuestions},
            {"YouTubeVideoID", q.youtubeId},
            {"Answers", q.answers},
            {"Year", q.year},
            {"Title", q.prompt},
            {"seconds", kLimitMs / 1000},
            {"remainingMs", std::max<std::int64_t>(0, kLimitMs - (nowMs - t.handedOutAt))}};
}

std::optional<Refusal> judge(DuelRecord &d, Seat player, int n, int answer, std::int64_t nowMs) {
    DuelSeat &s = seat(d, player);
    DuelTurn &t = s.turns[static_cast<size_t>(n - 1)];
    if (t.judged()) {
        if (t.timedOut) return Refusal{410, "the time for question " + std::to_string(n) + " is up"};
        return Refusal{409, "question " + std::to_string(n) + " was answered already"};
    }
    if (n != answered(s) + 1 || t.handedOutAt == 0)
        return Refusal{409, "question " + std::to_string(n) + " has not been handed out"};
    if (stateOf(d, nowMs) == State::Expired) return Refusal{409, "this duel has expired"};
    const std::int64_t ms = std::max<std::int64_t>(0, nowMs - t.handedOutAt);
    const bool correct = answer == d.questions[static_cast<size_t>(n - 1)].correctAnswer;
    t = DuelTurn{t.handedOutAt, answer, correct, static_cast<int>(ms), correct ? pointsFor(ms) : 0, false};
    settle(d, nowMs);
    return std::nullopt;
}

json judgedJson(const DuelRecord &d, Seat player, int n) {
    const DuelSeat &s = seat(d, player);
    const DuelTurn &t = s.turns[static_cast<size_t>(n - 1)];
    return {{"n", n},
            {"correct", t.correct},
            {"right", d.questions[static_cast<size_t>(n - 1)].correctAnswer},
            {"points", t.points},
            {"ms", t.ms},
            {"score", score(s)},
            {"answered", answered(s)},
            {"of", kQuestions},
            {"finished", done(s)}};
}

json view(const DuelRecord &d, const std::string &viewer, std::int64_t nowMs) {
    const auto mine = seatOf(d, viewer);
    const bool viewerDone = mine && done(seat(d, *mine));
    auto seatView = [&](Seat which) {
        const DuelSeat &s = seat(d, which);
        const bool shown = (mine && *mine == which) || viewerDone;
        return json{{"uid", nullable(s.uid)},
                    {"name", nullable(s.name)},
                    {"answered", answered(s)},
                    {"score", shown ? json(score(s)) : json(nullptr)}};
    };
    json rounds = json::array();
    for (int i = 0; i < kQuestions && i < static_cast<int>(d.questions.size()); ++i) {
        json round{{"n", i + 1}, {"challenger", nullptr}, {"opponent", nullptr}};
        bool any = false;
        for (Seat which : {Seat::Challenger, Seat::Opponent}) {
            const DuelSeat &s = seat(d, which);
            if (i >= static_cast<int>(s.turns.size()) || !s.turns[static_cast<size_t>(i)].judged()) continue;
            if (!((mine && *mine == which) || viewerDone)) continue;
            round[which == Seat::Challenger ? "challenger" : "opponent"] = turnJson(s.turns[static_cast<size_t>(i)]);
            any = true;
        }
        // The right answer only to one who has been judged on it.
        if (mine && seat(d, *mine).turns[static_cast<size_t>(i)].judged())
            round["right"] = d.questions[static_cast<size_t>(i)].correctAnswer;
        if (any) rounds.push_back(std::move(round));
    }
    const State state = stateOf(d, nowMs);
    return {{"id", d.id},
            {"code", d.code},
            {"genre", d.genre},
            {"firstYear", d.firstYear},
            {"lastYear", d.lastYear},
            {"createdAt", d.createdAt},
            {"expiresAt", d.expiresAt},
            {"state", stateWord(state)},
            {"challenger", seatView(Seat::Challenger)},
            {"opponent", seatView(Seat::Opponent)},
            {"winner", state == State::Finished ? json(d.winner) : json(nullptr)},
            {"rounds", rounds}};
}

std::optional<std::string> validName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return std::nullopt;
    std::size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        // C1 controls are U+0080..U+009F: C2 80..C2 9F in UTF-8.
        if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9f) return std::nullopt;
        if ((c & 0xc0) != 0x80) ++chars;
    }
    if (chars > kMaxNameChars) return std::nullopt;
    return std::string(name);
}

bool isValidDuelId(std::string_view id) {
    return id.size() == 22 && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

bool isValidCode(std::string_view code) {
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string newDuelId() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(16, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string newCode() {
    std::string code(6, 'A');
    for (char &c : code) c = static_cast<char>('A' + randombytes_uniform(26));
    return code;
}

}  // namespace orbitune::web::duels
