#include "engine/cloud/clouddatabase.h"

#include "engine/cloud/cloudauth.h"
#include "engine/net/http.h"
#include "engine/cloud/internal/cloud_stream.h"
#include "engine/cloud/internal/cloud_tree.h"
#include "engine/base/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

namespace orb {

using namespace internal;

namespace {
QUrl g_base;
bool g_configured = false;

QString joinPath(const QString& a, const QString& b)
{
    const QStringList segs = splitPath(a) + splitPath(b);
    return segs.join(u'/');
}

using Params = QList<QPair<QString, QString>>;

// The node's address; the token is added last so that nothing built before it carries a secret.
QUrl nodeUrl(const QString& path, Params params, const QString& token)
{
    // With a base path of "/db/" and the node "a/b" the address ends in "/db/a/b.json"; an empty
    // node path gives "/db/.json".
    QUrl url = g_base;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + u'/' + path + QStringLiteral(".json"));
    if (!token.isEmpty())
        params.append({QStringLiteral("auth"), token});
    QStringList items;
    // Values are often JSON text, so they must be encoded: "$key" with its quotes becomes
    // %22%24key%22. A raw & inside a value would start a new parameter. Names go in unencoded and
    // must stay plain literals.
    for (const auto& [name, value] : params)
        items.append(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    if (!items.isEmpty())
        url.setQuery(items.join(u'&'));
    return url;
}

// Takes the most specific text there is: the transport's error, then a string "error" member of
// the reply, then the bare status such as "HTTP 404".
QString errorText(const HttpResponse& r)
{
    if (r.networkError)
        return r.errorText.isEmpty() ? QStringLiteral("network error") : r.errorText;
    QJsonValue body;
    if (parseAnyJson(r.body, body) && body.isObject()) {
        const QJsonValue e = body.toObject().value(QStringLiteral("error"));
        if (e.isString())
            return e.toString();
    }
    return QStringLiteral("HTTP %1").arg(r.status);
}

Task<DatabaseResult> request(QByteArray verb, QString path, Params query, QByteArray body, HttpHeaders headers = {},
                             DataSnapshot::Order order = DataSnapshot::Order::ByKey, QString orderPath = {})
{
    DatabaseResult result;
    if (!g_configured) {
        result.error = QStringLiteral("database is not configured");
        co_return result;
    }
    const QString token = co_await AuthClient::instance().tokenForRequest();
    if (!body.isEmpty())
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const HttpResponse r = co_await HttpClient::instance().send(verb, nodeUrl(path, query, token), body, headers);
    result.status = r.status;
    result.etag = QString::fromLatin1(r.header("ETag"));
    // A refused conditional write answers the node's current value, which the caller's next attempt needs.
    const bool changed = !r.networkError && r.status == 412;
    if (!r.isOk() && !changed) {
        result.error = errorText(r);
        co_return result;
    }
    QJsonValue value = QJsonValue::Null;
    if (!r.body.trimmed().isEmpty() && !parseAnyJson(r.body, value)) {
        result.error = QStringLiteral("malformed answer");
        co_return result;
    }
    result.ok = !changed;
    if (changed)
        result.error = QStringLiteral("the node has changed since its ETag was read");
    const QStringList segs = splitPath(path);
    result.snapshot = DataSnapshot(segs.isEmpty() ? QString() : segs.last(), value, order, orderPath);
    co_return result;
}

QString quoted(const QString& s)
{
    return QString::fromUtf8(writeAnyJson(QJsonValue(s)));
}
} // namespace

// --- DataSnapshot ---

DataSnapshot::DataSnapshot(QString key, QJsonValue value, Order order, QString orderPath)
    : m_key(std::move(key)), m_value(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value), m_order(order),
      m_orderPath(std::move(orderPath))
{
}

// Null and absent are the same here, while false, 0 and an empty string do exist.
bool DataSnapshot::exists() const
{
    return !m_value.isNull() && !m_value.isUndefined();
}

bool DataSnapshot::hasChildren() const
{
    return childrenCount() > 0;
}

int DataSnapshot::childrenCount() const
{
    // Only a JSON object has children; a scalar or an array counts 0, in line with the empty list
    // from children().
    return m_value.isObject() ? int(m_value.toObject().size()) : 0;
}

QList<DataSnapshot> DataSnapshot::children() const
{
    QList<DataSnapshot> out;
    if (!m_value.isObject())
        return out;
    const QJsonObject obj = m_value.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.append(DataSnapshot(it.key(), it.value()));
    const Order order = m_order;
    const QStringList orderPath = splitPath(m_orderPath);
    // QJsonObject keeps its members by key, so the order the query asked for has to be rebuilt
    // here. Under ByKey c stays 0 and the keys decide; under ByChild or ByValue the keys only
    // break ties, such as two children with the same score.
    std::stable_sort(out.begin(), out.end(), [&](const DataSnapshot& a, const DataSnapshot& b) {
        int c = 0;
        if (order == Order::ByValue)
            c = compareValues(a.value(), b.value());
        else if (order == Order::ByChild)
            c = compareValues(valueAt(a.value(), orderPath), valueAt(b.value(), orderPath));
        if (c == 0)
            c = compareKeys(a.key(), b.key());
        return c < 0;
    });
    return out;
}

bool DataSnapshot::hasChild(const QString& path) const
{
    // A child holding an explicit null counts as missing.
    return !valueAt(m_value, splitPath(path)).isNull();
}

DataSnapshot DataSnapshot::child(const QString& path) const
{
    const QStringList segs = splitPath(path);
    return DataSnapshot(segs.isEmpty() ? m_key : segs.last(), valueAt(m_value, segs));
}

QByteArray DataSnapshot::rawJson() const
{
    // A missing node gives no bytes at all, not the text "null".
    return exists() ? writeAnyJson(m_value) : QByteArray();
}

QString DataSnapshot::toText() const
{
    if (m_value.isString())
        return m_value.toString();
    // 17 significant digits let a double be read back exactly: 5 prints as "5", but 0.1 prints as
    // "0.10000000000000001".
    if (m_value.isDouble())
        return QString::number(m_value.toDouble(), 'g', 17);
    if (m_value.isBool())
        return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return {};
}

// Fractions are cut toward zero, so 2.9 gives 2 and the string " -2.9 " gives -2. Text that is no
// number, booleans, null and containers give 0.
qint64 DataSnapshot::toInteger() const
{
    if (m_value.isDouble())
        return qint64(m_value.toDouble());
    if (m_value.isString()) {
        bool ok = false;
        const double d = m_value.toString().trimmed().toDouble(&ok);
        return ok ? qint64(d) : 0;
    }
    return 0;
}

// --- queries ---

DatabaseQuery DatabaseQuery::limitToFirst(int n) const
{
    // Each of these setters changes a copy, so a query can serve as the base for several others;
    // setting the same filter again replaces it.
    auto q = *this;
    q.m_first = n;
    return q;
}
DatabaseQuery DatabaseQuery::limitToLast(int n) const
{
    auto q = *this;
    q.m_last = n;
    return q;
}
DatabaseQuery DatabaseQuery::startAt(const QJsonValue& v) const
{
    auto q = *this;
    q.m_start = v;
    return q;
}
DatabaseQuery DatabaseQuery::endAt(const QJsonValue& v) const
{
    auto q = *this;
    q.m_end = v;
    return q;
}
DatabaseQuery DatabaseQuery::equalTo(const QJsonValue& v) const
{
    auto q = *this;
    q.m_equal = v;
    return q;
}

Task<DatabaseResult> DatabaseQuery::get() const
{
    Params query;
    const QString orderBy = m_order == DataSnapshot::Order::ByKey     ? QStringLiteral("$key")
                            : m_order == DataSnapshot::Order::ByValue ? QStringLiteral("$value")
                                                                      : m_orderPath;
    auto add = [&](const char* name, const QString& value) {
        query.append({QString::fromLatin1(name), value});
    };
    add("orderBy", quoted(orderBy));
    if (m_first)
        add("limitToFirst", QString::number(*m_first));
    if (m_last)
        add("limitToLast", QString::number(*m_last));
    if (m_start)
        add("startAt", QString::fromUtf8(writeAnyJson(*m_start)));
    if (m_end)
        add("endAt", QString::fromUtf8(writeAnyJson(*m_end)));
    if (m_equal)
        add("equalTo", QString::fromUtf8(writeAnyJson(*m_equal)));
    return request("GET", m_path, query, {}, {}, m_order, m_orderPath);
}

// --- references ---

DatabaseReference::DatabaseReference(QString path) : m_path(splitPath(path).join(u'/')) {}

QString DatabaseReference::key() const
{
    const QStringList segs = splitPath(m_path);
    return segs.isEmpty() ? QString() : segs.last();
}

DatabaseReference DatabaseReference::child(const QString& relativePath) const
{
    return DatabaseReference(joinPath(m_path, relativePath));
}

DatabaseReference DatabaseReference::parent() const
{
    // The parent of the root is the root itself.
    QStringList segs = splitPath(m_path);
    if (!segs.isEmpty())
        segs.removeLast();
    return DatabaseReference(segs.join(u'/'));
}

Task<DatabaseResult> DatabaseReference::get() const
{
    return request("GET", m_path, {}, {});
}

Task<DatabaseResult> DatabaseReference::setRawJson(const QByteArray& json) const
{
    // The bytes are sent as given without being parsed, so the caller must supply valid JSON.
    return request("PUT", m_path, {}, json);
}

Task<DatabaseResult> DatabaseReference::setValue(const QJsonValue& value) const
{
    return request("PUT", m_path, {}, writeAnyJson(value));
}

Task<DatabaseResult> DatabaseReference::updateChildren(const QJsonObject& children) const
{
    return request("PATCH", m_path, {}, writeAnyJson(children));
}

Task<DatabaseResult> DatabaseReference::push(const QJsonValue& value) const
{
    // The resulting snapshot holds the server's reply under this node's key, not the pushed value.
    return request("POST", m_path, {}, writeAnyJson(value));
}

Task<DatabaseResult> DatabaseReference::remove() const
{
    return request("DELETE", m_path, {}, {});
}

Task<DatabaseResult> DatabaseReference::getWithETag() const
{
    return request("GET", m_path, {}, {}, {{"X-Firebase-ETag", "true"}});
}

Task<DatabaseResult> DatabaseReference::setIfMatch(QJsonValue value, QString etag) const
{
    // Without a tag the request would be an unconditional write.
    if (etag.isEmpty()) {
        DatabaseResult refused;
        refused.error = QStringLiteral("no ETag to match");
        co_return refused;
    }
    const HttpHeaders condition{{QByteArray("if-match"), etag.toLatin1()}};
    co_return co_await request(QByteArray("PUT"), m_path, {}, writeAnyJson(value), condition);
}

DatabaseQuery DatabaseReference::orderByChild(const QString& childPath) const
{
    DatabaseQuery q;
    q.m_path = m_path;
    q.m_order = DataSnapshot::Order::ByChild;
    q.m_orderPath = splitPath(childPath).join(u'/');
    return q;
}

DatabaseQuery DatabaseReference::orderByKey() const
{
    // Sets no order and so relies on a new query starting out as ByKey.
    DatabaseQuery q;
    q.m_path = m_path;
    return q;
}

DatabaseQuery DatabaseReference::orderByValue() const
{
    DatabaseQuery q;
    q.m_path = m_path;
    q.m_order = DataSnapshot::Order::ByValue;
    return q;
}

// --- listeners ---

struct ValueListener::Impl {
    QPointer<NodeStream> stream;
    QString key;
    std::function<void(const ValueChange&)> onChange;
    // Unset until the first delivery, which keeps "nothing yet" apart from a null node; a first
    // null is therefore still reported.
    std::optional<QJsonValue> delivered;

