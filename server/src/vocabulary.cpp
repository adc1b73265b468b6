/*
 * Translates the words of a request into tag numbers, levels and enum values, using small fixed
 * tables and chains of comparisons. Matching is exact and case-sensitive, so "Rock" is not "rock".
 * A word that matches nothing yields nullopt instead of a default, which leaves the caller to
 * decide how to refuse it. Nothing here changes after start-up, so the functions can run on
 * several threads at once without locking.
 */
#include "vocabulary.h"

#include <array>
#include <charconv>

namespace orbitune::web {
namespace {

constexpr std::array<Genre, 9> kGenres{{
    {"rock", 1}, {"pop", 2}, {"electronic", 4}, {"hip-hop", 16}, {"dance", 20},
    {"rap", 34}, {"country", 61}, {"french", 74}, {"latin", 100},
}};

// The position gives the level: index 0 is 1 and index 4 is 5, so reordering this list changes
// what clients get.
constexpr std::array<std::string_view, 5> kDifficulties{"beginner", "easy", "normal", "hard", "master"};
constexpr std::string_view kArtistLevelPrefix = "oneartist_level";

}  // namespace

std::span<const Genre> genres() { return kGenres; }

std::optional<Genre> genreByWord(std::string_view word) {
    for (const Genre &g : kGenres)
        if (g.word == word) return g;
    return std::nullopt;
}

std::optional<Genre> genreByTag(int tagId) {
    for (const Genre &g : kGenres)
        if (g.tagId == tagId) return g;
    return std::nullopt;
}

std::optional<int> difficultyByWord(std::string_view word) {
    for (size_t i = 0; i < kDifficulties.size(); ++i)
        if (kDifficulties[i] == word) return static_cast<int>(i) + 1;
    // The size test leaves exactly one character after the prefix: "oneartist_level3" gives '3' -
    // '0' = 3, while "oneartist_level10" is refused.
    if (word.size() == kArtistLevelPrefix.size() + 1 && word.starts_with(kArtistLevelPrefix)) {
        const char level = word.back();
        if (level >= '1' && level <= '5') return level - '0';
    }
    return std::nullopt;
}

std::optional<QuestionSource> questionSourceByWord(std::string_view word) {
    if (word == "genre") return QuestionSource::Genre;
    if (word == "artist") return QuestionSource::Artist;
    if (word == "youtube") return QuestionSource::YouTube;
    return std::nullopt;
}

std::optional<ChallengeKind> challengeKindByWord(std::string_view word) {
    if (word == "GetTopArtistsByTags") return ChallengeKind::TopArtistsByTags;
    if (word == "GetTopArtistsByTagsByRank") return ChallengeKind::TopArtistsByTagsByRank;
    if (word == "GetRandomArtistsByRank") return ChallengeKind::RandomArtistsByRank;
    return std::nullopt;
}

std::optional<std::string_view> tournamentTypeByWord(std::string_view word) {
    // The returned view points at a string literal, so it outlives the argument.
    for (std::string_view type : {std::string_view("trivia"), std::string_view("artist")})
        if (type == word) return type;
    return std::nullopt;
}

std::optional<long> parseInteger(std::string_view text, long min, long max) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (text.front() == '+') return std::nullopt;
    long value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Stopping before the end means trailing text, so "12a" is refused, not read as 12.
    if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace orbitune::web
