#pragma once
// The service's rules for choosing questions and artists from what the store returned.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "question_index.h"
#include "store.h"

namespace orbitune::web {

using Rng = std::mt19937_64;

// At most `amount` questions drawn at random, never two of the same clip: first from the
// wanted difficulty, then from the nearest ones (both sides of a distance alike).
std::vector<const ServedQuestion *> drawQuestions(std::vector<const ServedQuestion *> candidates, int difficulty,
                                                 int amount, Rng &rng);

// One question per listed clip, in the order of the list (each clip once), the one nearest
// the wanted difficulty (ties at random); at most `amount`.
std::vector<const ServedQuestion *> questionsForClips(const std::vector<const ServedQuestion *> &candidates,
                                                     const std::vector<std::string> &youtubeIds, int difficulty,
                                                     int amount, Rng &rng);

struct ArtistQuery {
    std::set<std::string> ignored;  // mbids left out
    int amount = 100;
    bool rankLimited = false;  // keep only artists with artist_rank <= rankLimit
    long rankLimit = 0;
    bool random = false;  // random order instead of best-ranked first
};

// Best-ranked first means the lowest artist_rank first, then by name.
std::vector<ArtistRecord> chooseArtists(std::vector<ArtistRecord> artists, const ArtistQuery &query, Rng &rng);

}  // namespace orbitune::web
