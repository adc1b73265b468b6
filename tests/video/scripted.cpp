/*
 * Plays out a ClipScript in loop frames instead of real time: requests to the players and the
 * resolver go on a FrameQueue, whose callbacks change state and emit the reply some updates later.
 * Pausing, stopping and closing take effect at once, so callbacks check again on running whether
 * the player is still enabled or open. The players and the resolver hold the script by reference,
 * so it must outlive them, while each owns its queue as a child object. Playback needs a
 * successful prepare or open first, as that is what sets the clip length or the open flag.
 */
#include "scripted.h"

#include <QUrlQuery>

#include "engine/time/gameloop.h"

namespace orb::testing {

namespace {
// The clip id goes last in the address, so that ClipScript::idOf can get it back when a player is
// given the resolved stream.
const QString kStreamPrefix = QStringLiteral("http://clips.test/stream/");
}

// Takes what follows the last slash: ".../stream/abc" gives "abc". Text without a slash comes back
// whole, so a bare id works too.
QString ClipScript::idOf(const QString& address) { return address.section(QLatin1Char('/'), -1); }

double ClipScript::lengthOf(const QString& address) const { return lengths.value(idOf(address), defaultLength); }

FrameQueue::FrameQueue(QObject* parent) : QObject(parent)
{
    connect(&GameLoop::instance(), &GameLoop::update, this, &FrameQueue::onFrame);
}

// A count of 2 runs on the second update from now. Zero or less acts like 1, because callbacks run
// only from onFrame.
void FrameQueue::later(int frames, std::function<void()> fn) { m_pending.append({frames, std::move(fn)}); }

void FrameQueue::onFrame()
{
    // Due callbacks are moved out before any of them runs, since one may call later() and append
    // to m_pending, which would upset the loop over it. Such a new entry is first counted down on
    // the next update.
    QList<std::function<void()>> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (--it->first <= 0) {
            due.append(std::move(it->second));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // A callback may delete the player that owns this queue, and the queue with it. The guarded
    // pointer then turns null and the remaining callbacks are dropped; due is a local, so it
    // outlives the queue.
    QPointer<FrameQueue> self(this);
    for (auto& fn : due) {
        if (!self)
            return;
        fn();
    }
}

ScriptedBuiltInPlayer::ScriptedBuiltInPlayer(const ClipScript& script, QObject* parent)
    : BuiltInPlayer(parent), m_script(script), m_queue(new FrameQueue(this))
{
    // The queue connected to the same signal first, in the initialiser list, so its callbacks run
    // before advance(): a clip that starts on this update already gains this update's time.
    connect(&GameLoop::instance(), &GameLoop::update, this, &ScriptedBuiltInPlayer::advance);
}

void ScriptedBuiltInPlayer::prepare()
{
    if (!m_enabled)
        return;
    const QString id = ClipScript::idOf(m_url.toString());
    m_queue->later(m_script.prepareFrames, [this, id] {
        if (!m_enabled)
            return;
        // A scripted error leaves length and state as they were, so a player that never prepared
        // still ignores play().
        if (m_script.playerErrors.contains(id)) {
            emit errorReceived(m_script.playerErrors.value(id), m_script.gameFaults.contains(id));
            return;
        }
        m_length = m_script.lengthOf(m_url.toString());
        m_state = State::Paused;
        emit prepareCompleted();
    });
}

void ScriptedBuiltInPlayer::play()
{
    // The length stays 0 until a prepare succeeds, so playing before that does nothing.
    if (!m_enabled || m_length <= 0)
        return;
    if (m_script.stalled.contains(ClipScript::idOf(m_url.toString())))
        return;
    m_queue->later(m_script.startFrames, [this] {
        if (!m_enabled)
            return;
        m_state = State::Playing;
        emit started();
    });
}

void ScriptedBuiltInPlayer::pause()
{
    if (m_state == State::Playing)
        m_state = State::Paused;
}

void ScriptedBuiltInPlayer::stop()
{
    // The length is kept, so play() can start the clip again without another prepare().
    m_state = State::Stopped;
    m_time = 0;
}

void ScriptedBuiltInPlayer::setFrame(qint64 frame)
{
    // Recorded before the stall check, so a test can see the request even when no seekCompleted
    // follows.
    seeks.append(frame);
    if (m_script.stalled.contains(ClipScript::idOf(m_url.toString())))
        return;
    m_queue->later(m_script.seekFrames, [this, frame] {
        if (!m_enabled)
            return;
        // At 30 frames a second, frame 45 becomes 1.5 s; frame() adds 0.5 before truncating, which
        // brings back 45.
        m_time = frame / double(m_script.frameRate);
        emit seekCompleted();
    });
}

void ScriptedBuiltInPlayer::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        stop();
}

void ScriptedBuiltInPlayer::advance()
{
    if (m_state == State::Playing)
        m_time += GameLoop::instance().deltaTime();
}

ScriptedMediaPlayer::ScriptedMediaPlayer(const ClipScript& script, QObject* parent)
    : MediaPlayer(parent), m_script(script), m_queue(new FrameQueue(this))
{
    connect(&GameLoop::instance(), &GameLoop::update, this, &ScriptedMediaPlayer::advance);
}

bool ScriptedMediaPlayer::openMedia(const QString& address, bool autoPlay)
{
    const QString id = ClipScript::idOf(address);
    m_id = id;
    closed = false;
    // Opening reports true even for a clip scripted to fail; the failure comes later as an Error
    // event.
    m_queue->later(m_script.prepareFrames, [this, id, address, autoPlay] {
        if (closed)
            return;
        if (m_script.playerErrors.contains(id)) {
            emit event(Event::Error,
                       m_script.gameFaults.contains(id) ? ErrorCode::NetworkError : ErrorCode::LoadingFailed);
            return;
        }
        m_open = true;
        m_length = m_script.lengthOf(address);
        emit event(Event::ReadyToPlay, ErrorCode::None);
        // play() queues its own wait, so with the default counts ReadyToPlay comes on the second
        // update and Started on the third.
        if (autoPlay)
            play();
    });
    return true;
}

void ScriptedMediaPlayer::closeMedia()
{
    closed = true;
    m_open = false;
    m_playing = false;
    emit event(Event::Closed, ErrorCode::None);
}

void ScriptedMediaPlayer::play()
{
    if (!m_open || m_playing || m_script.stalled.contains(m_id))
        return;
    m_queue->later(m_script.startFrames, [this] {
        if (!m_open)
            return;
        m_playing = true;
        emit event(Event::Started, ErrorCode::None);
    });
}

void ScriptedMediaPlayer::pause()
{
    // Paused is sent only when playback was really running, and within this call instead of
    // through the queue.
    if (m_playing) {
        m_playing = false;
        emit event(Event::Paused, ErrorCode::None);
    }
}

void ScriptedMediaPlayer::seekTo(qint64 ms)
{
    seeks.append(ms);
    m_queue->later(m_script.seekFrames, [this, ms] {
        if (!m_open)
            return;
        m_positionMs = ms;
        emit event(Event::FinishedSeeking, ErrorCode::None);
    });
}

void ScriptedMediaPlayer::advance()
{
    // Integer division gives a fixed step of 16 ms an update, independent of deltaTime().
    if (m_playing)
        m_positionMs += 1000 / 60;
}

ScriptedResolver::ScriptedResolver(const ClipScript& script, QObject* parent)
    : StreamResolver(parent), m_script(script), m_queue(new FrameQueue(this))
{
}

Task<ResolvedVideo> ScriptedResolver::getVideo(const QString& watchUrl)
{
    requests.append(watchUrl);
    TaskSource<ResolvedVideo> source;
    QString id = QUrlQuery(QUrl(watchUrl)).queryItemValue(QStringLiteral("v"));
    // A watch address with no v parameter serves as its own id, so scripts can name it in full.
    if (id.isEmpty())
        id = watchUrl;
    // No callback is queued here, so the returned task stays pending.
    if (m_script.unresolved.contains(id))
        return source.task();
    m_queue->later(m_script.resolveFrames, [this, source, id] {
        if (m_script.resolveErrors.contains(id)) {
            const QString why = m_script.resolveErrors.value(id);
            source.complete(m_script.gameFaults.contains(id) ? ResolvedVideo::gameFailure(why)
                                                             : ResolvedVideo::failure(why));
            return;
        }
        ResolvedVideo v;
        v.fullName = id;
        v.streamUrl = kStreamPrefix + id;
        source.complete(v);
    });
    return source.task();
}

Task<StreamAddress> ScriptedResolver::getStreamUrl(const ResolvedVideo& video)
{
    // Needs no queue: the result is ready at once, and an earlier failure is passed on with its
    // message and its gameFault flag.
    return taskFromResult(video.ok() ? StreamAddress::of(video.streamUrl)
                                     : StreamAddress::failure(video.error, video.gameFault));
}

} // namespace orb::testing
