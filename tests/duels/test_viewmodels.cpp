// The duel records as the service sends them, and the panel's rows and the result built from them, without
// QML: which duels are refused, what each row says in each state, and what the result shows side by side.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "duels/duelclient.h"
#include "duels/duelresult.h"
#include "duels/duelsscreen.h"

using namespace orb;

namespace {

const QString kAnn = QStringLiteral("ann-uid");
const QString kBob = QStringLiteral("bob-uid");
const QString kId = QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-");

QJsonObject seat(const QString& uid, const QString& name, int answered, QJsonValue score)
{
    return {{"uid", uid.isEmpty() ? QJsonValue() : QJsonValue(uid)}, {"name", name.isEmpty() ? QJsonValue() : QJsonValue(name)},
            {"answered", answered}, {"score", score}};
}

QJsonObject duelJson(const QString& state, QJsonObject challenger, QJsonObject opponent, QJsonValue winner = {},
                     QJsonArray rounds = {})
{
    return {{"id", kId}, {"code", "QWERTY"}, {"genre", "rock"}, {"firstYear", 1980}, {"lastYear", 2020},
            {"createdAt", 1000}, {"expiresAt", 1000 + 72 * 3600 * 1000LL}, {"state", state},
            {"challenger", challenger}, {"opponent", opponent}, {"winner", winner}, {"rounds", rounds}};
}

Duel parse(const QJsonObject& o)
{
    const std::optional<Duel> d = Duel::fromJson(o);
    EXPECT_TRUE(d.has_value());
    return d.value_or(Duel());
}

} // namespace

TEST(DuelRecord, RefusesWhatIsNoDuel)
{
    const QJsonObject good = duelJson("open", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 0, QJsonValue()));
    ASSERT_TRUE(Duel::fromJson(good).has_value());
    struct Case { const char* what; QString key; QJsonValue value; };
    const Case cases[] = {
        {"a short id", "id", "abc"},
        {"an id with a slash", "id", "AbCdEfGhIjKlMnOpQrS/_-"},
        {"an id that is a number", "id", 42},
        {"an unknown state", "state", "playing"},
        {"no state", "state", QJsonValue()},
    };
    for (const Case& c : cases) {
        QJsonObject o = good;
        o.insert(c.key, c.value);
        EXPECT_FALSE(Duel::fromJson(o).has_value()) << c.what;
    }
}

TEST(DuelRecord, BoundsWhatItKeeps)
{
    QJsonObject o = duelJson("waiting", seat(kAnn, QString(500, u'A'), 99, 3), seat({}, {}, -4, QJsonValue()));
    o.insert("rounds", QJsonArray{QJsonObject{{"n", 0}}, QJsonObject{{"n", 11}},
                                  QJsonObject{{"n", 2}, {"challenger", QJsonObject{{"answer", 9}, {"ms", -5}, {"points", 3}}}}});
    const Duel d = parse(o);
    EXPECT_EQ(d.challenger.name.size(), 40);
    EXPECT_EQ(d.challenger.answered, 10);
    EXPECT_EQ(d.opponent.answered, 0);
    EXPECT_TRUE(d.opponent.uid.isEmpty());
    EXPECT_FALSE(d.opponent.score.has_value());
    ASSERT_EQ(d.rounds.size(), 1);
    EXPECT_EQ(d.rounds[0].challenger->answer, 4);
    EXPECT_EQ(d.rounds[0].challenger->ms, 0);
    EXPECT_FALSE(d.rounds[0].opponent.has_value());
}

