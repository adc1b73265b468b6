#pragma once
// The demo catalogue's content: public-domain and traditional melodies, written out note by note,
// the renditions of them that become clips, and the composers and traditions that get artist
// challenges.
#include <span>
#include <string>
#include <vector>

namespace orbitune::democlips {

struct Tune {
    const char *key;     // stable name; the clip's id is derived from it
    const char *title;
    const char *genre;   // genre word of the game: the tune's home genre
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

// One clip: a tune arranged in the style of a genre. Each tune is played in its home genre and in
// three others, so that every genre has enough clips for full rounds over any span of years.
struct Rendition {
    const Tune *tune;
    const char *genre;
    int bpm;          // the home genre keeps the written tempo; others play it at their own pace
    int year;         // catalogue year: places the clip on the game's year slider
    int difficulty;   // 1 or 2: the level of the clip's easiest question
    std::string key;  // stable name; the clip's id is derived from it
};

std::span<const Tune> tunes();
// Grouped by genre, in the order of the genre words.
std::vector<Rendition> renditions();
std::span<const Artist> artists();

}  // namespace orbitune::democlips
