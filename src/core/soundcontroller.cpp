#include "core/soundcontroller.h"

#include <QDir>
#include <QFileInfo>

#include "core/datacontroller.h"
#include "engine/media/audio.h"
#include "engine/base/files.h"
#include "engine/base/paths.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"

namespace orb {

namespace {

AudioEngine& engine() { return AudioEngine::instance(); }
double appTime() { return GameLoop::instance().realTime(); }

QString defaultClipsFolder()
{
    return QDir(Paths::shareDir()).filePath(QStringLiteral("sounds"));
}

} // namespace

SoundController::~SoundController() { SingleInstance<SoundController>::release(this); }

SoundController* SoundController::Instance() { return SingleInstance<SoundController>::Instance(); }

void SoundController::awake()
{
    if (!SingleInstance<SoundController>::claim(this))
        destroyNode();
}

void SoundController::configure(const SoundControllerSettings& settings)
{
    // Folder and threshold are set first because the clip lookups and the table entries below use
    // them.
    clipsFolder_ = settings.ClipsFolder.isEmpty() ? defaultClipsFolder() : settings.ClipsFolder;
    RepeatThreshold = settings.RepeatThreshold;
    AudioClips.clear();
    for (const QString& name : settings.AudioClips)
        AudioClips.append(clipNamed(name));
    MusicClip = clipNamed(settings.MusicClip);

    // Rebuilding the table also forgets the last play times, so every effect may play at once
    // after a new configure().
    scheme_.clear();
    for (const AudioClip& clip : std::as_const(AudioClips)) {
        if (clip.isNull()) {
            log::warning(QStringLiteral("No audio clip found: nothing plays"));
            continue;
        }
        SoundData entry;
        entry.TTL = RepeatThreshold;
        entry.Clip = clip;
        // A name listed twice ends up as one entry, since insert replaces the earlier one.
        scheme_.insert(clip.name, entry);
    }
    // Only the live instance owns the one music source.
    if (Instance() == this && !MusicClip.isNull()) {
        engine().setMusic(MusicClip.url);
        if (settings.PlayMusicOnAwake)
            engine().playMusic();
    }
}

void SoundController::start()
{
    // Without a DataController the engine keeps its current levels.
    if (DataController* data = DataController::Instance()) {
        engine().setEffectsVolume(data->SoundEFXVolume());
        engine().setMixerDb(data->GameMusicVolume());
    }
}

AudioClip SoundController::clipNamed(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // The order matters: when both files exist, the .wav is taken.
    for (const char* ext : {".wav", ".ogg"}) {
        const QString path = clipsFolder_ + QLatin1Char('/') + name + QLatin1String(ext);
        if (Files::exists(path))
            return AudioClip{name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())};
    }
    return {};
}

const SoundData* SoundController::soundData(const QString& key) const
{
    // The returned pointer refers into the table, so use it before anything inserts or clears
    // entries.
    auto it = scheme_.constFind(key);
    return it == scheme_.constEnd() ? nullptr : &*it;
}

void SoundController::play(SoundData& entry)
{
    const double now = appTime();
    // With a TTL of 0.15 and a last play at 10.00, a call at 10.10 is dropped and one at 10.20
    // plays. A dropped call leaves _lastTime alone, so constant triggering still plays at
    // intervals instead of being silenced.
    if (now < entry._lastTime + entry.TTL)
        return;
    entry._lastTime = now;
    engine().playEffect(entry.Clip.url);
}

void SoundController::PlaySound(const QString& key)
{
    auto it = scheme_.find(key);
    if (it == scheme_.end()) {
        log::error(QStringLiteral("Sound player: no audio clip for %1").arg(key));
        return;
    }
    play(*it);
}

void SoundController::PlaySound(const AudioClip& clip)
{
    if (clip.isNull())
        return;
    // The search compares files rather than names, so playing a clip by object or by key shares
    // one entry and one repeat guard.
    for (auto it = scheme_.begin(); it != scheme_.end(); ++it) {
        if (it->Clip == clip) {
            play(*it);
            return;
        }
    }
    // An unlisted clip is entered under its name, which gives it a repeat guard and makes it
    // playable by key until the next configure(). It replaces an entry of the same name that
    // points to another file.
    SoundData entry;
    entry.TTL = RepeatThreshold;
    entry.Clip = clip;
    play(*scheme_.insert(clip.name, entry));
}

void SoundController::PlayMusic() { engine().playMusic(); }

void SoundController::PlayMusic(const AudioClip& clip, bool force)
{
    if (clip.isNull()) {
        log::error(QStringLiteral("Sound player: no music clip to play"));
        return;
    }
    // Asking for the clip already loaded does nothing, even if it is paused or stopped; force
    // restarts it, and PlayMusic() without arguments plays the loaded music.
    if (engine().music() == clip.url && !force)
        return;
    engine().setMusic(clip.url);
    engine().playMusic();
}

void SoundController::PauseMusic() { engine().pauseMusic(); }

void SoundController::StopActiveMusic() { engine().stopMusic(); }

bool SoundController::IsActiveMusicPlaying() const { return engine().isMusicPlaying(); }

void SoundController::StopActiveSound()
{
    log::info(QStringLiteral("Stopping the active sound"));
    engine().stopEffects();
}

bool SoundController::IsActiveSoundPlaying() const { return engine().isEffectPlaying(); }

void SoundController::SetPitch(float pitch) { engine().setPitch(pitch); }

void SoundController::Pause() { engine().pauseAll(); }

float SoundController::SoundVolume() const { return engine().effectsVolume(); }

void SoundController::setSoundVolume(float value)
{
    DataController* data = DataController::Instance();
    // The comparison is with the saved value, or with the engine's when there is no
    // DataController. An unchanged value returns here, so no beep is heard.
    if (value == (data ? data->SoundEFXVolume() : engine().effectsVolume()))
        return;
    engine().setEffectsVolume(value);
    if (data)
        data->setSoundEFXVolume(value);
    // Played after the engine has the new volume, so the beep lets the player hear the chosen
    // level.
    PlaySound(QStringLiteral("settings_beep"));
}

float SoundController::MusicVolume() const { return engine().musicVolume(); }

void SoundController::setMusicVolume(float value)
{
    DataController* data = DataController::Instance();
    if (value == (data ? data->GameMusicVolume() : engine().musicVolume()))
        return;
    engine().setMusicVolume(value);
    if (data)
        data->setGameMusicVolume(value);
    log::info(QStringLiteral("Music volume changed to %1").arg(value));
}

float SoundController::MusicOutputMixerVolume() const { return engine().mixerDb(); }

void SoundController::setMusicOutputMixerVolume(float db)
{
    DataController* data = DataController::Instance();
    if (db == (data ? data->GameMusicVolume() : engine().mixerDb()))
        return;
    // Levels from -40 down become -80 before being applied and saved: -45 is stored as -80, while
    // -39 stays as it is.
    if (db <= -40.0f)
        db = -80.0f;
    engine().setMixerDb(db);
    if (data)
        data->setGameMusicVolume(db);
    log::info(QStringLiteral("Music volume changed to %1").arg(db));
}

} // namespace orb