TEST(DuelCodes, AreSixLettersAndIdsTwentyTwoCharacters)
{
    EXPECT_EQ(duelcheck::normalCode(" qw ert y"), "QWERTY");
    EXPECT_TRUE(duelcheck::isCode("QWERTY"));
    for (const char* bad : {"QWERT", "QWERTYU", "QWERT1", "qwerty", "QWE/TY", ""})
        EXPECT_FALSE(duelcheck::isCode(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(duelcheck::isDuelId(kId));
    EXPECT_FALSE(duelcheck::isDuelId(kId + "x"));
    EXPECT_FALSE(duelcheck::isDuelId("../../api/duels/record"));
}

// Each state as each player sees it.
TEST(DuelRows, SayWhoseTurnItIsAndHowItEnded)
{
    struct Case { const char* what; QJsonObject duel; QString viewer; const char* kind; const char* status; bool myTurn; };
    const Case cases[] = {
        {"the challenger has not finished", duelJson("waiting", seat(kAnn, "Ann", 3, 5), seat(kBob, "Bob", 0, QJsonValue())),
         kAnn, "turn", "YOUR TURN 3/10", true},
        {"the opponent waits for the challenger", duelJson("waiting", seat(kAnn, "Ann", 3, QJsonValue()), seat(kBob, "Bob", 0, 0)),
         kBob, "waiting", "Waiting for Ann 3/10", false},
        {"an open seat", duelJson("open", seat(kAnn, "Ann", 10, 17), seat({}, {}, 0, QJsonValue())),
         kAnn, "waiting", "Waiting for anyone with the code QWERTY 0/10", false},
        {"the opponent's turn", duelJson("open", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 0, 0)),
         kBob, "turn", "YOUR TURN", true},
        {"won", duelJson("finished", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 10, 12), kAnn), kAnn, "won", "YOU WON 17–12", false},
        {"lost", duelJson("finished", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 10, 12), kAnn), kBob, "lost", "YOU LOST 12–17", false},
        {"a draw", duelJson("finished", seat(kAnn, "Ann", 10, 9), seat(kBob, "Bob", 10, 9), "draw"), kBob, "draw", "DRAW 9–9", false},
        {"expired", duelJson("expired", seat(kAnn, "Ann", 10, 9), seat(kBob, "Bob", 4, 2)), kBob, "expired", "EXPIRED", false},
    };
    for (const Case& c : cases) {
        const Duel d = parse(c.duel);
        DuelRow row;
        row.set(d, c.viewer);
        EXPECT_EQ(row.kind, QString::fromUtf8(c.kind)) << c.what;
        EXPECT_TRUE(row.status.contains(QString::fromUtf8(c.status))) << c.what << ": " << row.status.toStdString();
        EXPECT_EQ(d.myTurn(c.viewer), c.myTurn) << c.what;
    }
}

TEST(DuelRows, FollowTheOtherPlayersProgressOnlyWhileWaiting)
{
    DuelRow row;
    row.set(parse(duelJson("open", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 0, 0))), kAnn);
    row.setProgress(3, 10);
    EXPECT_EQ(row.status, "Waiting for Bob 3/10");
    row.set(parse(duelJson("finished", seat(kAnn, "Ann", 10, 17), seat(kBob, "Bob", 10, 12), kAnn)), kAnn);
    row.setProgress(4, 10);
    EXPECT_TRUE(row.status.startsWith("YOU WON"));
}

TEST(DuelResultScreen, ShowsBothPlayersSideBySideFromTheViewersSeat)
{
    QJsonArray rounds;
    for (int n = 1; n <= 10; ++n)
        rounds.append(QJsonObject{{"n", n},
                                  {"challenger", QJsonObject{{"answer", 1}, {"correct", n % 2 == 0}, {"ms", 4312}, {"points", n % 2 == 0 ? 2 : 0}}},
                                  {"opponent", QJsonObject{{"answer", 2}, {"correct", true}, {"ms", 15000}, {"points", 1}}}});
    const Duel d = parse(duelJson("finished", seat(kAnn, "Ann", 10, 10), seat(kBob, "Bob", 10, 10), "draw", rounds));
    DuelResult asBob;
    asBob.fill(d, kBob);
    ASSERT_EQ(asBob.rows().size(), 10);
    EXPECT_EQ(asBob.rows()[1]->mine, "✔ 15.0 s");
    EXPECT_EQ(asBob.rows()[1]->myPoints, 1);
    EXPECT_EQ(asBob.rows()[1]->theirs, "✔ 4.3 s");
    EXPECT_EQ(asBob.rows()[0]->theirs, "✘ 4.3 s");
    EXPECT_EQ(asBob.verdict(), "DRAW");
    EXPECT_EQ(asBob.property("myName").toString(), "Bob");
    EXPECT_TRUE(asBob.property("canRematch").toBool());
}

TEST(DuelResultScreen, HidesWhatTheServiceHides)
{
    // The challenger's view before the opponent has played: no answers of his, no total, no winner yet.
    const QJsonArray rounds{QJsonObject{{"n", 1}, {"challenger", QJsonObject{{"answer", 3}, {"correct", true}, {"ms", 2000}, {"points", 3}}}}};
    const Duel d = parse(duelJson("open", seat(kAnn, "Ann", 10, 3), seat(kBob, "Bob", 2, QJsonValue()), QJsonValue(), rounds));
    DuelResult asAnn;
    asAnn.fill(d, kAnn);
    EXPECT_EQ(asAnn.rows()[0]->mine, "✔ 2.0 s");
    EXPECT_EQ(asAnn.rows()[0]->theirs, "—");
    EXPECT_EQ(asAnn.rows()[5]->mine, "—");
    EXPECT_EQ(asAnn.property("theirTotal").toString(), "?");
    EXPECT_EQ(asAnn.verdict(), "Waiting for Bob");
    EXPECT_FALSE(asAnn.property("canRematch").toBool());
}
