/*
 * Turns the note text of a tune into mono samples. renderTune parses the notes, picks a voice and
 * rhythm by genre, and adds melody, bass and percussion into one Mixer buffer; the level and the
 * fades are set once everything is in. The only noise comes from a generator with a fixed seed, so
 * the same rendition and length give the same samples. Malformed note text and files that cannot
 * be written are reported by exceptions.
 */
#include "synth.h"

#include "common/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace orbitune::democlips {
namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr int kTableSize = 4096;

enum class Beat { None, Backbeat, FourOnFloor, HalfTime };

struct Style {
    // Strength of each multiple of the note's frequency, the note itself first. At least one must
    // be non-zero, as waveTable divides by the peak.
    std::vector<double> harmonics;
    double decay;  // seconds to fall to ~1/3 while held; 0 keeps the note sustained
    double drive;  // soft clipping of the melody, 0 for none
    // Largest change of pitch as a fraction: .004 bends the frequency by 0.4% each way.
    double vibrato;
    Beat beat;
    bool hats;
    bool alternatingBass;  // root and fifth in turn instead of root only
};

// The values follow the order of the fields in Style, so a new field must be added to every line.
// A genre not named here gets the last voice.
Style styleFor(const std::string &genre) {
    if (genre == "rock") return {{1, .6, .45, .35, .28, .2, .15}, 0, 2.2, 0, Beat::Backbeat, true, false};
    if (genre == "pop") return {{1, .4, .15, .05}, 0, 0, .002, Beat::Backbeat, false, false};
    if (genre == "electronic") return {{1, 0, .33, 0, .2, 0, .14}, 0, 0, 0, Beat::FourOnFloor, true, false};
    if (genre == "hip-hop") return {{1, .3, .1}, .8, 0, 0, Beat::HalfTime, true, false};
    if (genre == "dance") return {{1, .5, .3, .2}, 0, 0, 0, Beat::FourOnFloor, true, true};
    if (genre == "rap") return {{1, .2, .4, .1}, .6, 0, 0, Beat::HalfTime, false, false};
    if (genre == "country") return {{1, .7, .4, .3, .2}, .35, 0, 0, Beat::None, false, true};
    if (genre == "french") return {{1, .5, .5, .3, .3}, 0, 0, .004, Beat::None, false, true};
    return {{1, 0, .1, .4}, .25, 0, 0, Beat::Backbeat, false, true};  // latin
}

// Adds up the harmonics over one cycle and scales the peak to 1, so that a gain means the same
// level whatever the voice. Entry k sounds at k + 1 times the base frequency.
std::array<float, kTableSize> waveTable(const std::vector<double> &harmonics) {
    std::array<float, kTableSize> table{};
    double peak = 0;
    std::array<double, kTableSize> raw{};
    for (int i = 0; i < kTableSize; ++i) {
        double v = 0;
        for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(kTau * double(k + 1) * i / kTableSize);
        raw[i] = v;
        peak = std::max(peak, std::abs(v));
    }
    for (int i = 0; i < kTableSize; ++i) table[i] = static_cast<float>(raw[i] / peak);
    return table;
}

// Equal temperament around note 69 at 440 Hz: twelve steps double the frequency, so 81 gives 880
// Hz and 57 gives 220 Hz.
double frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Sounds are added on top of each other with no limit on the sum, and what runs past the end is
// cut off. finish() scales the result and moves the buffer out, so it has to be the last call.
class Mixer {
public:
    explicit Mixer(size_t samples) : out_(samples, 0.0f) {}

