// The duels' stops of the screen tour: the panel with a row in each state, the code dialog, a duel's question
// on the gameplay screen and a finished duel's result, filled with sample duels (the tour player is one of the
// two players; the question is a survival question of the configured web service, played as a duel's).
#include <QJsonArray>
#include <QJsonObject>

#include "accounts/authmodel.h"
#include "core/tour.h"
#include "duels/duelsscreen.h"
#include "engine/scene/scene.h"
#include "gameplay/gamecontroller.h"
#include "gameplay/roundsource.h"
#include "services/apiquestioncontroller.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

UIController* ui() { return SceneManager::instance().findObjectOfType<UIController>(); }
DuelsScreen* duels() { return SceneManager::instance().findObjectOfType<DuelsScreen>(); }

QString me()
{
    const AuthModel* auth = AuthModel::Instance();
    return auth && auth->IsLoggedIn() ? auth->UserLoginDetails.userId : QStringLiteral("tour-player");
}

// A sample duel: the tour player against `other`, in `state`, with `mine` and `theirs` answered.
Duel sample(int index, const QString& state, const QString& other, int mine, int theirs, const QString& winner)
{
    QJsonArray rounds;
    for (int n = 1; n <= 10; ++n)
        rounds.append(QJsonObject{
            {"n", n},
            {"challenger", QJsonObject{{"answer", 1 + n % 4}, {"correct", n % 3 != 0}, {"ms", 2500 + 700 * n}, {"points", n % 3 != 0 ? 2 : 0}}},
            {"opponent", QJsonObject{{"answer", 1 + n % 4}, {"correct", n % 4 != 0}, {"ms", 4100 + 500 * n}, {"points", n % 4 != 0 ? 1 : 0}}}});
    const QJsonObject o{
        {"id", QStringLiteral("TourDuel%1_abcdefghijkl").arg(index, 1)},
        {"code", "QWERTY"}, {"genre", "rock"}, {"firstYear", 1980}, {"lastYear", 2020}, {"state", state},
        {"challenger", QJsonObject{{"uid", me()}, {"name", "Ann"}, {"answered", mine}, {"score", 14}}},
        {"opponent", QJsonObject{{"uid", other.isEmpty() ? QJsonValue() : QJsonValue("other-" + other)},
                                 {"name", other.isEmpty() ? QJsonValue() : QJsonValue(other)}, {"answered", theirs}, {"score", 9}}},
        {"winner", winner == "me" ? QJsonValue(me()) : winner.isEmpty() ? QJsonValue() : QJsonValue(winner)},
        {"rounds", state == "finished" ? rounds : QJsonArray()}};
    return Duel::fromJson(o).value_or(Duel());
}

// A duel's round for the picture: one question of the question service, handed out as a duel's (without its
// answer); the round ends at its first answer.
class SampleDuelRound : public RoundSource {
public:
    Task<std::optional<RoundQuestion>> nextQuestion() override
    {
        TaskSource<std::optional<RoundQuestion>> source;
        APIQuestionController* api = SceneManager::instance().findObjectOfType<APIQuestionController>();
        api->routines().start(api->GetQuestionsFromAPI(
            1, QStringLiteral("rock"), 1960, 2030, QStringLiteral("beginner"), ApiTypeEnum::genre, false,
            [source](std::optional<QList<QuizQuestion>> list) mutable {
                if (!list || list->isEmpty())
                    return source.complete(std::nullopt);
                QuizQuestion q = list->first();
                q.CorrectAnswer = 0;
                q.CorrectAnswerTitle.clear();
                source.complete(RoundQuestion{q, 1, 10, 15});
            }));
        return source.task();
    }
    Task<std::optional<RoundJudgement>> judge(int) override
    {
        TaskSource<std::optional<RoundJudgement>> source;
        source.complete(RoundJudgement{false, 0, 0, 0, true});
        return source.task();
    }
    void roundOver(bool) override {}
    QString failure() const override { return {}; }
};

} // namespace

void addDuelsTourStops(Tour& tour)
{
    tour.add(QStringLiteral("DuelsPanel"), [] {
        ui()->OnClick_DuelsPanel();
        duels()->showSample({sample(1, "waiting", "Bob", 3, 0, {}), sample(2, "open", "Carmen", 10, 3, {}),
                             sample(3, "open", {}, 10, 0, {}), sample(4, "finished", "Dana", 10, 10, "me"),
                             sample(5, "finished", "Emil", 10, 10, "other-Emil"), sample(6, "finished", "Farah", 10, 10, "draw"),
                             sample(7, "expired", "Gus", 10, 2, {})},
                            me());
    });
    tour.add(QStringLiteral("DuelCodePanel"), [] { duels()->OnClick_EnterCode(); });
    tour.add(
        QStringLiteral("DuelQuestion"),
        [] {
            static SampleDuelRound round;
            ui()->OnClick_CloseAllActiveSubMenus();
            ui()->SlideMenus(ui()->panel(QStringLiteral("GamePlayPanel")));
            SceneManager::instance().findObjectOfType<GameController>()->PlayRemoteRound(&round);
        },
        [] { return SceneManager::instance().findObjectOfType<GameController>()->isTimerActive(); }, 1.0);
    tour.add(QStringLiteral("DuelResultPanel"), [] {
        ui()->OnClick_CloseAllActiveSubMenus();
        SceneManager::instance().findObjectOfType<GameController>()->ClearGameIfInterruptedWhilePlaying();
        duels()->result()->fill(sample(4, "finished", "Dana", 10, 10, "me"), me());
        ui()->SlideMenus(ui()->panel(QStringLiteral("DuelResultPanel")));
    });
}

} // namespace orb
