#pragma once
// The push-message stream of this device: held open while the game runs and a player is signed in, with
// his id token and the device token the service issued. It reconnects by itself after a drop (a fresh id
// token after "auth_revoked" or a 401); a refusal of the device (403) asks for a new registration, and
// "cancel" (the account is gone) ends it. It has a network manager of its own, so that the held connection
// takes none of the shared client's few connections per host.
#include "engine/cloud/internal/sse_reader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace orb::internal {

class MessageStream : public QObject {
    Q_OBJECT
public:
    MessageStream();
    ~MessageStream() override;

    void open(const QUrl& url);   // the stream's address, with the device token
    void close();
    bool isOpen() const { return m_ready; }

signals:
    void message(const QByteArray& json);
    void ready();              // the stream is open: messages sent from now on arrive
    void deviceRefused();      // the device token is no longer this player's

private:
    void connectNow();
    void onFinished();
    void dispatch(const QByteArray& name, const QByteArray& data);
    void restart(int delayMs);
    void drop();

    QUrl m_url;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    SseReader m_reader;
    bool m_active = false;
    bool m_ready = false;
    bool m_forceRefresh = false;
    int m_backoffMs = 0;
    quint64 m_generation = 0;
    QTimer m_retry;
};

} // namespace orb::internal
