/*
 * Checks the JSON mapper in both directions. Filled records are written as text, parsed again and
 * compared, while hand-written JSON shows where missing, mistyped or out-of-range values end up. A
 * parameterised table feeds one JSON value into one member at a time and compares that member as
 * text. Parsing starts from a default record, so a refused scalar shows up as the member's
 * default, such as 7 for count. Text that is malformed or has the wrong outer shape gives no value
 * at all.
 */
#include "records.h"
#include "testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orbtest;

namespace {

// Picks values that are easily damaged on the way, such as a negative number, large integers and
// text that needs escaping. A member left at its default here would pass the round trip even if it
// were never written.
Record fullRecord()
{
    Record r;
    r.flag = true;
    r.count = -42;
    // Above 2147483647, the largest int, so it survives only when handled as unsigned or wider.
    r.ucount = 4000000000u;
    r.big = 9007199254740993LL;   // 2^53 + 1: lost if it ever passes through a double
    r.small = 250;
    // 0.1f and 0.1 are different numbers once widened, and the comparison is exact, so both need
    // enough digits for their own type.
    r.ratio = 0.1f;
    r.precise = 0.1;
    r.name = QStringLiteral("Quote \" backslash \\ newline \n tab \t \u00e9\u4e2d \x01");
    r.tags = {QStringLiteral("a"), QStringLiteral("b")};
    r.numbers = {3, -1, 0};
    r.words = {QStringLiteral("x")};
    r.inner = {QStringLiteral("in"), 9};
    r.inners = {{QStringLiteral("one"), 1}, {QStringLiteral("two"), 2}};
    r.extra = QJsonArray{1, QStringLiteral("s"), true};
    r.blob = QJsonObject{{QStringLiteral("k"), 1.5}};
    r.colour = Colour::Blue;
    r.mode = Record::Loud;
    return r;
}

// Compares member by member so that a failure names the culprit. A member added to Record needs a
// line here and a value in fullRecord(), or the round trip will not notice its loss.
void expectSame(const Record& a, const Record& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.ucount, b.ucount);
    EXPECT_EQ(a.big, b.big);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a.precise, b.precise);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.tags, b.tags);
    EXPECT_EQ(a.numbers, b.numbers);
    EXPECT_EQ(a.words, b.words);
    EXPECT_EQ(a.inner, b.inner);
    EXPECT_EQ(a.inners, b.inners);
    EXPECT_EQ(a.extra, b.extra);
    EXPECT_EQ(a.blob, b.blob);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.mode, b.mode);
}

} // namespace

