#pragma once
// Turns a written-out melody into a short arranged piece of audio (melody, bass, and a beat
// where the genre has one) and writes it as a WAV file.
#include <filesystem>
#include <string>
#include <vector>

#include "tunes.h"

namespace orbitune::democlips {

struct Note {
    int midi = -1;  // -1 is a rest
    double beats = 1;
};

// Throws std::invalid_argument on a malformed note.
std::vector<Note> parseNotes(const std::string &text);

inline constexpr int kSampleRate = 32000;

// `seconds` of audio: the melody in the rendition's style and tempo, repeated as often as it fits,
// fading out at the end.
std::vector<float> renderTune(const Rendition &rendition, double seconds);

void writeWav(const std::filesystem::path &file, const std::vector<float> &samples);

}  // namespace orbitune::democlips
