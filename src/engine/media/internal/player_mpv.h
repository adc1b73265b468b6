#pragma once
// MediaPlayer on libmpv: one mpv core per clip, drawn by mpv's software renderer into a picture on the main
// thread. mpv wakes us from its own threads; both its event queue and its "new frame" notice are drained
// on the main thread, so every signal of this class comes from there.
#include "engine/media/player.h"

#include <atomic>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace orb::internal {

class MpvMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    explicit MpvMediaPlayer(QObject* parent);
    ~MpvMediaPlayer() override;

    QImage latestFrame() const override { return m_frame; }

    bool openMedia(const QString& address, bool autoPlay) override;
    void closeMedia() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    bool isPaused() const override;
    qint64 currentMs() const override;
    qint64 durationMs() const override;
    void seekTo(qint64 ms) override;

private:
    void drainEvents();
    void handle(const mpv_event& e);
    void renderFrame();
    void setFlag(const char* name, bool on);
    bool flag(const char* name) const;
    double number(const char* name) const;

    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_eventsQueued{false};
    std::atomic<bool> m_renderQueued{false};
    QImage m_frame;
    bool m_loaded = false;
    bool m_startPending = false;
    bool m_firstFrame = false;
    int m_seeksPending = 0;
};

} // namespace orb::internal
