#pragma once
// A small question bank with known content, for tests that need questions but no clips.
#include <filesystem>
#include <string>

namespace orbitune::web::testing {

// Writes the bank as JSON into dir and returns the file.
std::filesystem::path writeTestBank(const std::filesystem::path &dir);

// Ids in the bank. Rock clips, each with questions of one difficulty only:
//   rockA 1970 d3 (three questions), rockB 1995 d3, rockC 2005 d2, rockD 2015 d5, rockE 2022 d1, rockF 1985 d4.
// Pop clips of the artist kArtistOne: popA d1, popB d2+d3, popC d5 (all 2000).
inline const std::string kArtistOne = "11111111-1111-1111-1111-111111111111";
// Artists: rank 1 rock, rank 3 pop (kArtistOne), rank 5 latin, rank 8 french, rank 12 country.
inline const std::string kArtistRank5 = "55555555-5555-5555-5555-555555555555";
inline const std::string kCredentials = "tester:s3cret-pass";

// A bank for duels: twelve clips of `genre` (enough for a duel, one question each, years 1965..2020)
// and three pop ones (too few). The clips' ids and right answers: duelClip(genre, i), duelRightAnswer.
std::filesystem::path writeDuelBank(const std::filesystem::path &dir, const std::string &genre = "rock");
std::string duelClip(const std::string &genre, int i);
// The right answer (1-based) of a clip of a duel bank.
int duelRightAnswer(const std::string &youtubeId);

}  // namespace orbitune::web::testing
