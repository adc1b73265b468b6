#include "engine/cloud/internal/cloud_stream.h"

#include "engine/cloud/cloudauth.h"
#include "engine/cloud/internal/cloud_tree.h"

#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace orb::internal {

namespace {
QHash<QString, NodeStream*>& streams()
{
    static QHash<QString, NodeStream*> all;
    return all;
}
} // namespace

NodeStream* NodeStream::forPath(const QString& path, Url url)
{
    // The reference points into the table, so storing the new stream through it also registers it.
    // When the path already has a stream, the `url` passed here is ignored.
    NodeStream*& s = streams()[path];
    if (!s)
        s = new NodeStream(path, std::move(url));
    return s;
}

int NodeStream::openCount()
{
    return int(streams().size());
}

NodeStream::NodeStream(QString path, Url url)
    : m_path(std::move(path)), m_url(std::move(url)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, this, &NodeStream::connectNow);
    // Connecting waits for the first subscriber's turn in the event loop, so that one frame's listeners
    // share one connection.
    m_retry.start(0);
}

NodeStream::~NodeStream()
{
    close();
    // A newer stream may already hold this path, since unsubscribe frees the entry before the
    // deletion happens; only an entry that still points here is removed.
    if (streams().value(m_path) == this)
        streams().remove(m_path);
}

void NodeStream::subscribe(const Subscriber& s)
{
    m_subscribers.append(s);
    if (m_haveNode) {
        // A late listener hears the node as it is now, like the first ones did.
        QTimer::singleShot(0, s.owner, [owner = s.owner, node = m_node, fn = s.onValue] {
            if (owner)
                fn(node);
        });
    }
}

void NodeStream::unsubscribe(QObject* owner)
{
    // Subscribers whose owner is already gone are swept out along with the one named.
    m_subscribers.removeIf([owner](const Subscriber& s) { return !s.owner || s.owner == owner; });
    if (m_subscribers.isEmpty()) {
        streams().remove(m_path);
        // Deferred, because a listener may unsubscribe from inside its own callback, while
        // dispatch and onData are still running on this object.
        deleteLater();
    }
}

void NodeStream::connectNow()
{
    if (m_cancelled)
        return;
    const quint64 gen = ++m_generation;
    m_haveNode = false;
    m_reader.clear();
    AuthClient::instance().tokenForRequest(std::exchange(m_forceRefresh, false)).then(this, [this, gen](const QString& token) {
        if (m_cancelled || gen != m_generation)
            return;
        QNetworkRequest request(m_url(token));
        request.setRawHeader("Accept", "text/event-stream");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setTransferTimeout(0);
        QNetworkReply* reply = m_manager->get(request);
        m_reply = reply;
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (reply == m_reply)
                onData();
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            if (reply == m_reply)
                onFinished();
        });
    });
}

void NodeStream::onData()
{
    m_reader.feed(
        m_reply->readAll(), [this](const QByteArray& name, const QByteArray& data) { dispatch(name, data); },
        [this] { return !m_cancelled && m_reply; });
}

void NodeStream::dispatch(const QByteArray& name, const QByteArray& data)
{
    if (name == "put" || name == "patch") {
        QJsonValue msg;
        if (!parseAnyJson(data, msg) || !msg.isObject())
            return;
        const QJsonObject o = msg.toObject();
        const QStringList at = splitPath(o.value(QStringLiteral("path")).toString());
        const QJsonValue payload = o.value(QStringLiteral("data"));
        if (name == "put") {
            setValueAt(m_node, at, payload);
        } else {
            const QJsonObject changes = payload.toObject();
            // Patch keys may themselves be paths: path "/a" with data {"b/c": 1} writes 1 at a/b/c
            // and leaves the siblings alone.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                setValueAt(m_node, at + splitPath(it.key()), it.value());
        }
        m_haveNode = true;
        // Data got through, so the next drop starts again from the shortest delay.
        m_backoffMs = 0;
        const auto subscribers = m_subscribers;   // a listener may go while it is told
        for (const Subscriber& s : subscribers)
            if (s.owner)
                s.onValue(m_node);
    } else if (name == "cancel") {
        m_cancelled = true;
        close();
        const QString error = data.isEmpty() || data == "null" ? QStringLiteral("Permission denied") : QString::fromUtf8(data);
        const auto subscribers = m_subscribers;
        for (const Subscriber& s : subscribers)
            if (s.owner)
                s.onCancel(error);
    } else if (name == "auth_revoked") {
        m_forceRefresh = true;
        restart(0);
    }
}

void NodeStream::onFinished()
{
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    m_reply.clear();
    if (m_cancelled)
        return;
    if (status == 401)
        m_forceRefresh = true;
    // Successive failures wait 100, 200, 400, 800, 1600 and then 3000 ms, where the doubling is
    // capped.
    m_backoffMs = m_backoffMs == 0 ? 100 : std::min(m_backoffMs * 2, 3000);
    restart(m_backoffMs);
}

void NodeStream::restart(int delayMs)
{
    close();
    ++m_reconnects;
    m_retry.start(delayMs);
}

void NodeStream::close()
{
    ++m_generation;
    if (QNetworkReply* r = m_reply.data()) {
        // Cleared before abort(), which emits finished at once: the handler then sees a reply that
        // is no longer current and schedules no reconnect.
        m_reply.clear();
        r->abort();
        r->deleteLater();
    }
}

} // namespace orb::internal
