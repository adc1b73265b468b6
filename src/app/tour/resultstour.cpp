// The results' stops of the screen tour: the five result panels, the answer report, the invitation to sign
// in, the device's high scores and the top bar after a level-up. The rounds' questions and thumbnails come
// from the configured web service; the scores are a sample game's.
#include "accounts/authmodel.h"
#include "core/datacontroller.h"
#include "core/tour.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "progression/highscoremanager.h"
#include "progression/uiusertopinfo.h"
#include "results/uiresultsflow.h"
#include "services/apiquestioncontroller.h"
#include "ui/uicontroller.h"
#include "video/videopollingcontroller.h"

namespace orb {

namespace {

template <class T> T* find() { return SceneManager::instance().findObjectOfType<T>(); }

// One sample round, fetched once: twelve questions of which ten were played (right, wrong and timed out)
// and two clips failed.
struct SampleRound {
    QList<VideoPolling> videoSlots;
    bool loaded = false;
    bool requested = false;
    RoutineHost routines;
};

SampleRound& sample()
{
    static SampleRound s;
    return s;
}

Routine loadSample(SampleRound& s)
{
    std::optional<QList<QuizQuestion>> questions;
    const auto years = GameTypeManager::CovertMusicYearRangeEnumToYears(EnumGameMusicYears::_1980, EnumGameMusicYears::_Today);
    const RoutineHost::Id fetch = s.routines.start(find<APIQuestionController>()->GetQuestionsFromAPI(
        12, QStringLiteral("rock"), years[0], years[1], QStringLiteral("normal"), ApiTypeEnum::genre, false,
        [&questions](std::optional<QList<QuizQuestion>> list) { questions = std::move(list); }));
    co_await waitUntil([&s, fetch] { return !s.routines.isRunning(fetch); });
    if (!questions || questions->isEmpty())
        co_return;
    const VideoPollingController* pool = find<VideoPollingController>();
    for (int i = 0; i < questions->size(); ++i) {
        VideoPolling v;
        static_cast<QuizQuestion&>(v) = questions->at(i);
        const bool failed = questions->size() > 2 && i >= questions->size() - 2;
        v.IsPlayed = !failed;
        v.IsError = failed;
        v.SelectedAnswer = i % 5 == 3 ? 0 : i % 3 == 2 ? 1 + v.CorrectAnswer % 4 : v.CorrectAnswer;
        const HttpResponse reply = co_await HttpClient::instance().getImage(
            QUrl(pool->VideoThumbnailURL + v.YouTubeVideoID + pool->VideoThumbnailFileNameURL));
        if (reply.isOk() && !reply.image.isNull())
            v.VideoSprite = Sprite{reply.image, QRectF(reply.image.rect()), QPointF(0.5, 0.5)};
        s.videoSlots.append(v);
    }
    s.loaded = true;
}

// The sample game; the result screens keep a reference to it, as they do to the real one.
CurrentGameStat& sampleGame(GameTypeEnum type, GameStatusEnum status, int round, int score, int total)
{
    static CurrentGameStat g;
    g = CurrentGameStat();
    g.GameType = type;
    g.GameStatus = status;
    g.GameGenre = GameGenreEnum::rock;
    g.Round = round;
    g.Score = score;
    g.TotalGameScore = total;
    g.Correct = 7;
    g.Wrong = 3;
    g.QuestionTotalAnswered = 10;
    g.TotalTime = 187.4f;
    return g;
}

UserArtistChallengesClass sampleChallenge(int level)
{
    UserArtistChallengesClass c;
    c.mbid = QStringLiteral("demo-artist");
    c.name = QStringLiteral("The Demo Band");
    c.level = level;
    c.genre_tag_id = int(GameGenreEnum::rock);
    return c;
}

// The main menu is in and the last result's sub-panels have slid out. Game time can run slower than real time
// on a busy machine (a long frame moves it by a third of a second at most), so this is watched, not timed.
bool backAtMainMenu()
{
    UIController* ui = find<UIController>();
    if (!ui->currentActiveUI() || ui->currentActiveUI()->name() != QLatin1String("MainMenuPanel")) {
        ui->ShowMainMenu(); // does nothing while a slide runs, so a slide that was refused is asked for again
        return false;
    }
    const QStringList open = ui->openSubMenuNames();
    for (const char* sub : {"ResultTriviaGamePopUp", "AnswerReportSubPanel", "LoginPanel"})
        if (open.contains(QLatin1String(sub)))
            return false;
    return true;
}

// A result stop: back to the main menu first, then, once the sample round is there, the result. `invite`
// leaves the guest's invitation to sign in on.
void addResultStop(Tour& tour, const QString& name, std::function<void()> open, bool invite = false,
                   std::function<bool()> alsoReady = {})
{
    auto opened = std::make_shared<bool>(false);
    tour.add(
        name,
        [opened, invite] {
            *opened = false;
            find<UIController>()->ShowMainMenu();
            ResultsSettings s;
            s.IsShowLoginIfNewTotalScoreAndNotLoggedIn = s.IsShowLoginIfNextLevelOnChallenges = invite;
            find<UIResultsFlow>()->configure(s);
            SampleRound& round = sample();
            if (!round.requested) {
                round.requested = true;
                round.routines.start(loadSample(round));
            }
        },
        [opened, open, alsoReady] {
            if (!*opened) {
                if (!sample().loaded || !backAtMainMenu())
                    return false;
                open();
                *opened = true;
            }
            return !alsoReady || alsoReady();
        },
        5.0);
}

} // namespace

void addResultsTourStops(Tour& tour)
{
    addResultStop(tour, QStringLiteral("GameOverSurvivalResultMenuPanel"), [] {
        find<UIResultsFlow>()->ShowSurvivalQuizResultMenuAsync(
            sampleGame(GameTypeEnum::Survival, GameStatusEnum::Finished, 3, 214, 612), sample().videoSlots);
    });
    addResultStop(tour, QStringLiteral("QuizSurvivalContinueMenuPanel"), [] {
        find<UIResultsFlow>()->ShowSurvivalQuizResultMenuAsync(
            sampleGame(GameTypeEnum::Survival, GameStatusEnum::Proceeding, 2, 180, 398), sample().videoSlots);
    });
    const auto artist = [](GameStatusEnum status, int level) {
        return [status, level] {
            find<UIResultsFlow>()->ShowArtistQuizResultMenu(
                sampleGame(GameTypeEnum::Artist, status, level, 0, 100 << level), sampleChallenge(level), sample().videoSlots);
        };
    };
    addResultStop(tour, QStringLiteral("QuizArtistGameOverMenuPanel"), artist(GameStatusEnum::Finished, 2));
    addResultStop(tour, QStringLiteral("QuizArtistContinueMenuPanel"), artist(GameStatusEnum::Proceeding, 2));
    addResultStop(tour, QStringLiteral("QuizArtistCompletedPanel"), artist(GameStatusEnum::Proceeding, 5));
    // The report alone, once the score card over it is closed. The card is closed from the stop's own check
    // once the result screen is in: a timed close could land in the next stop when game time runs slow.
    addResultStop(
        tour, QStringLiteral("AnswerReportSubPanel"),
        [] {
            find<UIResultsFlow>()->ShowSurvivalQuizResultMenuAsync(
                sampleGame(GameTypeEnum::Survival, GameStatusEnum::Proceeding, 1, 96, 96), sample().videoSlots);
        },
        false, [] {
            UIController* ui = find<UIController>();
            if (ui->openSubMenuNames().contains(QLatin1String("ResultTriviaGamePopUp"))) {
                // A close already under way is left alone: the card's entry goes once it has slid out.
                if (ui->currentActiveUI() && ui->currentActiveUI()->name() == QLatin1String("QuizSurvivalContinueMenuPanel"))
                    ui->OnClick_CloseSurvivalCompleteTryAgainPoPupups();
                return false;
            }
            return ui->GetCurrentActiveSubName() == QLatin1String("AnswerReportSubPanel");
        });
    // A guest's total that would enter its genre's leaderboard (one nobody has played on the local backend).
    addResultStop(
        tour, QStringLiteral("LoginPanel"),
        [] {
            CurrentGameStat& game = sampleGame(GameTypeEnum::Survival, GameStatusEnum::Proceeding, 4, 310, 1240);
            game.GameGenre = GameGenreEnum::latin;
            find<UIResultsFlow>()->ShowSurvivalQuizResultMenuAsync(game, sample().videoSlots);
        },
        true, [] { return find<UIController>()->GetCurrentActiveSubName() == QLatin1String("LoginPanel"); });

    tour.add(QStringLiteral("HighScorePanel"), [] {
        HighScoreManager* scores = find<HighScoreManager>();
        const GameGenreEnum genres[] = {GameGenreEnum::rock, GameGenreEnum::hip_hop, GameGenreEnum::pop,
                                        GameGenreEnum::electronic, GameGenreEnum::latin};
        const int points[] = {1240, 975, 610, 388, 152};
        for (int i = 0; i < 5; ++i)
            scores->SaveNewScoreIntoDataController(5 - i, points[i], genres[i]);
        find<UIResultsFlow>()->OnClick_HighScores();
    });
    // Level 2 with 10 points to go: one right answer levels up, and a better experience rank is announced.
    // The picture waits for the level-up: on a busy machine a second of game time can take longer than the
    // settle, and the level-up's rank notice must not land in the next stop.
    auto levelledUp = std::make_shared<bool>(false);
    tour.add(
        QStringLiteral("UIUserTopInfoAndProgBars"),
        [levelledUp] {
            *levelledUp = false;
            find<UIController>()->ShowMainMenu();
            DataController* data = DataController::Instance();
            data->setUserLevel(2);
            data->setUserLevelKP(1190);
            data->setUserTotalKP(2990);
            UIUserTopInfoAndProgBars* top = find<UIUserTopInfoAndProgBars>();
            top->InitTopProfileButton();
            top->UpdateTextUserXPRank(120);
            find<UIController>()->calls().after(1.0, [top, levelledUp] {
                DataController::Instance()->AddScoreToTotalKP(25);
                top->ShowTextTotalXPScore(true);
                top->UpdateTopProfileKPButton(25);
                top->UpdateTextUserXPRank(57);
                *levelledUp = true;
            });
        },
        [levelledUp] { return *levelledUp; }, 1.5);
}

} // namespace orb
