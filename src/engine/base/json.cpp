/*
 * Maps C++ values to and from JSON by walking Qt's meta-type data, so a record needs no conversion
 * code of its own. Writing goes through TextWriter, whose any() picks a form by type and recurses
 * into record properties and list elements; writeValue() parses that text again to get a
 * QJsonValue. Reading starts at read(), which recurses through readGadget() and readList() into a
 * value the caller has already constructed. Both directions look up list types in one registry, so
 * a QList type outside the built-in set must pass through registerList() before it is mapped.
 */
#include "engine/base/json.h"

#include "engine/base/log.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QMutex>
#include <QSet>
#include <QVariant>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <limits>

namespace orb::json_detail {
namespace {

// QList types the mapper can walk, by meta-type id. Qt's own container converters are only there for
// types registered by name, which moc does not do for property types, so the mapper keeps its own table.
struct ListRegistry {
    // Guards sequences, since a registration on one thread may meet a lookup on another.
    QMutex mutex;
    QHash<int, QMetaSequence> sequences;

    ListRegistry()
    {
        add<QList<QString>>();
        add<QList<int>>();
        add<QList<uint>>();
        add<QList<qint64>>();
        add<QList<quint8>>();
        add<QList<bool>>();
        add<QList<float>>();
        add<QList<double>>();
        add<QList<QJsonValue>>();
        add<QList<QJsonObject>>();
    }
    template<class L> void add() { sequences.insert(QMetaType::fromType<L>().id(), QMetaSequence::fromContainer<L>()); }
};

// Built on first use, so a registerList() call made during static initialisation already finds the
// registry with its built-in entries.
ListRegistry& lists()
{
    static ListRegistry registry;
    return registry;
}

std::optional<QMetaSequence> sequenceOf(QMetaType type)
{
    auto& r = lists();
    QMutexLocker lock(&r.mutex);
    const auto it = r.sequences.constFind(type.id());
    if (it == r.sequences.constEnd())
        return std::nullopt;
    // Returned by value so that the lock ends here. The caller then walks the elements, and a
    // nested list calls this function again; QMutex is not recursive, so holding the lock during
    // the walk would deadlock.
    return *it;
}

void warnUnsupported(QMetaType type)
{
    static QMutex mutex;
    static QSet<int> warned;
    QMutexLocker lock(&mutex);
    // Warns once per type for the whole run; otherwise a long list of an unsupported type would
    // log a line for each element.
    if (!warned.contains(type.id())) {
        warned.insert(type.id());
        log::warning(QStringLiteral("JSON mapper: type %1 is not supported (a QList member of a record needs "
                                    "ORB_JSON_RECORD)").arg(QString::fromLatin1(type.name())));
    }
}

// ---- integers of any width -------------------------------------------------------------------------

bool isUnsignedInteger(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::ULong:
        return true;
    default:
        // Enumerations have their own type ids, so their signedness is read from the type flags.
        return (type.flags() & QMetaType::IsUnsignedEnumeration) != 0;
    }
}

bool isInteger(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        // Enumerations count as integers here. That is why any() writes them as numbers, and why
        // read() has to test for them before it asks this function.
        return (type.flags() & QMetaType::IsEnumeration) != 0;
    }
}

// Copying the bytes lets an enumeration be read as a plain integer of the same size without
// breaking aliasing or alignment rules.
template<class I> I loadAs(const void* p) { I v; std::memcpy(&v, p, sizeof v); return v; }

// The value as a signed 64-bit integer, or, for unsigned types, its bit pattern widened without sign.
qint64 loadInteger(QMetaType type, const void* p)
{
    // Signedness decides how the same byte widens: 0xFF becomes 255 as quint8 and -1 as qint8.
    const bool u = isUnsignedInteger(type);
    switch (type.sizeOf()) {
    case 1: return u ? qint64(loadAs<quint8>(p)) : qint64(loadAs<qint8>(p));
    case 2: return u ? qint64(loadAs<quint16>(p)) : qint64(loadAs<qint16>(p));
    case 4: return u ? qint64(loadAs<quint32>(p)) : qint64(loadAs<qint32>(p));
    // An unsigned 64-bit value above the signed maximum comes out negative here; any() casts it
    // back to quint64 before printing.
    default: return loadAs<qint64>(p);
    }
}

