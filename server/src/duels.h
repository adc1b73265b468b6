#pragma once
// The rules of a duel: two players answer the same ten questions, the challenger first; the service
// hands out each question, measures the time to the answer and judges it. Pure functions of a duel
// record and the time, so that both stores and every replica judge alike.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "store.h"

namespace orbitune::web::duels {

inline constexpr int kQuestions = 10;
// The survival game's first round: 15 s a question, points = remaining seconds × 20 %.
inline constexpr std::int64_t kLimitMs = 15'000;
inline constexpr int kScorePercentage = 20;
// Allowed for the answer's and the question's way over the network and for the clip to start.
inline constexpr std::int64_t kAllowanceMs = 2'000;
inline constexpr std::int64_t kLifetimeMs = 72LL * 3600 * 1000;
inline constexpr int kDifficulty = 1;  // the survival game's starting difficulty
inline constexpr std::size_t kMaxNameChars = 40;

enum class State { Waiting, Open, Finished, Expired };
std::string_view stateWord(State state);
State stateOf(const DuelRecord &duel, std::int64_t nowMs);

enum class Seat { Challenger, Opponent };
// The caller's seat; nullopt when he is not a player of the duel.
std::optional<Seat> seatOf(const DuelRecord &duel, const std::string &uid);
DuelSeat &seat(DuelRecord &duel, Seat which);
const DuelSeat &seat(const DuelRecord &duel, Seat which);

int answered(const DuelSeat &seat);
int score(const DuelSeat &seat);

// Points of a right answer measured `ms` after its question was handed out.
int pointsFor(std::int64_t ms);

// Counts questions whose time ran out unanswered as missed and, once both played, records the
// winner. True when it changed the duel.
bool settle(DuelRecord &duel, std::int64_t nowMs);

// Why a question or an answer is refused, as status and message; nullopt: allowed.
struct Refusal {
    int status;
    std::string message;
};

// Hands question n to the player (again, within its time). The question's reply, or a refusal.
std::optional<Refusal> handOut(DuelRecord &duel, Seat player, int n, std::int64_t nowMs);
nlohmann::json questionJson(const DuelRecord &duel, Seat player, int n, std::int64_t nowMs);

// Judges the player's answer (1..4; 0: the game's clock ran out) to question n.
std::optional<Refusal> judge(DuelRecord &duel, Seat player, int n, int answer, std::int64_t nowMs);
nlohmann::json judgedJson(const DuelRecord &duel, Seat player, int n);

// The duel as `viewer` may see it: the other player's score and answers only once the viewer has
// played all his questions.
nlohmann::json view(const DuelRecord &duel, const std::string &viewer, std::int64_t nowMs);

// Names: 1..40 characters, no control characters. The name trimmed, or nullopt.
std::optional<std::string> validName(std::string_view name);
// Duel ids (22 base64url characters) and codes (six letters A-Z).
bool isValidDuelId(std::string_view id);
bool isValidCode(std::string_view code);
std::string newDuelId();
std::string newCode();

}  // namespace orbitune::web::duels
