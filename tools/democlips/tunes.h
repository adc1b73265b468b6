#pragma once
// The demo catalogue's content: public-domain and traditional melodies, written out note by note,
// and the composers and traditions that get artist challenges.
#include <span>

namespace orbitune::democlips {

struct Tune {
    const char *key;     // stable name; the clip's id is derived from it
    const char *title;
    const char *genre;   // genre word of the game
    const char *origin;  // composer, or the country a traditional tune comes from
    bool traditional;
    int firstYear;       // when the tune was written or first printed, roughly
    const char *artist;  // key of an Artist, or nullptr
    int bpm;
    // Space-separated notes: NAME[#|b]OCTAVE or "r" (rest), then "*x" or "/x" to scale the
    // one-beat length; "|" marks bars and is skipped.
    const char *notes;
};

struct Artist {
    const char *key;
    const char *name;
    int genreTagId;
    int artistRank;
};

std::span<const Tune> tunes();
std::span<const Artist> artists();

}  // namespace orbitune::democlips