    void tone(const std::array<float, kTableSize> &table, double start, double length, double midi, double gain,
              double decay, double vibrato) {
        const size_t first = index(start);
        const size_t count = static_cast<size_t>(length * kSampleRate);
        // The closing ramp lasts 50 ms but no more than a third of the note: a 60 ms note gets 20
        // ms.
        const double release = std::min(0.05, length / 3);
        double phase = 0;
        const double f = frequency(midi);
        for (size_t i = 0; i < count && first + i < out_.size(); ++i) {
            const double t = double(i) / kSampleRate;
            // A 10 ms rise avoids a click at the start. After that a decaying voice falls to about
            // 37% in decay seconds, while a sustained one settles from full level to three
            // quarters.
            double env = std::min(1.0, t / 0.01);
            env *= decay > 0 ? std::exp(-t / decay) : 0.75 + 0.25 * std::exp(-t / 0.1);
            if (t > length - release) env *= std::max(0.0, (length - t) / release);
            const double bend = vibrato > 0 ? 1 + vibrato * std::sin(kTau * 5.5 * t) : 1;
            // The phase is summed sample by sample instead of computed from t, so a changing pitch
            // bends smoothly without jumps in the wave. It is kept in cycles, from 0 up to 1, to
            // index the table.
            phase += f * bend / kSampleRate;
            phase -= std::floor(phase);
            out_[first + i] += static_cast<float>(gain * env * table[static_cast<size_t>(phase * kTableSize) % kTableSize]);
        }
    }

    void kick(double start, double gain) {
        const size_t first = index(start);
        double phase = 0;
        for (size_t i = 0; i < kSampleRate / 4 && first + i < out_.size(); ++i) {
            const double t = double(i) / kSampleRate;
            // The pitch drops quickly from 125 Hz towards 45 Hz, which gives the thump.
            phase += (45 + 80 * std::exp(-t / 0.03)) / kSampleRate;
            out_[first + i] += static_cast<float>(gain * std::exp(-t / 0.12) * std::sin(kTau * phase));
        }
    }

    void noise(double start, double gain, double decay, bool bright) {
        const size_t first = index(start);
        double last = 0;
        for (size_t i = 0; i < kSampleRate / 4 && first + i < out_.size(); ++i) {
            const double t = double(i) / kSampleRate;
            const double n = nextNoise();
            // The difference between neighbouring samples weakens the low frequencies and leaves a
            // thin hiss, used for the hats; plain noise serves as the snare.
            const double v = bright ? n - last : n;
            last = n;
            out_[first + i] += static_cast<float>(gain * std::exp(-t / decay) * v);
        }
    }

    std::vector<float> finish(double seconds) {
        float peak = 0;
        for (float v : out_) peak = std::max(peak, std::abs(v));
        // Brings the loudest sample to 0.89, leaving a little headroom. A silent buffer keeps a
        // scale of 1, which avoids dividing by zero.
        const float scale = peak > 0 ? 0.89f / peak : 1.0f;
        const size_t fadeOut = static_cast<size_t>(1.5 * kSampleRate);
        const size_t fadeIn = static_cast<size_t>(0.02 * kSampleRate);
        for (size_t i = 0; i < out_.size(); ++i) {
            float g = scale;
            if (i < fadeIn) g *= float(i) / fadeIn;
            if (out_.size() - i < fadeOut) g *= float(out_.size() - i) / fadeOut;
            out_[i] *= g;
        }
        return std::move(out_);
    }

    size_t size() const { return out_.size(); }

private:
    // Negative times are raised to 0 first, because converting a negative double to an unsigned
    // type is undefined.
    size_t index(double seconds) const { return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate); }
    double nextNoise() {
        // A linear congruential generator that relies on 64-bit wrap-around. The top 53 bits are
        // used, as many as a double holds exactly, and mapped to -1 up to but not including 1.
        noiseState_ = noiseState_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(noiseState_ >> 11) / double(1ULL << 53) * 2 - 1;
    }
    std::vector<float> out_;
    std::uint64_t noiseState_ = 0x9e3779b97f4a7c15ULL;
};

}  // namespace

// Reads tokens separated by spaces: a letter A to G, an optional # or b, an octave digit, then an
// optional length as *n or /n. An r is a rest and a lone | is skipped. "C#4*2" gives note 61 for
// two beats, and "Bb3/2" gives 58 for half a beat.
std::vector<Note> parseNotes(const std::string &text) {
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "|") continue;
        Note note;
        size_t i = 0;
        if (token[0] == 'r') {
            i = 1;
        } else {
            // Semitones above C, because octave numbers change at C and not at A.
            static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
            if (token[0] < 'A' || token[0] > 'G') throw std::invalid_argument("bad note " + token);
            int pitch = kSteps[token[0] - 'A'];
            i = 1;
            if (i < token.size() && (token[i] == '#' || token[i] == 'b')) pitch += token[i++] == '#' ? 1 : -1;
            if (i >= token.size() || token[i] < '0' || token[i] > '8') throw std::invalid_argument("bad note " + token);
            // The + 1 puts C4 at 60 and A4 at 69, the note that frequency() tunes to 440 Hz.
            note.midi = 12 * (token[i++] - '0' + 1) + pitch;
        }
        if (i < token.size()) {
            const char op = token[i];
            // stod throws by itself when no number follows the sign; zero and negative lengths are
            // refused below.
            const double factor = std::stod(token.substr(i + 1));
            if ((op != '*' && op != '/') || factor <= 0) throw std::invalid_argument("bad length " + token);
            note.beats = op == '*' ? factor : 1 / factor;
        }
        notes.push_back(note);
    }
    if (notes.empty()) throw std::invalid_argument("empty melody");
    return notes;
}

