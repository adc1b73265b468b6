/*
 * Drives an mpv core and turns its events and frames into MediaPlayer signals. Commands such as
 * openMedia() and seekTo() only hand work to mpv; the outcome arrives later through drainEvents()
 * and handle(). Frames take a second path, where renderFrame() draws into a new QImage and
 * announces it. The flags for loading, starting, seeking and the first frame link the two paths,
 * deciding which mpv notices become events. If the core cannot be set up, m_mpv stays null and the
 * public methods do nothing or return false or 0.
 */
#include "engine/media/internal/player_mpv.h"

#include "engine/base/log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <clocale>
#include <mpv/client.h>
#include <mpv/render.h>

namespace orb {

MediaPlayer* createMediaPlayer(QObject* parent) { return new internal::MpvMediaPlayer(parent); }

namespace internal {

namespace {
// Pictures wider than this are scaled down by mpv: the screen's video area is small and the copy is on the CPU.
constexpr int kMaxFrameWidth = 854;

// These numbers are given to mpv with each observed property and come back in reply_userdata,
// which tells handle() which one changed.
enum ObservedProperty : uint64_t { CoreIdle = 1, EofReached = 2 };

MediaPlayer::ErrorCode errorCodeOf(int mpvError)
{
    switch (mpvError) {
    case MPV_ERROR_LOADING_FAILED: return MediaPlayer::ErrorCode::LoadingFailed;
    case MPV_ERROR_UNKNOWN_FORMAT: return MediaPlayer::ErrorCode::UnknownFormat;
    case MPV_ERROR_NOTHING_TO_PLAY: return MediaPlayer::ErrorCode::NothingToPlay;
    default: return MediaPlayer::ErrorCode::Unknown;
    }
}
} // namespace

MpvMediaPlayer::MpvMediaPlayer(QObject* parent) : MediaPlayer(parent)
{
    // mpv refuses to start under a locale that writes numbers with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        log::error(QStringLiteral("mpv could not be created"));
        return;
    }
    // With no device the null output is chosen outright; otherwise it is the last fallback after
    // the real ones.
    const bool haveAudio = !QMediaDevices::audioOutputs().isEmpty();
    // Set before mpv_initialize(), as some options only work then. "libmpv" output is what the
    // render context below needs. "idle" keeps the core alive with no clip, and "keep-open" holds
    // the last picture at the end, so a normal end shows up as eof-reached and not as a closed
    // file.
    const std::pair<const char*, const char*> options[] = {
        {"vo", "libmpv"}, {"ao", haveAudio ? "pulse,alsa,null" : "null"}, {"hwdec", "no"},
        {"pause", "yes"}, {"idle", "yes"}, {"keep-open", "yes"},
        // An embedded player: no user configuration, scripts, key bindings or web-page extraction of its own.
        {"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"osc", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"terminal", "no"},
        {"audio-display", "no"}, {"sub-auto", "no"},
        // Several clips are prepared at once; keep each one's read-ahead small.
        {"demuxer-max-bytes", "16MiB"}, {"demuxer-max-back-bytes", "2MiB"}, {"vd-lavc-threads", "2"},
    };
    for (const auto& [name, value] : options)
        mpv_set_option_string(m_mpv, name, value);
    if (mpv_initialize(m_mpv) < 0) {
        log::error(QStringLiteral("mpv could not be initialised"));
        mpv_terminate_destroy(m_mpv);
        // Cleared so that the destructor does not destroy the core a second time.
        m_mpv = nullptr;
        return;
    }
    mpv_request_log_messages(m_mpv, "error");
    mpv_observe_property(m_mpv, CoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);

    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
        log::error(QStringLiteral("mpv software renderer could not be created"));
        // The core is kept even so: commands and events still work, but renderFrame() returns at
        // once and no picture is made.
        m_render = nullptr;
    }
    // Both callbacks come from mpv's threads: post one drain at a time to the main thread.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* self) {
            auto* p = static_cast<MpvMediaPlayer*>(self);
            // exchange() returns the old value, so only the wakeup that finds false posts a call;
            // a burst of wakeups ends in one drain.
            if (!p->m_eventsQueued.exchange(true))
                QMetaObject::invokeMethod(p, &MpvMediaPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
    if (m_render)
        mpv_render_context_set_update_callback(
            m_render,
            [](void* self) {
                auto* p = static_cast<MpvMediaPlayer*>(self);
                if (!p->m_renderQueued.exchange(true))
                    QMetaObject::invokeMethod(p, &MpvMediaPlayer::renderFrame, Qt::QueuedConnection);
            },
            this);
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    // The render context has to be freed before its core. Each callback is removed first, so mpv's
    // threads stop calling into an object that is being destroyed.
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
    }
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

bool MpvMediaPlayer::openMedia(const QString& address, bool autoPlay)
{
    if (!m_mpv)
        return false;
    m_loaded = false;
    m_firstFrame = false;
    m_seeksPending = 0;
    m_startPending = autoPlay;
    // Set before loading, so the clip comes up already paused or running as asked.
    setFlag("pause", !autoPlay);
    const QByteArray target = address.toUtf8();
    const char* cmd[] = {"loadfile", target.constData(), "replace", nullptr};
    // True means only that mpv took the command. Whether the clip opens is told later by
    // ReadyToPlay or Error. "replace" ends the clip that was open, which can bring a Stopped event
    // for it first.
    return mpv_command(m_mpv, cmd) >= 0;
}

void MpvMediaPlayer::closeMedia()
{
    if (!m_mpv)
        return;
    m_loaded = false;
    m_startPending = false;
    m_seeksPending = 0;
    const char* cmd[] = {"stop", nullptr};
    mpv_command(m_mpv, cmd);
    // Emptied before the signal, so a receiver that calls latestFrame() gets a null image and not
    // the old clip's last picture.
    m_frame = QImage();
    emit frameChanged();
    emit event(Event::Closed, ErrorCode::None);
}

void MpvMediaPlayer::play()
{
    if (!m_mpv || isPlaying())
        return;
    // Also works before the clip has loaded: the request is remembered, and Started is sent once
    // mpv really runs.
    m_startPending = true;
    setFlag("pause", false);
}

void MpvMediaPlayer::pause()
{
    if (!m_mpv || isPaused())
        return;
    // Drops a start that has not happened yet, so no Started follows. Before loading, the pause is
    // set without a Paused event.
    m_startPending = false;
    setFlag("pause", true);
    if (m_loaded)
        emit event(Event::Paused, ErrorCode::None);
}

// core-idle is also true while mpv waits for data or stands at the end, so an unpaused clip can
// still count as not playing.
bool MpvMediaPlayer::isPlaying() const { return m_loaded && !flag("pause") && !flag("core-idle"); }
bool MpvMediaPlayer::isPaused() const { return m_loaded && flag("pause"); }
qint64 MpvMediaPlayer::currentMs() const { return qint64(number("time-pos") * 1000.0); }
qint64 MpvMediaPlayer::durationMs() const { return qint64(number("duration") * 1000.0); }

void MpvMediaPlayer::seekTo(qint64 ms)
{
    if (!m_mpv || !m_loaded)
        return;
    // mpv takes seconds, so 1234 ms becomes "1.234". "exact" makes it decode up to that point and
    // not stop at a nearby key frame.
    const QByteArray seconds = QByteArray::number(ms / 1000.0, 'f', 3);
    const char* cmd[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    if (mpv_command(m_mpv, cmd) >= 0)
        ++m_seeksPending;
}

void MpvMediaPlayer::setFlag(const char* name, bool on)
{
    // mpv's flag format reads and writes an int, so a bool's address would not do. Callers check
    // m_mpv beforehand.
    int v = on ? 1 : 0;
    mpv_set_property(m_mpv, name, MPV_FORMAT_FLAG, &v);
}

bool MpvMediaPlayer::flag(const char* name) const
{
    int v = 0;
    // A property that is not available right now, such as one that needs an open clip, reads as
    // false; number() gives 0 in the same case.
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_FLAG, &v) < 0)
        return false;
    return v != 0;
}

double MpvMediaPlayer::number(const char* name) const
{
    double v = 0;
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_DOUBLE, &v) < 0)
        return 0;
    return v;
}

