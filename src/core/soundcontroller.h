#pragma once
// SoundController: plays every sound effect by key and drives the background music. Effects go to the effects
// source as overlapping one-shots; the music goes through the music source and a mixer level in decibels.
// A per-key repeat guard, on real (app) time, keeps one effect from stacking when it is triggered many times in
// a row. Volumes are kept in the local store (DataController).
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <limits>

#include "engine/scene/component.h"

namespace orb {

// A sound file; its name (the file's base name) is its key.
struct AudioClip {
    QString name;
    QUrl url;
    bool isNull() const { return url.isEmpty(); }
    bool operator==(const AudioClip& other) const { return url == other.url; }
};

// The scene's settings of the sound component ("SoundController" section).
struct SoundControllerSettings {
    Q_GADGET
    Q_PROPERTY(QStringList AudioClips MEMBER AudioClips)
    Q_PROPERTY(float RepeatThreshold MEMBER RepeatThreshold)
    Q_PROPERTY(QString MusicClip MEMBER MusicClip)
    Q_PROPERTY(bool PlayMusicOnAwake MEMBER PlayMusicOnAwake)
    Q_PROPERTY(QString ClipsFolder MEMBER ClipsFolder)
public:
    // Effect clip names, found as <name>.wav (or .ogg) in ClipsFolder; an empty entry is an empty slot.
    QStringList AudioClips;
    float RepeatThreshold = 0.15f;
    QString MusicClip;
    // Start the music as the scene is built, so that a component starting later may still switch it off.
    bool PlayMusicOnAwake = true;
    // Empty: the generated sounds, sounds/ in the program's share folder (Paths::shareDir).
    QString ClipsFolder;
};

struct SoundData {
    float TTL = 0.15f;
    AudioClip Clip;
    // Real seconds of the last play. A clip that never played is never held back, even in the first
    // fraction of a second of the app's life.
    double _lastTime = -std::numeric_limits<double>::infinity();
};

class SoundController : public Component {
    Q_OBJECT
public:
    ~SoundController() override;
    static SoundController* Instance();

    void awake() override;
    // Builds the scheme from the settings and loads (and maybe starts) the music: the scene's creation step.
    void configure(const SoundControllerSettings& settings);
    // Applies the stored effects volume and the stored music level to the mixer.
    void start() override;

    void PlaySound(const QString& key);
    void PlaySound(const AudioClip& clip);

    void PlayMusic();
    void PlayMusic(const AudioClip& clip, bool force);
    void PauseMusic();
    void StopActiveMusic();
    bool IsActiveMusicPlaying() const;

    void StopActiveSound();
    bool IsActiveSoundPlaying() const;
    void SetPitch(float pitch);
    void Pause();

    // Effects volume, linear 0..1.
    float SoundVolume() const;
    void setSoundVolume(float value);
    // Music source volume, linear.
    float MusicVolume() const;
    void setMusicVolume(float value);
    // The mixer's music level in decibels; -40 dB or less is silence (-80 dB).
    float MusicOutputMixerVolume() const;
    void setMusicOutputMixerVolume(float db);

    // The clip of a file in the clips folder (<name>.wav, else <name>.ogg); null when there is none.
    AudioClip clipNamed(const QString& name) const;
    const SoundData* soundData(const QString& key) const;
    const QHash<QString, SoundData>& SoundScheme() const { return scheme_; }

    float RepeatThreshold = 0.15f;
    QList<AudioClip> AudioClips;
    AudioClip MusicClip;

private:
    void play(SoundData& entry);

    QString clipsFolder_;
    QHash<QString, SoundData> scheme_;
};

} // namespace orb
