// Replies that arrive after their moment: the stand-in's answers are held back in a proxy while the player
// signs out or a second submission starts, so the race happens on every run. Also the board submission
// whose server dies on the way, and a failed social sign-in that must leave the guest as he was.
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/net/http.h"
#include "signinfixture.h"

using namespace orb;

namespace accountstest {

class Races : public SignInTest {
protected:
    QStringList serverArgs() const override { return {QStringLiteral("--max-leaders"), QStringLiteral("3")}; }
    bool throughProxy() const override { return true; }

    // Lets the held answers go and waits until nothing is on its way any more.
    void release()
    {
        proxy->holdReplies(false);
        proxy->holdWrites(false);
        EXPECT_TRUE(stepUntil([] { return HttpClient::inFlight() == 0; }, 20000));
        stepFrames(10);
    }

    Task<void> submit(int score, std::optional<BoardSubmission>& outcome)
    {
        return db->AddLeaderBoardNewScoreAsync(score, 4, 7, GameGenreEnum::rock, [&outcome](BoardSubmission o) {
            EXPECT_FALSE(outcome.has_value()) << "one answer per submission";
            outcome = o;
        });
    }

    static QByteArray board(const QString& name, int score)
    {
        return QJsonDocument(QJsonObject{{"name", name}, {"score", score}, {"round", 1}, {"level", 1},
                                         {"country", "Chile"}, {"photourl", ""}})
            .toJson(QJsonDocument::Compact);
    }
};

TEST_F(Races, ASignOutWhileTheRankIsOnItsWayLeavesTheGuestsTopBarWithoutIt)
{
    ASSERT_FALSE(signUpWithForm(QStringLiteral("rank@example.com"), QStringLiteral("Ranker")).isEmpty());
    proxy->holdReplies(true);
    top->SaveUserDataAndUpdateTopXPRank();
    ASSERT_TRUE(stepUntil([&] { return proxy->heldReplies() > 0; }));
    login->Logout();
    ASSERT_FALSE(auth->IsLoggedIn());
    EXPECT_TRUE(top->userXPRanking().isEmpty());
    release();
    EXPECT_TRUE(top->userXPRanking().isEmpty()) << "the previous player's rank reached the guest's top bar";
}

TEST_F(Races, TwoSubmissionsOfOnePlayerNeverLeaveTheLowerScore)
{
    const QString uid = signUp(QStringLiteral("twice@example.com"));
    setDetails(QStringLiteral("Twice"), QStringLiteral("Chile"), QString());
    // The first answers wait, so the two submissions overlap.
    proxy->holdReplies(true);
    std::optional<BoardSubmission> high, low;
    submit(600, high);
    submit(300, low);
    stepFrames(10);
    release();
    ASSERT_TRUE(stepUntil([&] { return high && low; }));
    EXPECT_EQ(*high, BoardSubmission::Entered);
    EXPECT_EQ(*low, BoardSubmission::NotEntered);
    EXPECT_EQ(adminGet(*server, QStringLiteral("Leaders/rock/%1/score").arg(uid)).toInt(), 600);
}

TEST_F(Races, KillingTheServerDuringASubmissionLeavesAFullBoardAsItWasAndARetryGoesIn)
{
    const QString uid = signUp(QStringLiteral("full@example.com"));
    setDetails(QStringLiteral("Full"), QStringLiteral("Chile"), QString());
    for (const auto& [key, score] : {std::pair{"o20", 20}, {"o30", 30}, {"o40", 40}})
        ASSERT_TRUE(adminPut(*server, QStringLiteral("Leaders/rock/") + key, board(key, score)));
    const QJsonValue before = adminGet(*server, QStringLiteral("Leaders/rock"));

    // The server dies just as the submission writes.
    proxy->holdWrites(true);
    std::optional<BoardSubmission> outcome;
    submit(35, outcome);
    ASSERT_TRUE(stepUntil([&] { return proxy->heldWrites() == 1; }));
    server->stop();
    release();
    ASSERT_TRUE(stepUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, BoardSubmission::Failed) << "a write that never landed was reported as a success";

    ASSERT_TRUE(server->restart());
    EXPECT_EQ(adminGet(*server, QStringLiteral("Leaders/rock")), before) << "the failed submission changed the board";

    outcome.reset();
    submit(35, outcome);
    ASSERT_TRUE(stepUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, BoardSubmission::Entered);
    const QJsonObject after = adminGet(*server, QStringLiteral("Leaders/rock")).toObject();
    EXPECT_FALSE(after.contains(QStringLiteral("o20")));
    EXPECT_TRUE(after.contains(QStringLiteral("o30")) && after.contains(QStringLiteral("o40")));
    EXPECT_EQ(after.value(uid).toObject().value(QStringLiteral("score")).toInt(), 35);
    EXPECT_EQ(after.size(), 3);
}

} // namespace accountstest
