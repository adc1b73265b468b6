/*
 * Plays effects through small per-clip pools of reusable players, and music through one looping
 * player made on first use. playEffect() picks a pool by file type and pitch, then takes an idle
 * voice or restarts an old one. With no output device it records when the effect would have ended,
 * which isEffectPlaying() compares with the clock. Volume, pitch and music state live in Impl,
 * apart from the Qt objects, so the getters answer the same with or without a device.
 */
#include "engine/media/audio.h"

#include "engine/base/log.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orb {

void audio::selectBackend()
{
    // A variable that is set but empty counts as unset here and is overwritten.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

namespace {

// The cap holds for each pool; a clip played both plain and pitched has one pool of each kind.
constexpr int kMaxVoicesPerClip = 8;
constexpr qint64 kUnknownClipMs = 1000;   // how long a clip of unknown length counts as playing without a device

// Every 20 dB is a factor of ten: -20 dB gives 0.1 and 0 dB gives 1. At -80 dB the formula would
// still give 0.0001, so it is cut to true silence.
float gainOf(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

bool isWave(const QUrl& clip) { return clip.path().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive); }

// Length of a local PCM WAV file from its header; -1 when it cannot tell.
qint64 waveDurationMs(const QUrl& clip)
{
    if (!clip.isLocalFile() && clip.scheme() != QLatin1String("qrc"))
        return -1;
    // QFile opens resources by a ":/path" name, so a qrc URL has its scheme replaced by a colon.
    QFile file(clip.isLocalFile() ? clip.toLocalFile() : QLatin1Char(':') + clip.path());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;
    quint32 byteRate = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return -1;
        // A chunk starts with a four-letter name and a little-endian byte count of what follows.
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = file.read(size);
            if (fmt.size() < 12)
                return -1;
            // The bytes per second stand at offset 8 of the format chunk, which is why at least 12
            // bytes are required above.
            byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
        } else if (chunk.startsWith("data")) {
            // The format chunk has to come first, or the rate is still 0 and the length unknown.
            // For example, 88200 bytes at 176400 per second give 500 ms. Widening to 64 bits keeps
            // the multiplication from overflowing.
            return byteRate > 0 ? qint64(size) * 1000 / byteRate : -1;
        } else {
            // Chunks are padded to an even length, so one of 5 bytes takes up 6.
            file.skip(size + (size & 1));
        }
    }
    return -1;
}

} // namespace

struct AudioEngine::Impl {
    bool hasDevice = false;
    float effectsVolume = 1.0f;
    float pitch = 1.0f;
    int effectsPlayed = 0;

    QUrl musicClip;
    bool musicPlaying = false;
    float musicVolume = 1.0f;
    float mixerDb = 0.0f;

    // Audio objects hang off a holder owned by the application object, so none outlives it.
    QPointer<QObject> holder;
    QHash<QUrl, QList<QSoundEffect*>> waveVoices;
    QHash<QUrl, QList<QMediaPlayer*>> mediaVoices;
    QMediaPlayer* musicPlayer = nullptr;

    // Without a device: when each effect started would end (ms of `clock`).
    QElapsedTimer clock;
    QList<qint64> silentEnds;

    QObject* owner()
    {
        // A null holder means that its children were deleted with it, so the pointers kept to them
        // are dropped before a new holder is made.
        if (!holder) {
            waveVoices.clear();
            mediaVoices.clear();
            musicPlayer = nullptr;
            holder = new QObject(QCoreApplication::instance());
        }
        return holder;
    }

    // Returns an idle voice if there is one. The result may still be playing when the pool is
    // full, so the caller has to stop it first. Moving the taken voice to the back makes the next
    // theft hit a different one.
    QSoundEffect* waveVoice(const QUrl& clip)
    {
        auto& voices = waveVoices[clip];
        for (QSoundEffect* v : voices) {
            if (!v->isPlaying())
                return v;
        }
        if (voices.size() >= kMaxVoicesPerClip) {
            voices.append(voices.takeFirst());   // the oldest voice restarts
            return voices.last();
        }
        auto* v = new QSoundEffect(owner());
        v->setSource(clip);
        v->setVolume(effectsVolume);
        voices.append(v);
        return v;
    }

