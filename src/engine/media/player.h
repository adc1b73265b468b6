#pragma once
// The video players a question's clip can play in. Two kinds stand behind the same game code, chosen by a
// scene setting: BuiltInPlayer positions by frames and reports each step with its own signal; MediaPlayer
// positions by milliseconds and reports everything through one event signal. Both decode into an image the
// screen's VideoFrame draws (FrameSource), work without a GPU or an audio device, and signal on the main
// thread only.
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

namespace orb {

// Something that produces the pictures of a clip; the latest one is what the screen shows.
class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QImage latestFrame() const = 0;

signals:
    void frameChanged();
};

class BuiltInPlayer : public FrameSource {
    Q_OBJECT
public:
    using FrameSource::FrameSource;

    // The source is always an address; an empty one detaches the clip.
    virtual void setUrl(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual void prepare() = 0;   // prepareCompleted (or errorReceived) follows
    virtual void play() = 0;      // started follows once frames run
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;

    virtual double time() const = 0;       // seconds
    virtual double length() const = 0;     // seconds
    virtual qint64 frame() const = 0;
    virtual quint64 frameCount() const = 0;
    virtual float frameRate() const = 0;
    virtual void setFrame(qint64 frame) = 0;   // seeks; seekCompleted follows

    virtual void setAudioOutputEnabled(bool on) = 0;
    // A disabled player stops and stays silent: no frames, no signals.
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;

signals:
    void prepareCompleted();
    void started();
    void seekCompleted();
    // gameFault: the failure is the game's own (no network), not the clip's.
    void errorReceived(const QString& message, bool gameFault);
};

class MediaPlayer : public FrameSource {
    Q_OBJECT
public:
    enum class Event { ReadyToPlay, Started, FirstFrameReady, Paused, Stopped, Closed, EndReached, Error,
                       FinishedSeeking };
    Q_ENUM(Event)
    enum class ErrorCode { None, LoadingFailed, UnknownFormat, NothingToPlay, NetworkError, Unknown };
    Q_ENUM(ErrorCode)

    using FrameSource::FrameSource;

    // An absolute path or an address. Without autoPlay the clip stops, paused, once it is ready.
    virtual bool openMedia(const QString& address, bool autoPlay) = 0;
    virtual void closeMedia() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual qint64 currentMs() const = 0;
    virtual qint64 durationMs() const = 0;
    // Lands on the exact time, not the key frame before it: clips start at their start point, and a skip
    // forward never goes back. FinishedSeeking follows.
    virtual void seekTo(qint64 ms) = 0;

signals:
    void event(orb::MediaPlayer::Event type, orb::MediaPlayer::ErrorCode code);
};

// The shipped back-ends: Qt Multimedia for BuiltInPlayer, libmpv for MediaPlayer.
BuiltInPlayer* createBuiltInPlayer(QObject* parent = nullptr);
MediaPlayer* createMediaPlayer(QObject* parent = nullptr);

} // namespace orb
