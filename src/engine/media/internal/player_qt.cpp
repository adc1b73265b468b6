#include "engine/media/internal/player_qt.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QVideoSink>
#include <cmath>

namespace orb {

BuiltInPlayer* createBuiltInPlayer(QObject* parent) { return new internal::QtBuiltInPlayer(parent); }

namespace internal {

namespace {
// A picture this close before the target still counts as the end of a seek: the player lands on a key frame.
constexpr qint64 kSeekToleranceMs = 600;
}

QtBuiltInPlayer::QtBuiltInPlayer(QObject* parent) : BuiltInPlayer(parent), m_sink(new QVideoSink(this))
{
    m_player.setVideoSink(m_sink);
    // Without a device (servers, CI) the clip plays silently rather than failing to open an output.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player.setAudioOutput(m_audio);
    }
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtBuiltInPlayer::onStatus);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &QtBuiltInPlayer::onState);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &QtBuiltInPlayer::onError);
    // Length and frame rate can follow the loaded status; preparation waits for them (see onStatus).
    connect(&m_player, &QMediaPlayer::durationChanged, this, [this] { onStatus(m_player.mediaStatus()); });
    connect(&m_player, &QMediaPlayer::metaDataChanged, this, [this] { onStatus(m_player.mediaStatus()); });
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtBuiltInPlayer::onFrame);
}

QtBuiltInPlayer::~QtBuiltInPlayer()
{
    m_player.disconnect(this);
    m_sink->disconnect(this);
    m_player.stop();
}

QImage QtBuiltInPlayer::latestFrame() const
{
    if (m_imageStale) {
        QVideoFrame f = m_frame;
        m_image = f.isValid() ? f.toImage() : QImage();
        m_imageStale = false;
    }
    return m_image;
}

void QtBuiltInPlayer::setUrl(const QUrl& url)
{
    m_url = url;
    m_failed = false;
    if (url.isEmpty()) {
        m_preparing = false;
        m_player.setSource(QUrl());
    }
}

void QtBuiltInPlayer::prepare()
{
    if (!m_enabled)
        return;
    m_preparing = true;
    m_failed = false;
    if (m_player.source() == m_url && m_player.mediaStatus() == QMediaPlayer::LoadedMedia) {
        onStatus(QMediaPlayer::LoadedMedia);
        return;
    }
    m_player.setSource(m_url);
}

void QtBuiltInPlayer::play()
{
    if (!m_enabled)
        return;
    m_startPending = true;
    m_player.play();
}

void QtBuiltInPlayer::pause()
{
    if (m_enabled)
        m_player.pause();
}

void QtBuiltInPlayer::stop()
{
    m_startPending = false;
    m_seekTargetMs = -1;
    m_player.stop();
}

bool QtBuiltInPlayer::isPlaying() const { return m_player.playbackState() == QMediaPlayer::PlayingState; }
bool QtBuiltInPlayer::isPaused() const { return m_player.playbackState() == QMediaPlayer::PausedState; }
double QtBuiltInPlayer::time() const { return m_player.position() / 1000.0; }
double QtBuiltInPlayer::length() const { return m_player.duration() / 1000.0; }

float QtBuiltInPlayer::frameRate() const
{
    const double rate = m_player.metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    return rate > 0 ? float(rate) : 0.f;
}

qint64 QtBuiltInPlayer::frame() const { return std::llround(time() * frameRate()); }

quint64 QtBuiltInPlayer::frameCount() const
{
    const double frames = length() * frameRate();
    return frames > 0 ? quint64(std::llround(frames)) : 0;
}

void QtBuiltInPlayer::setFrame(qint64 frame)
{
    const float rate = frameRate();
    if (!m_enabled || rate <= 0)
        return;
    m_seekTargetMs = qint64(std::llround(frame * 1000.0 / rate));
    m_player.setPosition(m_seekTargetMs);
}

void QtBuiltInPlayer::setAudioOutputEnabled(bool on)
{
    if (m_audio)
        m_audio->setMuted(!on);
}

void QtBuiltInPlayer::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    if (!on) {
        stop();
        m_preparing = false;
    }
}

void QtBuiltInPlayer::onStatus(QMediaPlayer::MediaStatus status)
{
    if (!m_enabled)
        return;
    // A clip is prepared once it is loaded and its length and frame rate are known: the start point is a frame
    // worked out from both, and on a busy machine they can arrive after the loaded status.
    const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
    if (m_preparing && loaded && m_player.duration() > 0 && frameRate() > 0) {
        m_preparing = false;
        emit prepareCompleted();
    }
}

void QtBuiltInPlayer::onState(QMediaPlayer::PlaybackState state)
{
    if (!m_enabled || state != QMediaPlayer::PlayingState || !m_startPending)
        return;
    m_startPending = false;
    emit started();
}

void QtBuiltInPlayer::onFrame(const QVideoFrame& frame)
{
    if (!m_enabled)
        return;
    m_frame = frame;
    m_imageStale = true;
    emit frameChanged();
    if (m_seekTargetMs >= 0 && frame.isValid() && frame.startTime() >= 0
        && frame.startTime() / 1000 + kSeekToleranceMs >= m_seekTargetMs) {
        m_seekTargetMs = -1;
        emit seekCompleted();
    }
}

void QtBuiltInPlayer::onError(QMediaPlayer::Error error, const QString& text)
{
    // GStreamer reports one failure as a burst of errors (not found, stream error, not enough data): the clip
    // failed once.
    if (!m_enabled || error == QMediaPlayer::NoError || m_failed)
        return;
    m_failed = true;
    m_preparing = false;
    // A missing or undecodable stream is the clip's failure; a network or access failure says nothing about it.
    const bool gameFault = error == QMediaPlayer::NetworkError || error == QMediaPlayer::AccessDeniedError;
    emit errorReceived(text.isEmpty() ? QStringLiteral("media error %1").arg(int(error)) : text, gameFault);
}

} // namespace internal
} // namespace orb
