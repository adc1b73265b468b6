#include "internal/store_common.h"

#include "store.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orbitune::web::storage {
namespace {
// A character no answer text holds.
constexpr char kAnswerSeparator = '\x1f';

using nlohmann::json;

json seatJson(const DuelSeat &seat) {
    json turns = json::array();
    for (const DuelTurn &t : seat.turns)
        turns.push_back({{"handedOutAt", t.handedOutAt}, {"answer", t.answer}, {"correct", t.correct}, {"ms", t.ms},
                         {"points", t.points}, {"timedOut", t.timedOut}});
    return {{"uid", seat.uid}, {"name", seat.name}, {"turns", turns}};
}

DuelSeat seatOf(const json &j) {
    DuelSeat seat{j.at("uid").get<std::string>(), j.at("name").get<std::string>(), {}};
    for (const json &t : j.at("turns"))
        seat.turns.push_back({t.at("handedOutAt").get<std::int64_t>(), t.at("answer").get<int>(),
                              t.at("correct").get<bool>(), t.at("ms").get<int>(), t.at("points").get<int>(),
                              t.at("timedOut").get<bool>()});
    return seat;
}
}  // namespace

std::string duelBody(const DuelRecord &duel) {
    json questions = json::array();
    for (const DuelQuestion &q : duel.questions)
        questions.push_back({{"youtubeId", q.youtubeId}, {"answers", q.answers}, {"correct", q.correctAnswer}, {"year", q.year},
                             {"prompt", q.prompt}});
    return json{{"genre", duel.genre},
                {"firstYear", duel.firstYear},
                {"lastYear", duel.lastYear},
                {"challenger", seatJson(duel.challenger)},
                {"opponent", seatJson(duel.opponent)},
                {"questions", questions}}
        .dump();
}

void readDuelBody(const std::string &body, DuelRecord &duel) {
    try {
        const json j = json::parse(body);
        duel.genre = j.at("genre").get<std::string>();
        duel.firstYear = j.at("firstYear").get<int>();
        duel.lastYear = j.at("lastYear").get<int>();
        duel.challenger = seatOf(j.at("challenger"));
        duel.opponent = seatOf(j.at("opponent"));
        duel.questions.clear();
        for (const json &q : j.at("questions"))
            duel.questions.push_back({q.at("youtubeId").get<std::string>(), q.at("answers").get<std::vector<std::string>>(),
                                      q.at("correct").get<int>(), q.at("year").get<int>(),
                                      // Duels stored before the prompt was kept have none.
                                      q.value("prompt", std::string())});
    } catch (const json::exception &e) {
        throw std::runtime_error(std::string("database: a malformed duel: ") + e.what());
    }
}

std::string joinAnswers(const std::vector<std::string> &answers) {
    std::string joined;
    for (size_t i = 0; i < answers.size(); ++i) {
        if (i) joined += kAnswerSeparator;
        joined += answers[i];
    }
    return joined;
}

std::vector<std::string> splitAnswers(const std::string &joined) {
    std::vector<std::string> answers;
    if (joined.empty()) return answers;
    size_t start = 0;
    for (;;) {
        const size_t end = joined.find(kAnswerSeparator, start);
        // For the last piece end is npos, so the length overshoots and substr stops at the end of
        // the string.
        answers.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return answers;
}

}  // namespace orbitune::web::storage

namespace orbitune::web {

std::int64_t storedBytes(const FeedbackRecord &f) {
    return static_cast<std::int64_t>(f.email.size() + f.subject.size() + f.message.size());
}

std::int64_t storedBytes(const VideoErrorRecord &r) {
    return static_cast<std::int64_t>(r.youtubeId.size() + r.error.size() + r.question.size() + r.installation.size() +
                                     r.network.size());
}

}  // namespace orbitune::web
