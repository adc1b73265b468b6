// Two signed-in autoplayers play one duel on the real web service and the real hosted-backend stand-in: the
// first makes a duel for anyone with its code and plays its ten, the second takes the seat by the code and plays
// his; both then print the same result, and the scores are those the service judged answer by answer and holds.
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>

#include "../accounts/cloudserver.h"
#include "../common/gameenvironment.h"
#include "duelweb.h"

namespace {

using duelstest::DuelWeb;
using duelstest::kCredentials;
using duelstest::request;

QString field(const QString& line, const QString& key)
{
    return QRegularExpression("(?:^|\\s)" + QRegularExpression::escape(key) + "=(\\S+)").match(line).captured(1);
}

QString lineStarting(const QStringList& lines, const QString& start)
{
    for (const QString& l : lines)
        if (l.startsWith(start))
            return l;
    return {};
}

int pointsOf(const QStringList& lines)
{
    int sum = 0;
    for (const QString& l : lines)
        if (l.startsWith("Q n="))
            sum += field(l, "points").toInt();
    return sum;
}

class DuelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
        web = std::make_unique<DuelWeb>(cloud.url());
        ASSERT_FALSE(web->url.isEmpty()) << "the web service did not start";
        // A short clock keeps the duel short; the service's own limit is what scores.
        const QJsonObject overlay{{"VideoPollingController", QJsonObject{{"Resolver", "service"}, {"VideoThumbnailURL", web->url + "/vi/"}}}};
        QFile file(dir.filePath("overlay.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(overlay).toJson());
    }

    // One autoplayed side; the printed lines.
    QStringList play(const QString& player, const QStringList& args, int expectedExit = 0)
    {
        QProcess game;
        game.setProcessEnvironment(orbtest::gameEnvironment(web->url, kCredentials, cloud.url(), dir.filePath("data-" + player)));
        game.setStandardErrorFile(dir.filePath("game-" + player + ".log"), QIODevice::Append);
        game.start(ORBITUNE_GAME_BIN, QStringList{"--autoplay", "--seed", "5", "--settings", dir.filePath("overlay.json"),
                                                  "--sign-in", "email:" + player + "@example.com:s3cret-pass"} + args);
        EXPECT_TRUE(game.waitForStarted(10000));
        if (!game.waitForFinished(240000))
            game.kill();
        const QStringList lines = QString::fromUtf8(game.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QFile log(dir.filePath("game-" + player + ".log"));
        log.open(QIODevice::ReadOnly);
        EXPECT_EQ(game.exitCode(), expectedExit) << lines.join("\n").toStdString() << "\n" << log.readAll().right(3000).toStdString();
        return lines;
    }

    // The duel as the service holds it, read with the player's own ID token.
    QJsonObject duelAsSeenBy(const QString& player, const QString& id)
    {
        return request("GET", QUrl(web->url + "/api/duels/" + id), {},
                       duelstest::idToken(cloud.url(), player + "@example.com", "s3cret-pass"));
    }

    accountstest::CloudServer cloud;
    std::unique_ptr<DuelWeb> web;
    QTemporaryDir dir;
};

TEST_F(DuelEndToEnd, TwoPlayersJoinedByCodeSeeTheSameResultTheServiceJudged)
{
    const QStringList ann = play("ann", {"--duel", "new", "--code"});
    const QString made = lineStarting(ann, "duel id=");
    const QString id = field(made, "id"), code = field(made, "code");
    ASSERT_EQ(id.size(), 22) << ann.join("\n").toStdString();
    ASSERT_EQ(code.size(), 6);
    EXPECT_EQ(ann.filter(QRegularExpression("^Q n=")).size(), 10);
    const QString annFirst = lineStarting(ann, "duel result ");
    EXPECT_EQ(field(annFirst, "winner"), "pending");
    EXPECT_EQ(field(annFirst, "me").toInt(), pointsOf(ann));

    const QStringList bob = play("bob", {"--duel", "join", code});
    EXPECT_EQ(bob.filter(QRegularExpression("^Q n=")).size(), 10);
    const QString bobResult = lineStarting(bob, "duel result ");
    EXPECT_EQ(field(bobResult, "id"), id);
    EXPECT_EQ(field(bobResult, "me").toInt(), pointsOf(bob));
    EXPECT_NE(field(bobResult, "winner"), "pending");

    // Ann looks again: the same duel, the same totals from her side, the same winner.
    const QStringList annAgain = play("ann", {"--duel", "join", id});
    const QString annResult = lineStarting(annAgain, "duel result ");
    EXPECT_EQ(field(annResult, "me"), field(bobResult, "them")) << annResult.toStdString() << " / " << bobResult.toStdString();
    EXPECT_EQ(field(annResult, "them"), field(bobResult, "me"));
    EXPECT_EQ(field(annResult, "winner"), field(bobResult, "winner"));
    EXPECT_TRUE(annAgain.filter(QRegularExpression("^Q n=")).isEmpty()) << "a finished duel plays no question again";

    std::printf("%s\n%s\n%s\n", annFirst.toUtf8().constData(), bobResult.toUtf8().constData(), annResult.toUtf8().constData());

    // What the service holds is what the players were told, answer by answer.
    const QJsonObject held = duelAsSeenBy("bob", id);
    ASSERT_EQ(held.value("state").toString(), "finished") << QJsonDocument(held).toJson().toStdString();
    EXPECT_EQ(held.value("challenger").toObject().value("score").toInt(), field(annResult, "me").toInt());
    EXPECT_EQ(held.value("opponent").toObject().value("score").toInt(), field(bobResult, "me").toInt());
    int judged = 0;
    for (const QJsonValue& r : held.value("rounds").toArray())
        judged += r.toObject().value("opponent").toObject().value("points").toInt();
    EXPECT_EQ(judged, pointsOf(bob));
    const QString winner = held.value("winner").toString();
    EXPECT_EQ(field(bobResult, "winner"), winner);
}

// A duel for a named player: he finds it by its id (as his duels panel lists it) and plays it; the result
// names both.
TEST_F(DuelEndToEnd, ANamedOpponentPlaysTheDuelMadeForHim)
{
    const QJsonObject dan = request("POST", QUrl(cloud.url() + "/v1/accounts:signUp"),
                                    QJsonDocument(QJsonObject{{"email", "dan@example.com"}, {"password", "s3cret-pass"},
                                                              {"returnSecureToken", true}}).toJson());
    const QString danUid = dan.value("localId").toString();
    ASSERT_FALSE(danUid.isEmpty()) << QJsonDocument(dan).toJson().toStdString();
    const QStringList eve = play("eve", {"--duel", "new", "--opponent", danUid});
    const QString id = field(lineStarting(eve, "duel id="), "id");
    ASSERT_EQ(id.size(), 22) << eve.join("\n").toStdString();

    const QStringList danLines = play("dan", {"--duel", "join", id});
    EXPECT_EQ(danLines.filter(QRegularExpression("^Q n=")).size(), 10);
    const QString result = lineStarting(danLines, "duel result ");
    EXPECT_EQ(field(result, "id"), id);
    EXPECT_NE(field(result, "winner"), "pending") << danLines.join("\n").toStdString();
    const QJsonObject held = duelAsSeenBy("dan", id);
    EXPECT_EQ(held.value("opponent").toObject().value("uid").toString(), danUid);
    // He never gave a name: he takes his seat under the game's word for a player.
    EXPECT_EQ(held.value("opponent").toObject().value("name").toString(), "Player");
    EXPECT_EQ(held.value("opponent").toObject().value("score").toInt(), field(result, "me").toInt());
}

TEST_F(DuelEndToEnd, AWrongCodeIsRefusedAndPlaysNothing)
{
    const QStringList lines = play("carl", {"--duel", "join", "ZZZZZZ"}, 1);
    EXPECT_TRUE(lines.filter(QRegularExpression("^Q n=")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, "autoplay failed:").isEmpty()) << lines.join("\n").toStdString();
}

} // namespace
