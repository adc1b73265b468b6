#pragma once
// The words the game's clients put into request paths and queries, and what they mean here.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orbitune::web {

struct Genre {
    std::string_view word;  // as it appears in a question path ("hip-hop")
    int tagId;              // as it appears in challenge and tournament queries
};

std::span<const Genre> genres();
std::optional<Genre> genreByWord(std::string_view word);
std::optional<Genre> genreByTag(int tagId);

// "beginner".."master" and "oneartist_level1".."oneartist_level5" both map to 1..5.
std::optional<int> difficultyByWord(std::string_view word);

enum class QuestionSource { Genre, Artist, YouTube };
std::optional<QuestionSource> questionSourceByWord(std::string_view word);

enum class ChallengeKind { TopArtistsByTags, TopArtistsByTagsByRank, RandomArtistsByRank };
std::optional<ChallengeKind> challengeKindByWord(std::string_view word);

// Tournament game types ("trivia", "artist"); returns the canonical word.
std::optional<std::string_view> tournamentTypeByWord(std::string_view word);

// Strict decimal integer: optional '-' then digits, nothing else, within [min, max].
std::optional<long> parseInteger(std::string_view text, long min, long max);

}  // namespace orbitune::web
