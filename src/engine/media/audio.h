#pragma once
// Sound output: one-shot effects that may overlap, one music track, and a mixer level in decibels on the
// music. Without an audio device everything still runs and keeps its state; it just plays into nothing.
#include <QUrl>
#include <memory>

namespace orb {

namespace audio {
// Picks the GStreamer media back-end unless QT_MEDIA_BACKEND is already set; call before the
// QGuiApplication is made.
void selectBackend();
}

class AudioEngine {
public:
    static AudioEngine& instance();
    ~AudioEngine();

    void playEffect(const QUrl& clip);   // overlaps whatever is playing
    void stopEffects();
    bool isEffectPlaying() const;
    void setEffectsVolume(float linear);
    float effectsVolume() const;
    void setPitch(float pitch);          // 1 = normal; effects started afterwards play at this rate
    float pitch() const;
    int effectsPlayed() const;           // effects started since creation

    void setMusic(const QUrl& clip);     // stops the music that was playing
    QUrl music() const;
    void playMusic();                    // starts or resumes
    void pauseMusic();
    void stopMusic();
    bool isMusicPlaying() const;
    void setMusicVolume(float linear);
    float musicVolume() const;
    void setMixerDb(float db);           // -80 dB or less is silence
    float mixerDb() const;

    void pauseAll();                     // pauses the music and stops the effects

    bool hasOutputDevice() const;

private:
    AudioEngine();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orb