    QMediaPlayer* mediaVoice(const QUrl& clip)
    {
        auto& voices = mediaVoices[clip];
        for (QMediaPlayer* v : voices) {
            if (v->playbackState() != QMediaPlayer::PlayingState)
                return v;
        }
        if (voices.size() >= kMaxVoicesPerClip) {
            voices.append(voices.takeFirst());
            return voices.last();
        }
        auto* v = new QMediaPlayer(owner());
        auto* out = new QAudioOutput(v);
        // A new voice starts at the current volume; setEffectsVolume() updates those that already
        // exist.
        out->setVolume(effectsVolume);
        v->setAudioOutput(out);
        v->setSource(clip);
        voices.append(v);
        return v;
    }

    QMediaPlayer* music()
    {
        // Called first for its side effect: if the holder has gone, it resets musicPlayer to null,
        // so the test below cannot see a deleted player.
        owner();
        if (!musicPlayer) {
            musicPlayer = new QMediaPlayer(holder);
            musicPlayer->setAudioOutput(new QAudioOutput(musicPlayer));
            musicPlayer->setLoops(QMediaPlayer::Infinite);
            QObject::connect(musicPlayer, &QMediaPlayer::errorOccurred, musicPlayer,
                             [this](QMediaPlayer::Error, const QString& text) {
                                 log::warning(QStringLiteral("Music cannot play: ") + text);
                                 musicPlaying = false;
                             });
            // Brings in volume and mixer levels that were set before the player existed.
            applyMusicVolume();
        }
        return musicPlayer;
    }

    void applyMusicVolume()
    {
        // The product is limited because a positive mixer level can exceed full volume: 0.5 at +20
        // dB would be 5 and becomes 1. At -20 dB the same volume gives 0.05.
        if (musicPlayer && holder)
            musicPlayer->audioOutput()->setVolume(std::clamp(musicVolume * gainOf(mixerDb), 0.0f, 1.0f));
    }

    void forEachVoice(const std::function<void(QSoundEffect*)>& wave, const std::function<void(QMediaPlayer*)>& media)
    {
        // The lists can still hold pointers to deleted voices once the holder is gone, so they are
        // not walked.
        if (!holder)
            return;
        for (const auto& list : std::as_const(waveVoices))
            for (QSoundEffect* v : list)
                wave(v);
        for (const auto& list : std::as_const(mediaVoices))
            for (QMediaPlayer* v : list)
                media(v);
    }
};

