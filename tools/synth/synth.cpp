// Writes the game's sound effects and its music track as WAV files into one folder.
// Every sound is made here from simple waveforms and seeded noise, so the output is the same on every run.
//
//   orbitune-synth OUTDIR
#include "common/wav.h"
#include <iostream>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// In render() a square peaks at 0.6 and a saw at 0.7, but sine and triangle at 1, so equal gains
// do not mean equal peaks.
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One note: a waveform gliding from f0 to f1 Hz, starting at t0 seconds, with a short attack and an
// exponential fade (decay = the time to fall to about a third).
struct Voice {
    Wave wave;
    // The glide is linear in Hz. For Noise these set the low-pass corner, not a pitch.
    double f0, f1;
    double t0, dur;
    // Counts only relative to the other voices of the same sound, since mix() scales the sum to a
    // fixed peak.
    double gain;
    double decay = 0;  // 0: hold until the end, then release
};

struct Effect {
    // Becomes the name of the output file, with .wav added.
    const char* key;
    std::vector<Voice> voices;
};

// Note 69 is 440 Hz and 12 steps double or halve it, so 57 gives 220 Hz.
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed) {}
    double next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which serves as the generator's modulus.
        s_ = s_ * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in a generator of this kind. The other 24
        // bits run from 0 to 2^24 - 1, so the result lies between -1 and just below 1.
        return double(s_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t s_;
};

// Adds one voice to what out already holds, lengthening it with silence where needed, so voices
// may overlap. The seed matters only for Noise.
void render(std::vector<float>& out, int rate, const Voice& v, uint32_t seed)
{
    Noise noise(seed);
    const size_t first = size_t(v.t0 * rate);
    const size_t count = size_t(v.dur * rate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    // Counted in cycles and summed sample by sample. Computing it as f * t would sweep a glide
    // twice as far as intended.
    double phase = 0;
    double smooth = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double f = v.f0 + (v.f1 - v.f0) * (t / v.dur);
        phase += f / rate;
        // Keeps the phase in [0, 1), the range the square, triangle and saw formulas expect.
        phase -= std::floor(phase);
        double s = 0;
        switch (v.wave) {
        case Wave::Sine: s = std::sin(2 * kPi * phase); break;
        case Wave::Square: s = phase < 0.5 ? 0.6 : -0.6; break;
        case Wave::Triangle: s = 4 * std::abs(phase - 0.5) - 1; break;
        case Wave::Saw: s = 0.7 * (2 * phase - 1); break;
        case Wave::Noise: {
            // Noise coloured by a one-pole low-pass whose corner follows the glide.
            const double a = std::min(1.0, f / rate * 2 * kPi);
            // At 44100 Hz a corner of 300 Hz makes a about 0.04, which smooths heavily; from about
            // 7020 Hz up a is capped at 1 and the noise passes unfiltered.
            smooth += a * (noise.next() - smooth);
            s = smooth * 1.5;
            break;
        }
        }
        // Ramps up over the first 4 ms and down over the last 10 ms, so that a voice does not
        // click when it starts or stops.
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (v.dur - t) / 0.01);
        const double fade = v.decay > 0 ? std::exp(-t / v.decay) : 1.0;
        out[first + i] += float(s * v.gain * attack * release * fade);
    }
}

void writeWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate)
{
    // Ends the program at the first failure, before main() gets to the stamp file.
    if (!orbitune_tools::writeWav(path, samples, rate)) {
        std::cerr << "cannot write " << path << '\n';
        std::exit(1);
    }
}

std::vector<float> mix(const std::vector<Voice>& voices, int rate)
{
    std::vector<float> out;
    uint32_t seed = 1;
    // Seeds count up by position, so two noise voices in one sound differ, and moving a noise
    // voice changes its samples.
    for (const Voice& v : voices)
        render(out, rate, v, seed++);
    // Normalise to leave some headroom, whatever the recipe's gains add up to.
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::abs(s));
    // A silent or empty mix has peak 0 and is left alone, which avoids dividing by zero. A peak of
    // 1.6 is scaled by 0.5, one of 0.4 by 2.
    if (peak > 0)
        for (float& s : out)
            s *= 0.8f / peak;
    return out;
}