    void offer(const QJsonValue& node)
    {
        if (delivered && *delivered == node)
            return;   // a reconnect that found the node unchanged is not a change
        // Stored before the callback runs, so a node offered from within it is compared with this
        // one.
        delivered = node;
        ValueChange change;
        change.snapshot = DataSnapshot(key, node);
        onChange(change);
    }
};

ValueListener::ValueListener(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

ValueListener::~ValueListener()
{
    // The stream's callbacks hold a raw pointer to Impl, so they must be detached before it is
    // destroyed.
    if (d->stream)
        d->stream->unsubscribe(this);
}

bool ValueListener::isConnected() const
{
    return d->stream && d->stream->isConnected();
}

int ValueListener::reconnectCount() const
{
    return d->stream ? d->stream->reconnectCount() : 0;
}

// The listener is a child of owner and dies with it; with a null owner the caller has to delete
// it. One created while unconfigured gets no stream, even if configure() follows.
ValueListener* DatabaseReference::addValueListener(QObject* owner, std::function<void(const ValueChange&)> onChange) const
{
    auto* l = new ValueListener(owner);
    l->d->key = key();
    l->d->onChange = std::move(onChange);
    if (!g_configured) {
        // Deferred so that the caller has the returned pointer before the error arrives. Passing l
        // as context drops the call if the listener is deleted first.
        QTimer::singleShot(0, l, [l] {
            ValueChange change;
            change.error = QStringLiteral("database is not configured");
            l->d->onChange(change);
        });
        return l;
    }
    const QString path = m_path;
    l->d->stream = NodeStream::forPath(path, [path](const QString& token) { return nodeUrl(path, {}, token); });
    ValueListener::Impl* impl = l->d.get();
    // Errors are passed on unfiltered and leave the delivered node alone: after node A, an error
    // and A again, the second A is not reported.
    l->d->stream->subscribe({l, [impl](const QJsonValue& node) { impl->offer(node); },
                             [impl](const QString& error) {
                                 ValueChange change;
                                 change.error = error;
                                 impl->onChange(change);
                             }});
    return l;
}

// --- client ---

void DatabaseClient::configure(const QUrl& baseUrl)
{
    g_base = baseUrl;
    // An empty or invalid address leaves the client unconfigured.
    g_configured = baseUrl.isValid() && !baseUrl.isEmpty();
}

void DatabaseClient::release()
{
    // Only new requests and listeners are turned away; existing subscriptions stay, and baseUrl()
    // still returns the old address.
    g_configured = false;
}

bool DatabaseClient::isConfigured()
{
    return g_configured;
}

QUrl DatabaseClient::baseUrl()
{
    return g_base;
}

// Unlike request(), this needs a signed-in user and sends the token in the Authorization header
// instead of the query.
Task<DatabaseResult> DatabaseClient::callFunction(QString name, QJsonObject body)
{
    DatabaseResult result;
    if (!g_configured) {
        result.error = QStringLiteral("database is not configured");
        co_return result;
    }
    const QString token = co_await AuthClient::instance().tokenForRequest();
    if (token.isEmpty()) {
        result.error = QStringLiteral("not signed in");
        co_return result;
    }
    QUrl url = g_base;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + QStringLiteral("/v1/functions/") + name);
    const HttpHeaders headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    const HttpResponse r = co_await HttpClient::instance().send("POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    result.status = r.status;
    if (!r.isOk()) {
        result.error = errorText(r);
        co_return result;
    }
    QJsonValue value;
    result.ok = parseAnyJson(r.body, value);
    if (!result.ok)
        result.error = QStringLiteral("malformed answer");
    // The snapshot is filled in even when parsing failed, so callers must go by ok.
    result.snapshot = DataSnapshot(name, value);
    co_return result;
}

} // namespace orb