AudioEngine& AudioEngine::instance()
{
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() : d(std::make_unique<Impl>())
{
    // Asked once and kept: the branches on hasDevice follow this answer for the engine's whole
    // life.
    d->hasDevice = !QMediaDevices::audioOutputs().isEmpty();
    d->clock.start();
    if (!d->hasDevice)
        log::info(QStringLiteral("No audio output device: sound plays into nothing"));
}

AudioEngine::~AudioEngine() = default;

bool AudioEngine::hasOutputDevice() const { return d->hasDevice; }

void AudioEngine::playEffect(const QUrl& clip)
{
    if (clip.isEmpty())
        return;
    // Counted before the device check, so silent effects count too; an empty clip does not.
    ++d->effectsPlayed;
    if (!d->hasDevice) {
        const qint64 length = isWave(clip) ? waveDurationMs(clip) : -1;
        // Pitch shortens the playing time: an unknown length of 1000 ms at pitch 2 ends 500 ms
        // from now.
        d->silentEnds.append(d->clock.elapsed() + qint64((length >= 0 ? length : kUnknownClipMs) / d->pitch));
        return;
    }
    // Sound effects start fastest, but know no playback rate; a pitched clip goes through a media player.
    if (isWave(clip) && d->pitch == 1.0f) {
        QSoundEffect* v = d->waveVoice(clip);
        v->stop();
        v->play();
    } else {
        QMediaPlayer* v = d->mediaVoice(clip);
        // Pooled players keep the rate of their last use, so it is set on every start, also when
        // the pitch is back to 1.
        v->setPlaybackRate(d->pitch);
        v->setPosition(0);
        v->play();
    }
}

void AudioEngine::stopEffects()
{
    d->silentEnds.clear();
    d->forEachVoice([](QSoundEffect* v) { v->stop(); }, [](QMediaPlayer* v) { v->stop(); });
}

bool AudioEngine::isEffectPlaying() const
{
    const qint64 now = d->clock.elapsed();
    if (std::any_of(d->silentEnds.cbegin(), d->silentEnds.cend(), [now](qint64 end) { return end > now; }))
        return true;
    bool playing = false;
    d->forEachVoice([&](QSoundEffect* v) { playing = playing || v->isPlaying(); },
                    [&](QMediaPlayer* v) { playing = playing || v->playbackState() == QMediaPlayer::PlayingState; });
    return playing;
}

void AudioEngine::setEffectsVolume(float linear)
{
    d->effectsVolume = std::clamp(linear, 0.0f, 1.0f);
    d->forEachVoice([this](QSoundEffect* v) { v->setVolume(d->effectsVolume); },
                    [this](QMediaPlayer* v) { v->audioOutput()->setVolume(d->effectsVolume); });
}

float AudioEngine::effectsVolume() const { return d->effectsVolume; }

void AudioEngine::setPitch(float pitch)
{
    // Zero, negative and NaN values fall back to 1, which also keeps the division in playEffect()
    // valid.
    d->pitch = pitch > 0 ? pitch : 1.0f;
}

float AudioEngine::pitch() const { return d->pitch; }
int AudioEngine::effectsPlayed() const { return d->effectsPlayed; }

void AudioEngine::setMusic(const QUrl& clip)
{
    // Leaves the music stopped, so the new clip is heard only after playMusic().
    stopMusic();
    d->musicClip = clip;
    if (d->hasDevice)
        d->music()->setSource(clip);
}

QUrl AudioEngine::music() const { return d->musicClip; }

void AudioEngine::playMusic()
{
    if (d->musicClip.isEmpty())
        return;
    // Set before play(), so that an error reported during that call can still clear it through the
    // handler in Impl::music().
    d->musicPlaying = true;
    if (d->hasDevice)
        d->music()->play();
}

void AudioEngine::pauseMusic()
{
    d->musicPlaying = false;
    // Tests the pointer instead of calling d->music(), which would create a player just to pause
    // it.
    if (d->hasDevice && d->musicPlayer && d->holder)
        d->musicPlayer->pause();
}

void AudioEngine::stopMusic()
{
    d->musicPlaying = false;
    if (d->hasDevice && d->musicPlayer && d->holder)
        d->musicPlayer->stop();
}

bool AudioEngine::isMusicPlaying() const { return d->musicPlaying; }

void AudioEngine::setMusicVolume(float linear)
{
    d->musicVolume = std::clamp(linear, 0.0f, 1.0f);
    d->applyMusicVolume();
}

float AudioEngine::musicVolume() const { return d->musicVolume; }

void AudioEngine::setMixerDb(float db)
{
    // The floor is the level at which gainOf() returns 0. There is no ceiling here;
    // applyMusicVolume() limits the result.
    d->mixerDb = std::max(db, -80.0f);
    d->applyMusicVolume();
}

float AudioEngine::mixerDb() const { return d->mixerDb; }

void AudioEngine::pauseAll()
{
    pauseMusic();
    stopEffects();
}

} // namespace orb