std::vector<float> renderTune(const Rendition &rendition, double seconds) {
    const std::vector<Note> notes = parseNotes(rendition.tune->notes);
    const Style style = styleFor(rendition.genre);
    const auto lead = waveTable(style.harmonics);
    const auto bassTable = waveTable({1, .5, .2});
    // Seconds per beat: 120 beats a minute give 0.5.
    const double beat = 60.0 / rendition.bpm;
    Mixer mix(static_cast<size_t>(seconds * kSampleRate));

    // Takes the last sounding note as the key note, without its octave, to build the bass on. A
    // final 67 gives 7, so the bass plays 43. If there are only rests it stays 0, which is C.
    int tonic = 0;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        if (it->midi >= 0) {
            tonic = it->midi % 12;
            break;
        }

    // Melody, repeated with one beat of breath between the repeats.
    double t = 0.25;
    while (t < seconds) {
        for (const Note &n : notes) {
            // The tone sounds for 94% of this, so that repeated notes stay apart, while t moves on
            // by the full length to keep the tempo.
            const double length = n.beats * beat;
            if (n.midi >= 0 && t < seconds)
                mix.tone(lead, t, length * 0.94, n.midi, 0.5, style.decay, style.vibrato);
            t += length;
        }
        t += beat;
    }

    // Accompaniment on the beat grid.
    const int beats = static_cast<int>(seconds / beat);
    for (int b = 0; b < beats; ++b) {
        // The same quarter-second lead-in as the melody, so both share one grid.
        const double at = 0.25 + b * beat;
        // Odd beats move up seven semitones, a fifth, in styles that alternate.
        const bool fifth = style.alternatingBass && b % 2 == 1;
        mix.tone(bassTable, at, beat * 0.8, 36 + tonic + (fifth ? 7 : 0), 0.32, 0.4, 0);
        switch (style.beat) {
        case Beat::None: break;
        case Beat::Backbeat:
            if (b % 2 == 0) mix.kick(at, 0.5);
            else mix.noise(at, 0.22, 0.07, false);
            break;
        case Beat::FourOnFloor:
            mix.kick(at, 0.55);
            if (b % 2 == 1) mix.noise(at, 0.15, 0.05, false);
            break;
        // A pattern of four beats: a kick on the first, another halfway between the second and
        // third, a snare on the third, and nothing on the fourth.
        case Beat::HalfTime:
            if (b % 4 == 0) mix.kick(at, 0.6);
            if (b % 4 == 1) mix.kick(at + beat / 2, 0.45);
            if (b % 4 == 2) mix.noise(at, 0.3, 0.09, false);
            break;
        }
        // Hats fall halfway between the beats.
        if (style.hats) mix.noise(at + beat / 2, 0.12, 0.015, true);
    }

    std::vector<float> out = mix.finish(seconds);
    // Comes after finish() because the curve needs a known input level. It shapes the whole mix,
    // bass and drums included. Dividing by tanh(drive) maps 1 to 1, so the result stays in range:
    // with a drive of 2.2, a peak of 0.89 becomes about 0.98.
    if (style.drive > 0)
        for (float &v : out) v = static_cast<float>(std::tanh(style.drive * v) / std::tanh(style.drive));
    return out;
}

void writeWav(const std::filesystem::path &file, const std::vector<float> &samples) {
    // Turns the shared writer's false into an exception, so a failed write stops the clip before
    // ffmpeg is run on it.
    if (!orbitune_tools::writeWav(file, samples, kSampleRate)) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace orbitune::democlips
