#pragma once
// BuiltInPlayer on Qt Multimedia: a QMediaPlayer whose frames land in a QVideoSink and whose sound, when the
// machine has an audio device, goes to a QAudioOutput. Qt's player has no notion of frames or of a finished
// seek, so both are derived here: frames from the clip's frame rate, a seek as done when the first picture at
// (or past) the target arrives.
#include "engine/media/player.h"

#include <QMediaPlayer>
#include <QVideoFrame>

class QAudioOutput;
class QVideoSink;

namespace orb::internal {

class QtBuiltInPlayer final : public BuiltInPlayer {
    Q_OBJECT
public:
    explicit QtBuiltInPlayer(QObject* parent);
    ~QtBuiltInPlayer() override;

    QImage latestFrame() const override;

    void setUrl(const QUrl& url) override;
    QUrl url() const override { return m_url; }
    void prepare() override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    bool isPaused() const override;
    double time() const override;
    double length() const override;
    qint64 frame() const override;
    quint64 frameCount() const override;
    float frameRate() const override;
    void setFrame(qint64 frame) override;
    void setAudioOutputEnabled(bool on) override;
    void setEnabled(bool on) override;
    bool isEnabled() const override { return m_enabled; }

private:
    void onStatus(QMediaPlayer::MediaStatus status);
    void onState(QMediaPlayer::PlaybackState state);
    void onFrame(const QVideoFrame& frame);
    void onError(QMediaPlayer::Error error, const QString& text);

    QMediaPlayer m_player;
    QVideoSink* m_sink;
    QAudioOutput* m_audio = nullptr;
    QUrl m_url;
    QVideoFrame m_frame;
    mutable QImage m_image;     // m_frame as a picture, made when first asked for
    mutable bool m_imageStale = false;
    bool m_enabled = true;
    bool m_preparing = false;
    bool m_startPending = false;
    bool m_failed = false;      // this source already reported its failure
    qint64 m_seekTargetMs = -1;
};

} // namespace orb::internal