template<class I> bool storeIfFits(qint64 v, void* p)
{
    // The range is checked before anything is written, so a refused value leaves the target
    // untouched. For quint8, 255 is stored while 256 and -1 are refused; for qint8, the limits are
    // -128 and 127.
    if constexpr (std::is_signed_v<I>) {
        if (v < qint64(std::numeric_limits<I>::min()) || v > qint64(std::numeric_limits<I>::max()))
            return false;
    } else if (v < 0 || quint64(v) > quint64(std::numeric_limits<I>::max())) {
        return false;
    }
    const I narrowed = static_cast<I>(v);
    std::memcpy(p, &narrowed, sizeof narrowed);
    return true;
}

bool storeInteger(QMetaType type, qint64 v, void* p)
{
    // An enumeration is stored at its real size, so one with a one-byte underlying type goes
    // through the 8-bit range check.
    const bool u = isUnsignedInteger(type);
    switch (type.sizeOf()) {
    case 1: return u ? storeIfFits<quint8>(v, p) : storeIfFits<qint8>(v, p);
    case 2: return u ? storeIfFits<quint16>(v, p) : storeIfFits<qint16>(v, p);
    case 4: return u ? storeIfFits<quint32>(v, p) : storeIfFits<qint32>(v, p);
    default: return u ? storeIfFits<quint64>(v, p) : storeIfFits<qint64>(v, p);
    }
}

