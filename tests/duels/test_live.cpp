// The game's duel client on the real web service, and the stream an open duels panel holds: the signed-in
// player makes a duel and plays his ten through the client; while the other player answers (by hand, with his
// own token) the stream tells each judged answer, and the panel's row follows his progress.
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../accounts/cloudserver.h"
#include "duels/duelclient.h"
#include "duels/duelsscreen.h"
#include "duelweb.h"
#include "engine/base/settings.h"
#include "engine/cloud/cloudauth.h"

using namespace orb;
using accountstest::stepUntil;
using duelstest::request;

namespace {

template <class T>
T await(Task<T> task)
{
    EXPECT_TRUE(stepUntil([&] { return task.isReady(); }, 15000));
    return task.result();
}

TEST(DuelLive, TheOtherPlayersJudgedAnswersReachTheOpenPanelsStream)
{
    accountstest::CloudServer cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
    duelstest::DuelWeb web(cloud.url());
    ASSERT_FALSE(web.url.isEmpty());
    QTemporaryDir data;
    Settings::instance().loadFromJson(QJsonObject{
        {"Services", QJsonObject{{"CloudUrl", cloud.url()}, {"WebUrl", web.url}, {"DataDir", data.path()}}}});
    AuthClient::instance().configure(QUrl(cloud.url()), QString(), data.filePath("cloud-session.json"));
    accountstest::stepFrames(3);

    // A guest's requests never leave the game.
    EXPECT_EQ(await(DuelClient::list()).status, 401);

    const AuthResult ann = await(AuthClient::instance().createUserWithEmailAndPassword("ann@example.com", "s3cret-pass"));
    ASSERT_TRUE(ann.ok());
    const DuelReply made = await(DuelClient::create("rock", 1900, 2030, "Ann"));
    ASSERT_EQ(made.status, 201) << QJsonDocument(made.body).toJson().toStdString();
    const std::optional<Duel> duel = Duel::fromJson(made.body);
    ASSERT_TRUE(duel);
    int score = 0;
    for (int n = 1; n <= 10; ++n) {
        const DuelReply q = await(DuelClient::question(duel->id, n));
        ASSERT_TRUE(q.ok()) << n;
        EXPECT_FALSE(q.body.contains("CorrectAnswer")) << "a handed-out question does not tell its answer";
        const DuelReply a = await(DuelClient::answer(duel->id, n, 1 + n % 4));
        ASSERT_TRUE(a.ok()) << n;
        score = a.body.value("score").toInt();
    }
    // Ids and codes are checked before they reach an address.
    EXPECT_EQ(await(DuelClient::get("../record")).status, 400);
    EXPECT_EQ(await(DuelClient::join("ab/cde", "Ann")).status, 400);

    const std::optional<Duel> open = Duel::fromJson(await(DuelClient::get(duel->id)).body);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->state, "open");
    EXPECT_EQ(open->challenger.score.value_or(-1), score);

    DuelRow row;
    row.set(*open, ann.user.uid);
    DuelStream stream(duel->id);
    QStringList seen;
    QObject::connect(&stream, &DuelStream::progress, &row, [&](const QString& who, int answered, int of) {
        seen << QStringLiteral("%1 %2/%3").arg(who).arg(answered).arg(of);
        row.setProgress(answered, of);
    });
    bool gotDuel = false;
    // As the panel does: a change of the duel (Bob taking the seat) remakes the row.
    QObject::connect(&stream, &DuelStream::duelChanged, &row, [&](const Duel& d) {
        gotDuel = true;
        row.set(d, ann.user.uid);
    });
    ASSERT_TRUE(stepUntil([&] { return gotDuel; }, 10000)) << "the stream starts with the duel as it is";

    // Bob takes the seat by the code and answers three.
    const QByteArray bob = duelstest::idToken(cloud.url(), "bob@example.com", "s3cret-pass");
    const QJsonObject joined = request("POST", QUrl(web.url + "/api/duels/join"),
                                       QJsonDocument(QJsonObject{{"code", duel->code}, {"name", "Bob"}}).toJson(), bob);
    const QString bobUid = joined.value("opponent").toObject().value("uid").toString();
    ASSERT_FALSE(bobUid.isEmpty()) << QJsonDocument(joined).toJson().toStdString();
    for (int n = 1; n <= 3; ++n) {
        request("POST", QUrl(web.url + QStringLiteral("/api/duels/%1/questions/%2").arg(duel->id).arg(n)), "{}", bob);
        request("POST", QUrl(web.url + QStringLiteral("/api/duels/%1/answers/%2").arg(duel->id).arg(n)), R"({"answer":2})", bob);
    }
    ASSERT_TRUE(stepUntil([&] { return seen.contains(bobUid + " 3/10"); }, 10000)) << seen.join(", ").toStdString();
    EXPECT_TRUE(seen.contains(bobUid + " 1/10"));
    EXPECT_EQ(row.status.toStdString(), "Waiting for Bob 3/10");

    // The record a profile card shows: nothing decided yet.
    const DuelReply record = await(DuelClient::record(bobUid));
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record.body.value("won").toInt(-1) + record.body.value("lost").toInt(-1) + record.body.value("drawn").toInt(-1), 0);
    EXPECT_EQ(await(DuelClient::record("../../x")).status, 400);
    AuthClient::instance().release();
}

} // namespace
