#pragma once
// The event stream of one listened database node, shared by every value listener of that node. It keeps a
// copy of the node, applies the stream's put/patch notices to it, offers each new value to its listeners
// and reconnects by itself after a drop (a fresh token after "auth_revoked" or a refusal).
//
// Each stream has a network manager of its own: a stream holds its connection for as long as it is listened
// to, and in the shared client it would take one of the few connections per host that every other request
// of the game waits for.
#include "engine/cloud/internal/sse_reader.h"

#include <QJsonValue>
#include <QNetworkReply>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace orb::internal {

class NodeStream : public QObject {
    Q_OBJECT
public:
    using Url = std::function<QUrl(const QString& token)>;
    struct Subscriber {
        QPointer<QObject> owner;
        std::function<void(const QJsonValue& node)> onValue;
        std::function<void(const QString& error)> onCancel;
    };

    // The stream of `path`, made on first use; it goes away with its last subscriber.
    static NodeStream* forPath(const QString& path, Url url);
    ~NodeStream() override;

    void subscribe(const Subscriber& s);
    void unsubscribe(QObject* owner);
    bool isConnected() const { return m_reply && m_haveNode; }
    int reconnectCount() const { return m_reconnects; }
    static int openCount();   // streams alive (tests, benches)

private:
    NodeStream(QString path, Url url);
    void connectNow();
    void onData();
    void onFinished();
    void dispatch(const QByteArray& name, const QByteArray& data);
    void restart(int delayMs);
    void close();

    QString m_path;
    Url m_url;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QList<Subscriber> m_subscribers;
    SseReader m_reader;
    QJsonValue m_node = QJsonValue::Null;
    bool m_haveNode = false;
    bool m_cancelled = false;
    bool m_forceRefresh = false;
    int m_backoffMs = 0;
    int m_reconnects = 0;
    quint64 m_generation = 0;
    QTimer m_retry;
};

} // namespace orb::internal
