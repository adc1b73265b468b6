#pragma once
// Deterministic stand-ins for the player back-ends and the resolver, driven by the stepped game loop: every
// reply comes a set number of frames after its request, as a script says. For unit tests only.
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>

#include "engine/media/player.h"
#include "engine/media/resolver.h"

namespace orb::testing {

// What happens to each clip, by YouTube id (clips not named use the defaults).
struct ClipScript {
    QHash<QString, QString> resolveErrors;   // id -> the resolver's error message
    QSet<QString> unresolved;                // ids whose resolution never answers
    QHash<QString, QString> playerErrors;    // id -> the player's error message, instead of "prepared"
    QSet<QString> gameFaults;                // ids whose errors above are the game's own (no network)
    QSet<QString> stalled;                   // ids that prepare but never start nor finish a seek
    QHash<QString, double> lengths;          // id -> clip length in seconds
    double defaultLength = 180;
    float frameRate = 30;
    int resolveFrames = 1;                   // frames between a request and its answer
    int prepareFrames = 2;
    int startFrames = 1;
    int seekFrames = 1;

    static QString idOf(const QString& address);   // the id at the end of a scripted stream address
    double lengthOf(const QString& address) const;
};

// Runs callbacks a number of frames later, on the loop's per-frame update.
class FrameQueue : public QObject {
    Q_OBJECT
public:
    explicit FrameQueue(QObject* parent);
    void later(int frames, std::function<void()> fn);

private:
    void onFrame();
    QList<QPair<int, std::function<void()>>> m_pending;
};

class ScriptedBuiltInPlayer final : public BuiltInPlayer {
    Q_OBJECT
public:
    ScriptedBuiltInPlayer(const ClipScript& script, QObject* parent);

    QImage latestFrame() const override { return {}; }
    void setUrl(const QUrl& url) override { m_url = url; }
    QUrl url() const override { return m_url; }
    void prepare() override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return m_state == State::Playing; }
    bool isPaused() const override { return m_state == State::Paused; }
    double time() const override { return m_time; }
    double length() const override { return m_length; }
    qint64 frame() const override { return qint64(m_time * m_script.frameRate + 0.5); }
    quint64 frameCount() const override { return quint64(m_length * m_script.frameRate); }
    float frameRate() const override { return m_script.frameRate; }
    void setFrame(qint64 frame) override;
    void setAudioOutputEnabled(bool on) override { m_audio = on; }
    void setEnabled(bool on) override;
    bool isEnabled() const override { return m_enabled; }

    QList<qint64> seeks;   // every setFrame, in order

private:
    enum class State { Stopped, Paused, Playing };
    void advance();
    const ClipScript& m_script;
    FrameQueue* m_queue;
    QUrl m_url;
    State m_state = State::Stopped;
    double m_length = 0;
    double m_time = 0;
    bool m_enabled = true;
    bool m_audio = true;
};

class ScriptedMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    ScriptedMediaPlayer(const ClipScript& script, QObject* parent);

    QImage latestFrame() const override { return {}; }
    bool openMedia(const QString& address, bool autoPlay) override;
    void closeMedia() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return m_playing; }
    bool isPaused() const override { return m_open && !m_playing; }
    qint64 currentMs() const override { return m_positionMs; }
    qint64 durationMs() const override { return m_open ? qint64(m_length * 1000) : 0; }
    void seekTo(qint64 ms) override;

    QList<qint64> seeks;
    bool closed = false;

private:
    void advance();
    const ClipScript& m_script;
    FrameQueue* m_queue;
    QString m_id;
    bool m_open = false;
    bool m_playing = false;
    double m_length = 0;
    qint64 m_positionMs = 0;
};

class ScriptedResolver final : public StreamResolver {
    Q_OBJECT
public:
    ScriptedResolver(const ClipScript& script, QObject* parent);
    Task<ResolvedVideo> getVideo(const QString& watchUrl) override;
    Task<StreamAddress> getStreamUrl(const ResolvedVideo& video) override;

    static inline QStringList requests;   // every watch address asked for, across instances

private:
    const ClipScript& m_script;
    FrameQueue* m_queue;
};

} // namespace orb::testing