TEST(JsonMapper, RoundTripsEveryMemberKindCompactAndIndented)
{
    const Record r = fullRecord();
    for (const bool compact : {true, false}) {
        const QByteArray text = orb::toJsonText(r, compact);
        QJsonParseError error{};
        // Qt's own parser reads the text first, so an error that the mapper's writer and reader
        // share cannot cancel itself out.
        QJsonDocument::fromJson(text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.constData();
        const auto back = orb::parseJson<Record>(text);
        ASSERT_TRUE(back.has_value());
        expectSame(*back, r);
    }
    // The same trip through JSON values, without text in between.
    expectSame(orb::fromJson<Record>(orb::toJson(r)), r);
}

TEST(JsonMapper, WritesMembersInDeclarationOrderNestedToo)
{
    const QByteArray text = orb::toJsonText(fullRecord());
    const QList<QByteArray> order = {"\"flag\"", "\"count\"", "\"ucount\"", "\"big\"", "\"small\"", "\"ratio\"",
                                     "\"precise\"", "\"name\"", "\"tags\"", "\"numbers\"", "\"words\"", "\"inner\"",
                                     "\"inners\"", "\"extra\"", "\"blob\"", "\"colour\"", "\"mode\""};
    // A key must be found behind the one before it. Starting at -1 lets "flag" pass at position 1,
    // and a missing key fails because indexOf then returns -1.
    qsizetype at = -1;
    for (const QByteArray& key : order) {
        const qsizetype next = text.indexOf(key);
        EXPECT_GT(next, at) << key.constData() << " in " << text.constData();
        at = next;
    }
    EXPECT_TRUE(text.contains("{\"label\":\"in\",\"weight\":9}")) << text.constData();

    Tagged t;
    t.label = QStringLiteral("L");
    t.tag = QStringLiteral("T");
    // weight was never set and is written as 1: defaults are not left out of the text.
    EXPECT_EQ(orb::toJsonText(t), QByteArray(R"({"label":"L","weight":1,"tag":"T"})"));
}

TEST(JsonMapper, WritesNumbersExactlyAndShortest)
{
    Record r;
    r.ratio = 0.1f;
    r.precise = 1.0 / 3.0;
    r.big = -9007199254740993LL;
    r.colour = Colour::Green;
    const QByteArray text = orb::toJsonText(r);
    // The comma belongs to the searched text. It marks the end of the number, so 0.1 written with
    // surplus digits, as a float widened to double would give, does not match.
    EXPECT_TRUE(text.contains("\"ratio\":0.1,")) << text.constData();
    EXPECT_TRUE(text.contains("\"precise\":0.3333333333333333,")) << text.constData();
    EXPECT_TRUE(text.contains("\"big\":-9007199254740993,")) << text.constData();
    // Enumerations are written as their number, although reading accepts names as well.
    EXPECT_TRUE(text.contains("\"colour\":1,")) << text.constData();

    // JSON has no notation for NaN, so null takes its place.
    r.precise = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(orb::toJsonText(r).contains("\"precise\":null"));
}

TEST(JsonMapper, MatchesNamesIgnoringCaseAndKeepsDefaultsForMissingNullAndUnknown)
{
    const auto r = orb::parseJson<Record>(
        R"({"FLAG":true,"Name":"n","INNER":{"LABEL":"x"},"count":null,"unknown":{"deep":[1]},"Inners":[{"weight":3}]})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->name, QStringLiteral("n"));
    EXPECT_EQ(r->inner.label, QStringLiteral("x"));
    // The object for inner names only its label, so the weight keeps its own default: missing
    // members are handled the same way at depth.
    EXPECT_EQ(r->inner.weight, 1);
    EXPECT_EQ(r->count, 7);
    ASSERT_EQ(r->inners.size(), 1);
    EXPECT_EQ(r->inners[0].weight, 3);
    EXPECT_EQ(r->inners[0].label, QString());
}

TEST(JsonMapper, ExactNameWinsOverOtherCase)
{
    // Both spellings fit the member; the exact one decides even though the other comes first in
    // the text.
    const auto r = orb::parseJson<Inner>(R"({"LABEL":"upper","label":"exact"})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->label, QStringLiteral("exact"));
}

// One member read from one JSON value: what the member holds afterwards, as text.
struct MemberCase {
    // Pasted unquoted behind the colon, so a JSON string has to bring its own quotes: 12 is a
    // number, "12" in quotes a string.
    const char* json;
    const char* member;
    QString expected;
};

// googletest finds this by argument-dependent lookup and uses it to describe the parameter;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.member << " <- " << c.json; }

class JsonMemberRead : public ::testing::TestWithParam<MemberCase> {};

// Most members go through the Qt property and QVariant::toString(), which turns a bool into "true"
// or "false". The four handled by name are converted directly: enumerations to their number, the
// list to its elements joined by commas.
QString memberText(const Record& r, const QByteArray& member)
{
    const QMetaObject& meta = Record::staticMetaObject;
    const QVariant v = meta.property(meta.indexOfProperty(member.constData())).readOnGadget(&r);
    if (member == "small")
        return QString::number(r.small);
    if (member == "colour")
        return QString::number(int(r.colour));
    if (member == "mode")
        return QString::number(int(r.mode));
    if (member == "numbers") {
        QStringList parts;
        for (int n : r.numbers)
            parts << QString::number(n);
        return parts.join(QLatin1Char(','));
    }
    return v.toString();
}

TEST_P(JsonMemberRead, Converts)
{
    const MemberCase& c = GetParam();
    // The case 12.5 for count becomes {"count":12.5}; the record parses, but the member still
    // holds 7.
    const QByteArray text = QByteArray("{\"") + c.member + "\":" + c.json + "}";
    const auto r = orb::parseJson<Record>(text);
    ASSERT_TRUE(r.has_value()) << text.constData();
    EXPECT_EQ(memberText(*r, c.member), c.expected) << text.constData();
}

// An expected 7 for count, 0 for small, ucount, colour and mode, or "unnamed" for name is the
// default, meaning the value was refused. Numbers for enumerations are checked against the
// declared values, not a range: mode takes 5 but not 3. A bool takes the string "true" but not the
// number 1.
INSTANTIATE_TEST_SUITE_P(Json, JsonMemberRead, ::testing::Values(
    MemberCase{"12", "count", "12"},
    MemberCase{"\"12\"", "count", "12"},              // numbers arrive as strings from some services
    MemberCase{"12.0", "count", "12"},
    MemberCase{"12.5", "count", "7"},                 // not an integer: default kept
    MemberCase{"\"abc\"", "count", "7"},
    MemberCase{"true", "count", "7"},
    MemberCase{"3000000000", "count", "7"},           // out of range for int
    MemberCase{"300", "small", "0"},                  // out of range for quint8
    MemberCase{"-1", "ucount", "0"},
    MemberCase{"4294967295", "ucount", "4294967295"},
    MemberCase{"9007199254740993", "big", "9007199254740993"},
    MemberCase{"5", "name", "5"},
    MemberCase{"2.5", "name", "2.5"},
    MemberCase{"[1]", "name", "unnamed"},
    MemberCase{"\"true\"", "flag", "true"},
    MemberCase{"1", "flag", "false"},
    MemberCase{"\"0.25\"", "precise", "0.25"},
    MemberCase{"2", "colour", "2"},
    MemberCase{"\"Green\"", "colour", "1"},           // enumerations also by name
    MemberCase{"\"green\"", "colour", "1"},
    MemberCase{"\"Purple\"", "colour", "0"},
    MemberCase{"\"Loud\"", "mode", "5"},
    MemberCase{"7", "colour", "0"},                   // a number outside the enumeration: default kept
    MemberCase{"-1", "colour", "0"},
    MemberCase{"3", "mode", "0"},
    MemberCase{"5", "mode", "5"},
    MemberCase{"[1,\"2\",\"x\",4]", "numbers", "1,2,4"},   // unreadable elements are left out
    MemberCase{"[1,\"x\",null,3]", "numbers", "1,3"},
    MemberCase{"{\"a\":1}", "numbers", ""}));

TEST(JsonMapper, LeavesOutListElementsThatAreNotRecords)
{
    const auto list = orb::parseJson<QList<Inner>>(R"([{"weight":3},5,null,"x",[],{"label":"b"}])");
    ASSERT_TRUE(list.has_value());
    // Of six elements only the two objects remain, and they close ranks: the last one is now at
    // index 1, so positions no longer match the source.
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).weight, 3);
    EXPECT_EQ(list->at(1).label, QStringLiteral("b"));
}

TEST(JsonMapper, ReadsTopLevelListsAndScalars)
{
    const auto list = orb::parseJson<QList<Tagged>>(R"([{"label":"a","tag":"x"},{"weight":4}])");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).tag, QStringLiteral("x"));
    EXPECT_EQ(list->at(1).weight, 4);
    EXPECT_EQ(orb::toJsonText(*list), QByteArray(R"([{"label":"a","weight":1,"tag":"x"},{"label":"","weight":4,"tag":""}])"));

    EXPECT_EQ(orb::parseJson<int>("17"), std::optional<int>(17));
    EXPECT_EQ(orb::toJsonText(QStringList{QStringLiteral("a")}), QByteArray(R"(["a"])"));
}