// A rising run of notes, `step` seconds apart.
std::vector<Voice> arpeggio(Wave w, std::initializer_list<int> notes, double step, double len, double gain)
{
    std::vector<Voice> v;
    double t = 0;
    for (int n : notes) {
        // With a decay of len / 3 a note has faded to about 5 percent by its end. Notes overlap
        // when step is shorter than len, and a step of 0 makes a chord.
        v.push_back({w, midi(n), midi(n), t, len, gain, len / 3});
        t += step;
    }
    return v;
}

std::vector<Voice> operator+(std::vector<Voice> a, const std::vector<Voice>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Voice> shifted(std::vector<Voice> v, double dt)
{
    for (Voice& x : v)
        x.t0 += dt;
    return v;
}

std::vector<Effect> effects()
{
    using W = Wave;
    // Voice values run wave, f0, f1, t0, dur, gain, decay. In double_score the second pair is
    // shifted by 0.14, so its notes start at 0.14 and 0.20 seconds.
    return {
        {"50_50_vanish", {{W::Noise, 6000, 300, 0, 0.45, 0.8, 0.2}, {W::Sine, 900, 200, 0, 0.4, 0.5, 0.15}}},
        {"ButtonRotate", {{W::Noise, 5000, 5000, 0, 0.03, 1.0, 0.008}, {W::Sine, 1800, 1200, 0, 0.03, 0.3, 0.01}}},
        {"PlayMainMenu", arpeggio(W::Square, {67, 74, 79}, 0.07, 0.2, 0.5)},
        {"avatar_confirm", arpeggio(W::Triangle, {72, 79}, 0.09, 0.25, 0.7)},
        {"avatar_tap", {{W::Sine, 1100, 1400, 0, 0.06, 0.8, 0.03}}},
        {"button_tap", {{W::Triangle, 700, 500, 0, 0.07, 0.8, 0.03}, {W::Noise, 3000, 3000, 0, 0.02, 0.3, 0.005}}},
        {"confetti_launch",
         {{W::Noise, 8000, 2000, 0, 0.25, 1.0, 0.06}, {W::Sine, 300, 1500, 0, 0.3, 0.4, 0.15}}},
        {"correct_answer", arpeggio(W::Triangle, {72, 76, 79, 84}, 0.06, 0.3, 0.7)},
        {"double_score", arpeggio(W::Square, {76, 83}, 0.06, 0.12, 0.4) + shifted(arpeggio(W::Square, {79, 86}, 0.06, 0.16, 0.4), 0.14)},
        {"fireworks",
         {{W::Sine, 400, 1600, 0, 0.35, 0.3, 0},
          {W::Noise, 4000, 800, 0.35, 0.6, 1.0, 0.15},
          {W::Noise, 5000, 900, 0.6, 0.5, 0.7, 0.12},
          {W::Noise, 3000, 600, 0.85, 0.55, 0.8, 0.15}}},
        {"level_up", arpeggio(W::Square, {60, 64, 67, 72, 76, 79, 84}, 0.07, 0.35, 0.45)},
        {"more_time", {{W::Sine, 500, 1500, 0, 0.35, 0.6, 0}, {W::Noise, 6000, 6000, 0.0, 0.02, 0.4, 0.005},
                       {W::Noise, 6000, 6000, 0.12, 0.02, 0.4, 0.005}, {W::Noise, 6000, 6000, 0.24, 0.02, 0.4, 0.005}}},
        {"new_high_score", arpeggio(W::Square, {67, 72, 76}, 0.12, 0.2, 0.45) + shifted(arpeggio(W::Triangle, {79, 84}, 0.0, 0.6, 0.5), 0.36)},
        {"new_life", {{W::Sine, 600, 2000, 0, 0.3, 0.6, 0}, {W::Triangle, midi(88), midi(88), 0.28, 0.3, 0.5, 0.1}}},
        {"no_score", {{W::Square, 180, 120, 0, 0.3, 0.5, 0.15}}},
        {"play_tap", {{W::Square, 500, 1000, 0, 0.1, 0.5, 0.05}, {W::Sine, 1000, 1000, 0.08, 0.12, 0.5, 0.05}}},
        {"score_rise_beep", {{W::Square, 1500, 1500, 0, 0.04, 0.4, 0.02}}},
        {"settings_beep", {{W::Sine, 880, 880, 0, 0.08, 0.8, 0.04}}},
        {"skip_question", {{W::Noise, 500, 6000, 0, 0.3, 0.8, 0}, {W::Sine, 300, 900, 0, 0.3, 0.3, 0.15}}},
        {"spin_click", {{W::Noise, 7000, 7000, 0, 0.015, 1.0, 0.004}}},
        {"spin_reward", arpeggio(W::Sine, {84, 88, 91, 96}, 0.05, 0.4, 0.6)},
        {"time_ending", {{W::Square, 1000, 1000, 0, 0.06, 0.5, 0.03}, {W::Square, 800, 800, 0.25, 0.06, 0.5, 0.03},
                         {W::Square, 1000, 1000, 0.5, 0.06, 0.5, 0.03}, {W::Square, 800, 800, 0.75, 0.06, 0.5, 0.03}}},
        {"timeout", {{W::Saw, 440, 220, 0, 0.6, 0.6, 0}, {W::Saw, 466, 233, 0, 0.6, 0.4, 0}}},
        {"update_profile", arpeggio(W::Triangle, {79, 84}, 0.1, 0.3, 0.7)},
        {"video_rewind", {{W::Saw, 2000, 300, 0, 0.25, 0.4, 0}, {W::Noise, 2000, 500, 0, 0.25, 0.5, 0}}},
        {"win", arpeggio(W::Square, {72, 76, 79}, 0.1, 0.2, 0.45) + shifted(arpeggio(W::Square, {84}, 0, 0.7, 0.5), 0.3)},
        {"wrong_answer", {{W::Square, 160, 140, 0, 0.4, 0.5, 0.25}, {W::Square, 170, 150, 0, 0.4, 0.4, 0.25}}},
    };
}

// The menu music: a four-chord loop (bass, arpeggio, soft pad) played four times, ending on the first chord
// so that the track loops cleanly.
std::vector<Voice> music()
{
    const double beat = 0.5;  // 120 bpm
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};  // Am F C G
    std::vector<Voice> v;
    double t = 0;
    for (int round = 0; round < 4; ++round) {
        // A chord lasts 2 seconds, so a round takes 8 and the whole track 32, with G as the last
        // chord.
        for (const auto& chord : chords) {
            // Two octaves down: 57 becomes 33, which is 55 Hz.
            const int root = chord[0] - 24;
            for (int b = 0; b < 4; ++b)
                v.push_back({Wave::Triangle, midi(root), midi(root), t + b * beat, beat * 0.9, 0.5, beat * 0.6});
            const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int i = 0; i < 8; ++i) {
                // One octave above the chord. In the second and fourth rounds the last of the
                // eight notes rises another octave: on Am it is 88 instead of 76.
                const int note = chord[pattern[i]] + 12 + (round % 2 == 1 && i == 7 ? 12 : 0);
                v.push_back({Wave::Square, midi(note), midi(note), t + i * beat / 2, beat / 2 * 0.8, 0.12, beat / 3});
            }
            for (int n : chord)
                v.push_back({Wave::Sine, midi(n), midi(n), t, beat * 4, 0.12, 0});
            t += beat * 4;
        }
    }
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // A folder that already exists is fine; one that cannot be created throws.
    std::filesystem::create_directories(dir);
    constexpr int kEffectRate = 44100;
    constexpr int kMusicRate = 22050;
    for (const Effect& e : effects())
        writeWav(dir / (std::string(e.key) + ".wav"), mix(e.voices, kEffectRate), kEffectRate);
    writeWav(dir / "music_theme.wav", mix(music(), kMusicRate), kMusicRate);
    // Written after all the sounds, so a run that fails on one of them does not get here.
    std::ofstream(dir / "sounds.stamp") << "made by orbitune-synth\n";
    return 0;
}
