#pragma once
// The one JSON mapper of the game: records that travel (web-service replies, database nodes, stored JSON)
// are plain Q_GADGET structs, read and written through their meta-object, never by hand.
//
// How a record is declared:
//
//   struct Score {
//       Q_GADGET
//       Q_PROPERTY(QString name MEMBER name)
//       Q_PROPERTY(int points MEMBER points)
//       Q_PROPERTY(QList<Entry> entries MEMBER entries)   // Entry is itself a Q_GADGET record
//   public:
//       QString name;
//       int points = 0;
//       QList<Entry> entries;
//   };
//   ORB_JSON_RECORD(Entry)   // once after a record that appears inside a QList member of another record
//
// Every member is a Q_PROPERTY (MEMBER is enough). A record used inside QList<> of another record must be
// announced with ORB_JSON_RECORD at namespace scope next to its declaration: Qt keeps no generic way to
// walk a QList<T> whose T it has only seen at compile time, so the macro registers the container with the
// mapper. Top-level lists (fromJson<QList<T>>) need no macro.
// Enumerations are Q_ENUM (in a gadget) or Q_ENUM_NS (in a Q_NAMESPACE); they are written as integers and
// read from integers or from the enumerator's name.
//
// Reading rules: members are matched by name ignoring letter case; missing and null members keep their
// defaults (a nested record that is null stays a default record); unknown members are ignored; a member
// whose value has the wrong kind keeps its default; a list element that cannot be read is left out of the
// list; an enumeration number that is none of its values keeps the default. fromJson(value, out) returns false only when the value
// as a whole has the wrong shape (a record from a non-object, null included; a list from a non-array).
// Numbers are accepted from numeric strings and strings from numbers, as the game's services mix both.
// Writing rules: members in declaration order (base record first), nested too; floats as the shortest
// text that reads back to the same value; NaN and infinities as null.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMetaEnum>
#include <QMetaSequence>
#include <QMetaType>
#include <QString>
#include <optional>
#include <type_traits>

namespace orb {

namespace json_detail {
// The compiled mapper; the templates below only pass the type's QMetaType.
QByteArray writeText(QMetaType type, const void* value, bool compact);
QJsonValue writeValue(QMetaType type, const void* value);
bool read(const QJsonValue& json, QMetaType type, void* value);
std::optional<QJsonValue> parseText(const QByteArray& text);
void registerList(QMetaType listType, QMetaSequence sequence);
QString enumKey(const QMetaEnum& meta, int value);
std::optional<int> enumValue(const QMetaEnum& meta, const QString& name);

template<class T> struct IsList : std::false_type {};
template<class T> struct IsList<QList<T>> : std::true_type { using Element = T; };

template<class T> void announce()
{
    if constexpr (IsList<T>::value) {
        registerList(QMetaType::fromType<T>(), QMetaSequence::fromContainer<T>());
        announce<typename IsList<T>::Element>();
    }
}
} // namespace json_detail

// Makes QList<T> known to the mapper; see the header comment. Safe to call more than once.
template<class T> bool registerJsonRecord()
{
    json_detail::announce<QList<T>>();
    return true;
}

template<class T> bool fromJson(const QJsonValue& json, T& out)
{
    json_detail::announce<T>();
    return json_detail::read(json, QMetaType::fromType<T>(), &out);
}

template<class T> T fromJson(const QJsonValue& json)
{
    T out{};
    fromJson(json, out);
    return out;
}

template<class T> QJsonValue toJson(const T& value)
{
    json_detail::announce<T>();
    return json_detail::writeValue(QMetaType::fromType<T>(), &value);
}

template<class T> QByteArray toJsonText(const T& value, bool compact = true)
{
    json_detail::announce<T>();
    return json_detail::writeText(QMetaType::fromType<T>(), &value, compact);
}

// nullopt when the text is not JSON or does not have the shape of T.
template<class T> std::optional<T> parseJson(const QByteArray& text)
{
    const auto json = json_detail::parseText(text);
    if (!json)
        return std::nullopt;
    T out{};
    if (!fromJson(*json, out))
        return std::nullopt;
    return out;
}

// Enumerator names are also their text form in paths and keys; these are the one way to get them.
template<class E> QString enumName(E value)
{
    return json_detail::enumKey(QMetaEnum::fromType<E>(), static_cast<int>(value));
}

// Exact (case-sensitive) name; nullopt for an unknown name.
template<class E> std::optional<E> enumFromName(const QString& name)
{
    const auto value = json_detail::enumValue(QMetaEnum::fromType<E>(), name);
    if (!value)
        return std::nullopt;
    return static_cast<E>(*value);
}

} // namespace orb

#define ORB_JSON_CONCAT_INNER(a, b) a##b
#define ORB_JSON_CONCAT(a, b) ORB_JSON_CONCAT_INNER(a, b)
#define ORB_JSON_RECORD(T) \
    [[maybe_unused]] static const bool ORB_JSON_CONCAT(orbJsonRecord_, __COUNTER__) = ::orb::registerJsonRecord<T>();
