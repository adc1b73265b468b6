#pragma once
// The client of the hosted realtime JSON-tree database, over its public REST protocol: every node is
// "<base>/<path>.json", read and written with GET/PUT/PATCH/DELETE, queried with orderBy/limitTo*, and
// listened to over a server-sent event stream. The signed-in player's id token (from the auth client) goes
// with every request; tokens never reach the log. Completions continue on the main thread.
//
// Paths are '/'-separated; callers building a path from an outside id check it first (platform/ids.h).
#include "engine/time/task.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace orb {

// The value of a node with its key. Children come in the order of the query that read them (ascending by
// the ordering value, ties by key), or by key for a plain read.
class DataSnapshot {
public:
    enum class Order { ByKey, ByValue, ByChild };

    DataSnapshot() = default;
    DataSnapshot(QString key, QJsonValue value, Order order = Order::ByKey, QString orderPath = {});

    const QString& key() const { return m_key; }
    const QJsonValue& value() const { return m_value; }
    bool exists() const;                       // false for an absent node (JSON null)
    bool hasChildren() const;
    int childrenCount() const;
    QList<DataSnapshot> children() const;
    bool hasChild(const QString& path) const;
    DataSnapshot child(const QString& path) const;   // an absent child has a null value
    QByteArray rawJson() const;                // compact JSON text; empty for an absent node
    QString toText() const;                    // a string, or a number/boolean written out; "" otherwise
    qint64 toInteger() const;                  // a number (truncated) or a numeric string; 0 otherwise

private:
    QString m_key;
    QJsonValue m_value = QJsonValue::Null;
    Order m_order = Order::ByKey;
    QString m_orderPath;
};

// The outcome of one request: ok, or the service's error text (the network's when there was no answer).
struct DatabaseResult {
    bool ok = false;
    int status = 0;   // 412: a conditional write found the node changed (see DatabaseReference::setIfMatch)
    QString error;
    DataSnapshot snapshot;   // reads and queries; the pushed key's name for push(); a refused
                             // conditional write's current value
    QString etag;            // the node's ETag, from getWithETag() and conditional writes
};

class DatabaseReference;

// An ordered, limited read of a node's children.
class DatabaseQuery {
public:
    DatabaseQuery limitToFirst(int n) const;
    DatabaseQuery limitToLast(int n) const;
    DatabaseQuery startAt(const QJsonValue& v) const;
    DatabaseQuery endAt(const QJsonValue& v) const;
    DatabaseQuery equalTo(const QJsonValue& v) const;
    Task<DatabaseResult> get() const;
    QString path() const { return m_path; }

private:
    friend class DatabaseReference;
    QString m_path;
    DataSnapshot::Order m_order = DataSnapshot::Order::ByKey;
    QString m_orderPath;
    std::optional<int> m_first, m_last;
    std::optional<QJsonValue> m_start, m_end, m_equal;
};

// A change notice of a listened node: its whole new value, or the error that ended the listening.
struct ValueChange {
    DataSnapshot snapshot;
    QString error;   // empty unless the service refused the listener ("cancel")
};

// One registered value listener; deleting it stops the listening. It reconnects by itself after a drop.
class ValueListener : public QObject {
    Q_OBJECT
public:
    ~ValueListener() override;
    bool isConnected() const;
    int reconnectCount() const;

private:
    friend class DatabaseReference;
    explicit ValueListener(QObject* parent);
    struct Impl;
    std::unique_ptr<Impl> d;
};

class DatabaseReference {
public:
    DatabaseReference() = default;
    explicit DatabaseReference(QString path);

    QString path() const { return m_path; }    // "" for the root
    QString key() const;                       // last segment; "" for the root
    bool isRoot() const { return m_path.isEmpty(); }
    DatabaseReference child(const QString& relativePath) const;
    DatabaseReference parent() const;

    Task<DatabaseResult> get() const;
    Task<DatabaseResult> setRawJson(const QByteArray& json) const;     // PUT, replacing the node
    Task<DatabaseResult> setValue(const QJsonValue& value) const;      // PUT of one plain value
    Task<DatabaseResult> updateChildren(const QJsonObject& children) const;   // PATCH; keys may be paths
    Task<DatabaseResult> push(const QJsonValue& value) const;          // POST; snapshot holds the new key
    Task<DatabaseResult> remove() const;                                // DELETE

    // Compare-and-set: read the node with its ETag, then write only while the node still has that ETag.
    // A write that lost to another one fails with status 412, carrying the node's current value and ETag
    // for the next attempt; it changed nothing.
    Task<DatabaseResult> getWithETag() const;
    Task<DatabaseResult> setIfMatch(QJsonValue value, QString etag) const;   // an empty ETag fails at once

    DatabaseQuery orderByChild(const QString& childPath) const;
    DatabaseQuery orderByKey() const;
    DatabaseQuery orderByValue() const;

    // Calls `onChange` with the node's value when listening starts and after every change; the listener is a
    // child of `owner`, so it stops with it.
    ValueListener* addValueListener(QObject* owner, std::function<void(const ValueChange&)> onChange) const;

private:
    QString m_path;
};

// Where the database lives; shared by the whole app. Not configured: every request fails at once.
class DatabaseClient {
public:
    static void configure(const QUrl& baseUrl);
    static void release();
    static bool isConfigured();
    static QUrl baseUrl();
    static DatabaseReference root() { return DatabaseReference(); }
    // A server-side operation of the backend ("<base>/v1/functions/<name>", JSON in and out) run for the
    // signed-in player; `snapshot` holds its answer.
    static Task<DatabaseResult> callFunction(QString name, QJsonObject body);
};

} // namespace orb