std::optional<qint64> integerFrom(const QJsonValue& json)
{
    if (json.isDouble()) {
        const QVariant v = json.toVariant();
        // A number that QJsonValue holds as an integer is taken directly, because going through
        // double would lose digits above 2^53.
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        const double d = json.toDouble();
        // Accepts whole numbers only: 1e3 gives 1000 and 3.5 gives nullopt. The bound lies just
        // under 2^63, about 9.223e18, beyond which the cast to qint64 would be undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    // Numbers in quotes are accepted as well, with spaces around them ignored: " 42 " gives 42,
    // while "42a" gives nullopt.
    if (json.isString()) {
        bool ok = false;
        const qint64 v = json.toString().trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

std::optional<double> doubleFrom(const QJsonValue& json)
{
    if (json.isDouble())
        return json.toDouble();
    if (json.isString()) {
        bool ok = false;
        const double v = json.toString().trimmed().toDouble(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

// ---- enumerations ----------------------------------------------------------------------------------

std::optional<QMetaEnum> metaEnumOf(QMetaType type)
{
    // For an enumeration known to the meta-object system this is the enclosing class or namespace,
    // not the enumeration itself; it is null for one that was never declared to moc.
    const QMetaObject* scope = type.metaObject();
    if (!scope)
        return std::nullopt;
    QByteArray name = type.name();
    // indexOfEnumerator() wants the bare name, so "A::B::Kind" is cut down to "Kind".
    const int colon = name.lastIndexOf("::");
    if (colon >= 0)
        name = name.mid(colon + 2);
    const int index = scope->indexOfEnumerator(name.constData());
    if (index < 0)
        return std::nullopt;
    return scope->enumerator(index);
}

bool readEnum(const QJsonValue& json, QMetaType type, void* p)
{
    const auto meta = metaEnumOf(type);
    // Numbers, including quoted ones, are tried before names. Without meta data a number is still
    // stored if it fits the type, but a name cannot be resolved.
    if (auto v = integerFrom(json)) {
        // A number must be one of the enumeration's values (any combination of them for flags).
        if (meta && !meta->isFlag() && !meta->valueToKey(int(*v)))
            return false;
        return storeInteger(type, *v, p);
    }
    if (!json.isString() || !meta)
        return false;
    const QString name = json.toString().trimmed();
    if (auto v = enumValue(*meta, name))
        return storeInteger(type, *v, p);
    // The exact spelling has already failed, so case is ignored now; where two keys differ only in
    // case, the first declared wins.
    for (int i = 0; i < meta->keyCount(); ++i) {
        if (name.compare(QLatin1String(meta->key(i)), Qt::CaseInsensitive) == 0)
            return storeInteger(type, meta->value(i), p);
    }
    return false;
}

// ---- writing text ----------------------------------------------------------------------------------

template<class F> void appendShortest(QByteArray& out, F value)
{
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    // Gives the shortest digits that read back to the same value. F must stay float for floats:
    // 0.1f prints as 0.1, but widened to double it would print as 0.10000000149011612.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, int(result.ptr - buffer));
}

// Builds JSON text in m_out. Separators depend on two fields: m_depth gives the indent, and
// m_first tells whether the innermost open container is still empty. Each element must be
// announced by item() or key() before its value is written, or commas go missing. For a list of 1
// and 2 the calls are open, item, 1, item, 2, close; the second item() adds the comma.
class TextWriter {
public:
    explicit TextWriter(bool compact) : m_compact(compact) {}
    // Moves the buffer out, so it is the last call on a writer.
    QByteArray take() { return std::move(m_out); }

    void any(QMetaType type, const void* p);

private:
    void string(const QString& s);
    void json(const QJsonValue& v);
    void gadget(const QMetaObject* meta, const void* p);
    void list(const QMetaSequence& seq, const void* p);
    void open(char c) { m_out += c; ++m_depth; m_first = true; }
    void close(char c)
    {
        --m_depth;
        // An empty container closes on the same line, as "[]" or "{}".
        if (!m_first)
            newline();
        m_out += c;
        // The container just closed is itself an element of the one around it, so that one is no
        // longer empty.
        m_first = false;
    }
    void item()
    {
        if (!m_first)
            m_out += ',';
        newline();
        m_first = false;
    }
    void key(const QString& k)
    {
        item();
        string(k);
        m_out += m_compact ? ":" : ": ";
    }
    void newline()
    {
        if (m_compact)
            return;
        m_out += '\n';
        m_out += QByteArray(m_depth * 4, ' ');
    }

    QByteArray m_out;
    bool m_compact;
    int m_depth = 0;
    bool m_first = true;
};

void TextWriter::string(const QString& s)
{
    m_out += '"';
    for (const char c : s.toUtf8()) {
        switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
                m_out += buffer;
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}

void TextWriter::json(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool: m_out += v.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: {
        const QVariant variant = v.toVariant();
        // Integers keep all their digits this way, even above 2^53.
        if (variant.typeId() == QMetaType::LongLong)
            m_out += QByteArray::number(variant.toLongLong());
        else
            appendShortest(m_out, v.toDouble());
        break;
    }
    case QJsonValue::String: string(v.toString()); break;
    case QJsonValue::Array: {
        open('[');
        for (const QJsonValue& e : v.toArray()) {
            item();
            json(e);
        }
        close(']');
        break;
    }
    case QJsonValue::Object: {
        open('{');
        // Kept in a local so that begin() and end() belong to the same object.
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            key(it.key());
            json(it.value());
        }
        close('}');
        break;
    }
    default: m_out += "null"; break;
    }
}

void TextWriter::gadget(const QMetaObject* meta, const void* p)
{
    open('{');
    // The index covers inherited properties first, then the record's own in order of declaration,
    // which fixes the member order in the text. No property is skipped, not even one with a
    // default value.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty prop = meta->property(i);
        const QVariant v = prop.readOnGadget(p);
        key(QString::fromLatin1(prop.name()));
        any(prop.metaType(), v.constData());
    }
    close('}');
}

void TextWriter::list(const QMetaSequence& seq, const void* p)
{
    open('[');
    const QMetaType element = seq.valueMetaType();
    // One buffer of the element type serves the whole list, since valueAtIndex() overwrites it on
    // each round.
    QVariant value(element);
    const qsizetype n = seq.size(p);
    for (qsizetype i = 0; i < n; ++i) {
        seq.valueAtIndex(p, i, value.data());
        item();
        any(element, value.constData());
    }
    close(']');
}

void TextWriter::any(QMetaType type, const void* p)
{
    switch (type.id()) {
    case QMetaType::Bool: m_out += *static_cast<const bool*>(p) ? "true" : "false"; return;
    case QMetaType::Float: appendShortest(m_out, *static_cast<const float*>(p)); return;
    case QMetaType::Double: appendShortest(m_out, *static_cast<const double*>(p)); return;
    case QMetaType::QString: string(*static_cast<const QString*>(p)); return;
    case QMetaType::QByteArray: string(QString::fromUtf8(*static_cast<const QByteArray*>(p))); return;
    case QMetaType::QJsonValue: json(*static_cast<const QJsonValue*>(p)); return;
    case QMetaType::QJsonObject: json(*static_cast<const QJsonObject*>(p)); return;
    case QMetaType::QJsonArray: json(*static_cast<const QJsonArray*>(p)); return;
    case QMetaType::QVariant: json(QJsonValue::fromVariant(*static_cast<const QVariant*>(p))); return;
    default: break;
    }
    if (isInteger(type)) {
        const qint64 v = loadInteger(type, p);
        // Only a 64-bit unsigned value needs the cast; narrower ones were widened without sign and
        // fit qint64.
        m_out += (isUnsignedInteger(type) && type.sizeOf() == 8) ? QByteArray::number(quint64(v))
                                                                  : QByteArray::number(v);
        return;
    }
    if (type.flags() & QMetaType::IsGadget) {
        gadget(type.metaObject(), p);
        return;
    }
    if (const auto seq = sequenceOf(type)) {
        list(*seq, p);
        return;
    }
    warnUnsupported(type);
    // The key or comma before this value is already written, so something must follow it for the
    // text to stay valid JSON.
    m_out += "null";
}

// ---- reading ---------------------------------------------------------------------------------------

bool readGadget(const QJsonObject& object, const QMetaObject* meta, void* p)
{
    // Serves as the fallback when no member has the exact property name, so "username" still fills
    // a property userName. Of several members that differ only in case, the last one visited is
    // kept.
    QHash<QString, QJsonValue> byLowerName;
    for (auto it = object.begin(); it != object.end(); ++it)
        byLowerName.insert(it.key().toLower(), it.value());
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty prop = meta->property(i);
        const QString name = QString::fromLatin1(prop.name());
        QJsonValue member = object.value(name);
        if (member.isUndefined())
            member = byLowerName.value(name.toLower(), QJsonValue(QJsonValue::Undefined));
        // An absent or null member leaves the property at its current value, so defaults set by
        // the record's constructor survive.
        if (member.isUndefined() || member.isNull())
            continue;
        // Starts from the current value instead of a fresh one, so a nested record keeps those of
        // its own members that the JSON does not mention.
        QVariant v = prop.readOnGadget(p);
        if (read(member, prop.metaType(), v.data()))
            prop.writeOnGadget(p, v);
    }
    // A member that cannot be read is passed over and does not fail the record.
    return true;
}

bool readList(const QJsonArray& array, const QMetaSequence& seq, void* p)
{
    // The JSON list replaces the old content instead of adding to it.
    seq.clear(p);
    const QMetaType element = seq.valueMetaType();
    int skipped = 0;
    for (const QJsonValue& e : array) {
        // An element that cannot be read is left out, not turned into a default one.
        QVariant value(element);
        // Reading 1, "x", 3 into a QList<int> gives 1, 3 and one skipped element, so positions in
        // the result may differ from those in the JSON.
        if (!read(e, element, value.data())) {
            ++skipped;
            continue;
        }
        seq.addValueAtEnd(p, value.constData());
    }
    if (skipped > 0)
        log::warning(QStringLiteral("Left out %1 unreadable element(s) of a list of %2")
                         .arg(skipped)
                         .arg(QString::fromLatin1(element.name())));
    // Still a success when each element was skipped; the caller then gets an empty list.
    return true;
}

} // namespace

// Reads one JSON value into *p, which must be a constructed object of exactly the given type.
// False means the JSON does not suit the type, and *p is then unchanged. True for a record or list
// does not promise that all of its parts were readable.
bool read(const QJsonValue& json, QMetaType type, void* p)
{
    switch (type.id()) {
    case QMetaType::Bool:
        if (json.isBool()) {
            *static_cast<bool*>(p) = json.toBool();
            return true;
        }
        if (json.isString()) {
            const QString s = json.toString().trimmed();
            // Once the text is known to be one of the two words, its length tells them apart:
            // "true" has 4 letters and "false" has 5. Numbers such as 1 are not taken as booleans.
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                *static_cast<bool*>(p) = s.size() == 4;
                return true;
            }
        }
        return false;
    case QMetaType::Float:
    case QMetaType::Double: {
        const auto d = doubleFrom(json);
        if (!d)
            return false;
        if (type.id() == QMetaType::Float)
            *static_cast<float*>(p) = float(*d);
        else
            *static_cast<double*>(p) = *d;
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString s;
        if (json.isString()) {
            s = json.toString();
        } else if (json.isDouble()) {
            // A number meant for a text field is formatted by the writer itself, so 42 becomes
            // "42" with no decimal point.
            TextWriter writer(true);
            const QJsonValue copy = json;
            writer.any(QMetaType::fromType<QJsonValue>(), &copy);
            s = QString::fromLatin1(writer.take());
        } else {
            // Booleans, null, arrays and objects are not turned into text.
            return false;
        }
        if (type.id() == QMetaType::QString)
            *static_cast<QString*>(p) = s;
        else
            *static_cast<QByteArray*>(p) = s.toUtf8();
        return true;
    }
    // Takes any JSON, so null elements of a QList<QJsonValue> are kept.
    case QMetaType::QJsonValue: *static_cast<QJsonValue*>(p) = json; return true;
    case QMetaType::QJsonObject:
        if (!json.isObject())
            return false;
        *static_cast<QJsonObject*>(p) = json.toObject();
        return true;
    case QMetaType::QJsonArray:
        if (!json.isArray())
            return false;
        *static_cast<QJsonArray*>(p) = json.toArray();
        return true;
    case QMetaType::QVariant: *static_cast<QVariant*>(p) = json.toVariant(); return true;
    default: break;
    }
    // Must come before the isInteger() test, which is also true for enumerations; in the other
    // order names would be refused and unknown numbers let in.
    if (type.flags() & QMetaType::IsEnumeration)
        return readEnum(json, type, p);
    if (isInteger(type)) {
        const auto v = integerFrom(json);
        return v && storeInteger(type, *v, p);
    }
    if (type.flags() & QMetaType::IsGadget)
        return json.isObject() && readGadget(json.toObject(), type.metaObject(), p);
    if (const auto seq = sequenceOf(type))
        return json.isArray() && readList(json.toArray(), *seq, p);
    warnUnsupported(type);
    return false;
}

QByteArray writeText(QMetaType type, const void* value, bool compact)
{
    TextWriter writer(compact);
    writer.any(type, value);
    return writer.take();
}

QJsonValue writeValue(QMetaType type, const void* value)
{
    // Going through compact text keeps one set of formatting rules for both outputs, at the price
    // of a parse. Text that does not parse gives a null value.
    return parseText(writeText(type, value, true)).value_or(QJsonValue());
}

std::optional<QJsonValue> parseText(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // A bare scalar at the top level: read it as the only element of an array.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text + "]", &error);
    // The count refuses input that is valid only because of the added brackets: "1,2" would become
    // a list of two, and empty text a list of none.
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

void registerList(QMetaType listType, QMetaSequence sequence)
{
    auto& r = lists();
    QMutexLocker lock(&r.mutex);
    // Registering the same list type again just replaces its entry, so repeated calls do no harm.
    r.sequences.insert(listType.id(), sequence);
}

QString enumKey(const QMetaEnum& meta, int value)
{
    const char* key = meta.valueToKey(value);
    // A value that matches no key gives an empty string, which enumValue() refuses in turn.
    return key ? QString::fromLatin1(key) : QString();
}

std::optional<int> enumValue(const QMetaEnum& meta, const QString& name)
{
    // keyToValue() also understands names with a scope, such as "Scope::Key"; the colon test
    // limits input to bare keys.
    if (name.isEmpty() || name.contains(QLatin1Char(':')))
        return std::nullopt;
    // keyToValue() returns -1 on failure, which may also be a real enumerator's value, so only the
    // flag tells the two apart.
    bool ok = false;
    const int value = meta.keyToValue(name.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace orb::json_detail
