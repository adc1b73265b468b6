/*
 * Works on JSON trees as plain values: path walking and writing, parsing and printing of single
 * values, and the comparisons used for sorting. An absent node and a null are treated as the same
 * thing, so reads turn undefined into null and writes of null remove the key. The comparisons
 * return 0 on a tie, which leaves the caller to settle it.
 */
#include "engine/cloud/internal/cloud_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orb::internal {

QStringList splitPath(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

QJsonValue valueAt(const QJsonValue& root, const QStringList& segments)
{
    QJsonValue v = root;
    for (const QString& s : segments) {
        // A path that runs on below a scalar finds nothing, just like a missing key.
        if (!v.isObject())
            return QJsonValue::Null;
        v = v.toObject().value(s);
        if (v.isUndefined())
            return QJsonValue::Null;
    }
    return v;
}

void setValueAt(QJsonValue& root, const QStringList& segments, const QJsonValue& value)
{
    if (segments.isEmpty()) {
        root = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
        return;
    }
    // QJsonValue holds copies, so each level edits its own copy of the child and stores it back on
    // the way out. A scalar in the way gives place to an object. Removing a/b from {"a": {"b": 1}}
    // empties a, which drops a in turn and leaves the root null.
    QJsonObject obj = root.isObject() ? root.toObject() : QJsonObject();
    QJsonValue child = obj.value(segments.first());
    setValueAt(child, segments.mid(1), value);
    if (child.isNull() || (child.isObject() && child.toObject().isEmpty()))
        obj.remove(segments.first());
    else
        obj.insert(segments.first(), child);
    root = obj.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(obj);
}

bool parseAnyJson(const QByteArray& text, QJsonValue& out)
{
    // QJsonDocument holds only arrays and objects, so a scalar answer is read inside an array.
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson("[" + text + "]", &err);
    // The size check rejects text that is valid only inside the brackets: "" gives no element and
    // "1,2" gives two. `out` is untouched on failure.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return false;
    out = doc.array().at(0);
    return true;
}

QByteArray writeAnyJson(const QJsonValue& value)
{
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

namespace {
int rank(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return 0;
    // The two booleans get ranks of their own, so compareValues needs no separate case for them.
    if (v.isBool())
        return v.toBool() ? 2 : 1;
    if (v.isDouble())
        return 3;
    if (v.isString())
        return 4;
    return 5;
}

bool asIntKey(const QString& k, qint64& out)
{
    bool ok = false;
    // toInt fails outside 32 bits, so "2147483648" is a text key.
    const int n = k.toInt(&ok);
    // Only canonical integers count ("01" is a text key).
    if (!ok || QString::number(n) != k)
        return false;
    out = n;
    return true;
}
} // namespace

int compareKeys(const QString& a, const QString& b)
{
    qint64 na = 0, nb = 0;
    const bool ia = asIntKey(a, na), ib = asIntKey(b, nb);
    // Numeric order puts "9" before "10", which a text comparison would reverse.
    if (ia && ib)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    if (ia != ib)
        return ia ? -1 : 1;
    return a.compare(b);
}

int compareValues(const QJsonValue& a, const QJsonValue& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 3) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 4)
        return a.toString().compare(b.toString());
    return 0;   // objects (and equal scalars) fall back to the key order
}

} // namespace orb::internal