TEST(JsonMapper, RefusesMalformedTextAndWrongShapes)
{
    EXPECT_FALSE(orb::parseJson<Record>("{\"flag\":").has_value());
    EXPECT_FALSE(orb::parseJson<Record>("").has_value());
    EXPECT_FALSE(orb::parseJson<Record>("[1,2]").has_value());
    EXPECT_FALSE(orb::parseJson<QList<Inner>>("{}").has_value());
    // The whole text must be one value; the 1 at the start is not accepted on its own.
    EXPECT_FALSE(orb::parseJson<int>("1,2").has_value());

    Record r;
    r.count = 99;
    // Filling an existing record reports failure and leaves it untouched, hence 99. The form that
    // returns a record has nothing to preserve and gives a default one, hence 7.
    EXPECT_FALSE(orb::fromJson(QJsonValue(QJsonValue::Null), r));
    EXPECT_EQ(r.count, 99);
    EXPECT_EQ(orb::fromJson<Record>(QJsonValue(QJsonValue::Null)).count, 7);
    // An empty array is a valid list, not a failure.
    EXPECT_TRUE(orb::parseJson<QList<Inner>>("[]").value().isEmpty());
}

TEST(JsonEnumNames, NameAndBack)
{
    EXPECT_EQ(orb::enumName(Colour::Green), QStringLiteral("Green"));
    EXPECT_EQ(orb::enumName(Record::Loud), QStringLiteral("Loud"));
    // A number without an enumerator has no name and gives an empty string.
    EXPECT_EQ(orb::enumName(static_cast<Colour>(17)), QString());
    EXPECT_EQ(orb::enumFromName<Colour>(QStringLiteral("Blue")), std::optional<Colour>(Colour::Blue));
    // Unlike reading JSON, where "green" is accepted for colour, this lookup wants the exact case
    // and no scope in front.
    EXPECT_FALSE(orb::enumFromName<Colour>(QStringLiteral("blue")).has_value());
    EXPECT_FALSE(orb::enumFromName<Colour>(QStringLiteral("Colour::Blue")).has_value());
    EXPECT_FALSE(orb::enumFromName<Colour>(QString()).has_value());
}
