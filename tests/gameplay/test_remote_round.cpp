// A round whose questions and judgements come from a source other than the game (a duel's), on the real scene
// with the scripted clips: no lives and no power-ups, each answer's feedback only once the source's judgement
// has come, the score the source keeps (never one of the game's own), a clock that runs out sent as answer 0,
// and the end of the round told to the source. The source here hands out the bank's clips and holds each
// judgement until the test gives it, as a slow service would.
#include <gtest/gtest.h>

#include "gameflow.h"
#include "engine/time/gameloop.h"
#include "gameplay/gamecontroller.h"
#include "gameplay/gameplayscreen.h"
#include "gameplay/roundsource.h"
#include "ui/uicontroller.h"

using namespace orb;
using namespace orb::testing;

namespace {

class HeldSource : public RoundSource {
public:
    Task<std::optional<RoundQuestion>> nextQuestion() override
    {
        TaskSource<std::optional<RoundQuestion>> source;
        QuizQuestion q;
        q.Title = QStringLiteral("Which tune is this?");
        q.YouTubeVideoID = rockClip(handedOut);
        q.Answers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        ++handedOut;
        source.complete(RoundQuestion{q, handedOut, 3, 15});
        return source.task();
    }
    Task<std::optional<RoundJudgement>> judge(int answer) override
    {
        given << answer;
        pending = TaskSource<std::optional<RoundJudgement>>();
        return pending.task();
    }
    void roundOver(bool completed) override { over << completed; }
    QString failure() const override { return QStringLiteral("the source failed"); }

    int handedOut = 0;
    QList<int> given;
    QList<bool> over;
    TaskSource<std::optional<RoundJudgement>> pending;
};

} // namespace

TEST(RemoteRound, ShowsTheSourcesJudgementsAndScoreWithoutLivesOrPowerUps)
{
    if (!GameFlow::service().ok())
        GTEST_SKIP() << "the web service did not start";
    GameFlow flow;
    HeldSource source;
    ASSERT_TRUE(flow.ui()->SlideMenus(QStringLiteral("GamePlayPanel")));
    flow.game()->PlayRemoteRound(&source);
    ASSERT_TRUE(flow.waitQuestion());
    EXPECT_FALSE(flow.screen()->rulesNote().isEmpty());
    EXPECT_EQ(flow.game()->currentGameStat().LifesLeft, 0);
    EXPECT_FALSE(flow.screen()->powerUpsClickable());
    for (int p = 0; p < 4; ++p)
        flow.game()->OnClick_PowerUpHandler(p);
    EXPECT_EQ(flow.game()->currentGameStat().PowerUpsAddon, PowerUpsAddon());

    // An answer waits for its judgement: nothing is judged on the game's side meanwhile.
    flow.game()->OnClick_PlayerClickedAnswer(2);
    flow.advance(0.5);
    EXPECT_EQ(source.given, QList<int>{2});
    EXPECT_TRUE(flow.answers.isEmpty());
    flow.game()->OnClick_PlayerClickedAnswer(3); // a second tap is no second answer
    source.pending.complete(RoundJudgement{true, 2, 7, 7, false});
    flow.advance(0.2);
    ASSERT_EQ(flow.answers.size(), 1);
    EXPECT_TRUE(flow.answers[0].correct);
    EXPECT_EQ(flow.answers[0].score, 7);
    EXPECT_EQ(flow.game()->currentGameStat().Score, 7);
    EXPECT_EQ(source.given, QList<int>{2});

    // The clock runs out: the source is told 0, and the score stays the source's.
    ASSERT_TRUE(flow.waitQuestion());
    ASSERT_TRUE(flow.stepUntil([&] { return source.given.size() == 2; }, 60 * 17));
    EXPECT_EQ(source.given[1], 0);
    source.pending.complete(RoundJudgement{false, 0, 0, 7, false});
    flow.advance(0.2);
    ASSERT_EQ(flow.answers.size(), 2);

    // The last judgement ends the round, and the source is told.
    ASSERT_TRUE(flow.waitQuestion());
    flow.game()->OnClick_PlayerClickedAnswer(1);
    flow.advance(0.2);
    source.pending.complete(RoundJudgement{false, 3, 0, 7, true});
    ASSERT_TRUE(flow.waitRoundEnd());
    flow.advance(0.5);
    EXPECT_EQ(source.over, QList<bool>{true});
    EXPECT_EQ(source.handedOut, 3);
    EXPECT_EQ(flow.game()->currentGameStat().Score, 7);
}

TEST(RemoteRound, AJudgementThatNeverComesBackStopsTheRoundAndSaysSo)
{
    if (!GameFlow::service().ok())
        GTEST_SKIP() << "the web service did not start";
    GameFlow flow;
    HeldSource source;
    ASSERT_TRUE(flow.ui()->SlideMenus(QStringLiteral("GamePlayPanel")));
    flow.game()->PlayRemoteRound(&source);
    ASSERT_TRUE(flow.waitQuestion());
    flow.game()->OnClick_PlayerClickedAnswer(4);
    flow.advance(0.2);
    source.pending.complete(std::nullopt);
    flow.advance(0.5);
    EXPECT_EQ(source.over, QList<bool>{false});
    ASSERT_FALSE(flow.aborted.isEmpty());
    EXPECT_TRUE(flow.aborted.last().contains(QStringLiteral("the source failed")));
    EXPECT_TRUE(flow.answers.isEmpty());
}
