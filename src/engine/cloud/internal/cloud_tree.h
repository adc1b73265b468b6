#pragma once
// JSON-tree helpers shared by the database client: the service's ordering of values and keys, walking a
// path inside a value, and applying the stream's put/patch notices to a cached copy of a node.
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace orb::internal {

QStringList splitPath(const QString& path);   // "a//b/" -> {"a", "b"}
QJsonValue valueAt(const QJsonValue& root, const QStringList& segments);
// Writes `value` at `segments` inside root; null removes, and objects left empty disappear.
void setValueAt(QJsonValue& root, const QStringList& segments, const QJsonValue& value);

// Parses any JSON text, scalars included; nullopt-like false when malformed.
bool parseAnyJson(const QByteArray& text, QJsonValue& out);
QByteArray writeAnyJson(const QJsonValue& value);

// The service's order: null < false < true < numbers < strings < objects; keys that are 32-bit integers
// come before other keys, numerically. Negative when a sorts before b.
int compareValues(const QJsonValue& a, const QJsonValue& b);
int compareKeys(const QString& a, const QString& b);

} // namespace orb::internal