void MpvMediaPlayer::drainEvents()
{
    // Cleared before the queue is read: a wakeup during the loop then posts another drain. Cleared
    // afterwards, it could swallow that wakeup and leave an event waiting.
    m_eventsQueued = false;
    if (!m_mpv)
        return;
    // handle() emits signals, and a receiver may delete this player; the pointer then turns null
    // and the loop ends without touching it.
    QPointer<MpvMediaPlayer> self(this);
    while (self) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event's
        // data is valid only until the next call.
        mpv_event* e = mpv_wait_event(m_mpv, 0);
        if (!e || e->event_id == MPV_EVENT_NONE)
            break;
        handle(*e);
    }
}

void MpvMediaPlayer::handle(const mpv_event& e)
{
    switch (e.event_id) {
    case MPV_EVENT_FILE_LOADED:
        // Set before the signal, so a receiver can already call seekTo(), which ignores clips that
        // are not loaded.
        m_loaded = true;
        emit event(Event::ReadyToPlay, ErrorCode::None);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // mpv may merge quick seeks into one restart, so three pending seeks end in a single
        // FinishedSeeking. A restart with none pending, as at the start of a clip, sends nothing.
        if (m_seeksPending > 0) {
            m_seeksPending = 0;
            emit event(Event::FinishedSeeking, ErrorCode::None);
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(e.data);
        m_loaded = false;
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            emit event(Event::Error, errorCodeOf(end->error));
        else if (end->reason == MPV_END_FILE_REASON_EOF)
            emit event(Event::EndReached, ErrorCode::None);
        else
            emit event(Event::Stopped, ErrorCode::None);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<const mpv_event_property*>(e.data);
        // When the property is unavailable, mpv sends no value and another format, so this test
        // must come before the data is read.
        if (p->format != MPV_FORMAT_FLAG)
            break;
        const bool on = *static_cast<const int*>(p->data) != 0;
        // core-idle also turns false after a stall or seek; m_startPending limits Started to once
        // for each request to play.
        if (e.reply_userdata == CoreIdle && !on && m_loaded && m_startPending) {
            m_startPending = false;
            emit event(Event::Started, ErrorCode::None);
        } else if (e.reply_userdata == EofReached && on && m_loaded) {
            emit event(Event::EndReached, ErrorCode::None);
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* m = static_cast<const mpv_event_log_message*>(e.data);
        log::warning(QStringLiteral("mpv %1: %2").arg(QString::fromUtf8(m->prefix), QString::fromUtf8(m->text).trimmed()));
        break;
    }
    default:
        break;
    }
}

void MpvMediaPlayer::renderFrame()
{
    m_renderQueued = false;
    // The update call is needed to learn what the notice was about; without the frame bit there is
    // nothing new to draw.
    if (!m_render || !(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    int64_t w = 0, h = 0;
    mpv_get_property(m_mpv, "dwidth", MPV_FORMAT_INT64, &w);
    mpv_get_property(m_mpv, "dheight", MPV_FORMAT_INT64, &h);
    if (w <= 0 || h <= 0)
        return;
    if (w > kMaxFrameWidth) {
        // The height is worked out while w is still the full width: 1920x1080 becomes 854x480,
        // with the fraction dropped.
        h = h * kMaxFrameWidth / w;
        w = kMaxFrameWidth;
    }
    QImage image(int(w), int(h), QImage::Format_RGBX8888);
    int size[2] = {image.width(), image.height()};
    // Rows are as long as QImage lays them out, four bytes per pixel, matching "rgb0" with its
    // unused last byte.
    size_t stride = size_t(image.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(m_render, params) < 0)
        return;
    // Replaced only after a successful draw, so a failure keeps the previous picture. As each
    // frame has its own image, copies handed out earlier do not change.
    m_frame = std::move(image);
    emit frameChanged();
    // Sent once per openMedia(), and after m_frame is set, so latestFrame() already returns that
    // picture.
    if (!m_firstFrame && m_loaded) {
        m_firstFrame = true;
        emit event(Event::FirstFrameReady, ErrorCode::None);
    }
}

} // namespace internal
} // namespace orb
