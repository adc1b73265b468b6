#include "app/autoplay.h"

#include <QPointer>

#include "accounts/authmodel.h"
#include "app/autoplaysignin.h"

#include <QDir>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "core/datacontroller.h"
#include "engine/base/ids.h"
#include "engine/scene/scene.h"
#include "app/chaos.h"
#include "gameplay/gamecontroller.h"
#include "core/gamemodel.h"
#include "engine/base/files.h"
#include "engine/time/gameloop.h"
#include "engine/device/images.h"
#include "engine/base/json.h"
#include "gameplay/gameplayscreen.h"
#include "core/experience.h"
#include "results/uiresultsflow.h"
#include "ui/uicontroller.h"
#include "video/videopollingcontroller.h"

namespace orb {

namespace {
// No answer, round end or new question for this long (real seconds) means the game is stuck.
constexpr double kStuckAfter = 90.0;
} // namespace

Autoplay::Autoplay(const AutoplayOptions& options, UIController* ui, GameController* game, VideoPollingController* pool,
                   std::function<QImage()> grab, QObject* parent)
    : QObject(parent), options_(options), ui_(ui), game_(game), pool_(pool), grab_(std::move(grab)), rng_(options.seed),
      out_(stdout), results_(SceneManager::instance().findObjectOfType<UIResultsFlow>())
{
    connect(game_, &GameController::questionShown, this, &Autoplay::onQuestionShown);
    connect(game_, &GameController::questionAnswered, this, &Autoplay::onAnswered);
    connect(game_, &GameController::roundEnded, this, &Autoplay::onRoundEnded);
    connect(game_, &GameController::gameAborted, this, [this](const QString& reason) {
        fail(QStringLiteral("the game stopped: ") + QString(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    });
    if (options_.chaos) {
        chaos_ = std::make_unique<Chaos>(options_.seed, ui_, game_, pool_, [this](const QString& text) { line(text); });
        connect(chaos_.get(), &Chaos::broken, this, [this](const QString& what) {
            if (done_)
                return;
            done_ = true;
            calls_.cancelAll();
            line(QStringLiteral("invariant broken: ") + what);
            emit finished(3);
        });
        // Where the back key leaves the game (a screen that does not ignore it), the game is over.
        connect(chaos_.get(), &Chaos::gameLeft, this, [this] {
            if (!done_)
                finish();
        });
    }
}

Autoplay::~Autoplay() = default;

void Autoplay::line(const QString& text)
{
    out_ << text << '\n';
    out_.flush();
}

void Autoplay::begin()
{
    if (options_.signIn.isEmpty()) {
        play();
        return;
    }
    signInForAutoplay(options_.signIn).then(this, [this](int code) {
        if (code != 0) {
            fail(QStringLiteral("the sign-in failed (code %1)").arg(code));
            return;
        }
        // A new account's profile screen may be sliding in: back to the main menu, as a player would go.
        calls_.after(1.0, [this] {
            ui_->OnClick_CloseAllActiveSubMenus();
            ui_->ShowMainMenu();
            calls_.after(1.5, [this] { play(); }, Clock::Real);
        }, Clock::Real);
    });
}

void Autoplay::play()
{
    if (options_.artist) {
        lastProgress_ = GameLoop::instance().realTime();
        calls_.every(1.0, [this] { watchdog(); }, Clock::Real);
        return pickChallenge();
    }
    // Pick a genre and a span of years on the genre menu, as a player would.
    const QList<ScreenItem*> toggles = ui_->genreToggles();
    ScreenItem* genre = toggles.at(int(rng_.bounded(quint32(toggles.size()))));
    ui_->OnClick_Genre(genre->index(), true);
    const int first = int(rng_.bounded(5u));
    const int last = first + 1 + int(rng_.bounded(quint32(5 - first)));
    ui_->moveYearSlider(first, last);

    const auto years = GameTypeManager::CovertMusicYearRangeEnumToYears(ui_->selectedMusicYearStart, ui_->selectedMusicYearEnd);
    const GameTypeListClass& survival = GameTypeManager::Instance()->GameTypeList[0];
    line(QStringLiteral("autoplay genre=%1 years=%2-%3 pct=%4 seed=%5")
             .arg(enumName(ui_->selectedGameGenre))
             .arg(years[0])
             .arg(years[1])
             .arg(survival.ScorePercentage)
             .arg(options_.seed) +
         autoplayPlayerTag());
    lastProgress_ = GameLoop::instance().realTime();
    calls_.every(1.0, [this] { watchdog(); }, Clock::Real);
    startGame();
}

void Autoplay::pickChallenge()
{
    ChallengesManager* challenges = ChallengesManager::Instance();
    if (!challenges)
        return fail(QStringLiteral("no challenge catalogue"));
    if (!options_.artistId.isEmpty() && !checkId(IdKind::ArtistId, options_.artistId))
        return fail(QStringLiteral("not an artist id: ") + options_.artistId);
    ui_->OnClick_ChallengesPanel(0);
    calls_.after(0.2, [this, challenges] {
        if (challenges->isFilling())
            return pickChallenge(); // still loading: look again (the slide is refused meanwhile)
        const int level = DataController::Instance() ? DataController::Instance()->UserLevel() : 1;
        std::optional<UserArtistChallengesClass> chosen;
        // A completed challenge is played again only when it is asked for by its id.
        for (const auto& [list, type] : {std::pair{&challenges->UserProgressChallengeList, EnumChallengeType::Progress},
                                         std::pair{&challenges->UserNewChallengesFromList, EnumChallengeType::New},
                                         std::pair{&challenges->UserCompletedChallengeList, EnumChallengeType::Completed}}) {
            if (type == EnumChallengeType::Completed && options_.artistId.isEmpty())
                continue;
            for (UserArtistChallengesClass r : *list) {
                const bool wanted = options_.artistId.isEmpty() ? r.artist_rank <= level : r.mbid == options_.artistId;
                if (chosen || !wanted)
                    continue;
                r.enumChallengeType = type;
                if (type == EnumChallengeType::New)
                    r.level = 1;
                if (const auto bonus = challenges->challengeBonusDict.constFind(r.mbid); bonus != challenges->challengeBonusDict.constEnd())
                    r.enumChallengeBonus = *bonus;
                chosen = r;
            }
        }
        if (!chosen)
            return fail(options_.artistId.isEmpty() ? QStringLiteral("no challenge open to this player")
                                                    : QStringLiteral("artist %1 is not offered to this player").arg(options_.artistId));
        if (chosen->artist_rank > level)
            return fail(QStringLiteral("artist %1 is locked until level %2").arg(chosen->mbid).arg(chosen->artist_rank));
        artistId_ = chosen->mbid;
        firstRound_ = chosen->level == 6 ? 5 : chosen->level; // a completed challenge replays its fifth level
        line(QStringLiteral("autoplay mode=artist artist=%1 level=%2 name=\"%3\" player_level=%4 seed=%5")
                 .arg(chosen->mbid)
                 .arg(chosen->level)
                 .arg(chosen->name)
                 .arg(level)
                 .arg(options_.seed));
        challenges->OnClick_Challenge(*chosen); // the row press: the pre-game panel
        calls_.after(1.0, [this] { startGame(); }, Clock::Real);
    }, Clock::Real);
}

void Autoplay::checkStoredProgress(int level)
{
    AuthModel* auth = AuthModel::Instance();
    DataBaseModel* db = DataBaseModel::Instance();
    if (!auth || !auth->IsLoggedIn() || !db) {
        line(QStringLiteral("stored progress: none (a guest)"));
        return;
    }
    db->RetriveChallengesFromUserAsync(auth->UserLoginDetails.userId).then(this, [this, level](const QList<UserArtistChallengesClass>& stored) {
        for (const UserArtistChallengesClass& r : stored) {
            if (r.mbid != artistId_)
                continue;
            line(QStringLiteral("stored artist=%1 level=%2").arg(r.mbid).arg(r.level));
            if (r.level != level)
                fail(QStringLiteral("stored level %1, expected %2").arg(r.level).arg(level));
            return;
        }
        fail(QStringLiteral("no progress stored for ") + artistId_);
    });
}

void Autoplay::startGame()
{
    if (chaos_)
        chaos_->roundStarting();
    if (options_.artist)
        ui_->OnClick_PlayArtistChallenge();
    else
        ui_->OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival));
}

void Autoplay::continueGame()
{
    if (chaos_)
        chaos_->roundStarting();
    if (options_.artist)
        results_->OnClick_ContinueArtistGame();
    else
        results_->OnClick_ContinueSurivialGame();
}

void Autoplay::watchdog()
{
    if (!done_ && GameLoop::instance().realTime() - lastProgress_ > kStuckAfter)
        fail(QStringLiteral("no progress for %1 s").arg(kStuckAfter));
}

void Autoplay::onQuestionShown(int slot)
{
    lastProgress_ = GameLoop::instance().realTime();
    pendingQuestion_ = slot;
    const CurrentGameStat& g = game_->currentGameStat();
    if (!options_.screenshots.isEmpty() && grab_) {
        const QString path = QDir(options_.screenshots)
                                 .filePath(QStringLiteral("question-r%1-n%2.png").arg(g.Round).arg(g.QuestionAnsweredInLevel + 1));
        calls_.after(0.6, [this, path] { Files::writeAll(path, encodePng(grab_())); }, Clock::Game);
    }
    // Now and then the clock is left to run out; otherwise the answer comes after a short think.
    const float limit = game_->timerNewLimit();
    double delay;
    // The awkward player lets the clock run into its last second more often.
    if (rng_.generateDouble() < (chaos_ ? 0.15 : 0.05))
        delay = limit + 1.0;
    else
        delay = 0.7 + rng_.generateDouble() * std::max(0.5, std::min(6.0, limit - 2.0));
    if (rng_.generateDouble() < 0.2) {
        const int powerUp = int(rng_.bounded(4u));
        calls_.after(delay / 2, [this, powerUp] {
            ScreenItem* button = ui_->GamePlay()->powerUps().at(powerUp);
            const int count = GamePlayScreen::powerUpCount(game_->currentGameStat().PowerUpsAddon, powerUp);
            if (game_->isTimerActive() && ui_->GamePlay()->powerUpsClickable() && button->clickable() && count > 0)
                game_->OnClick_PowerUpHandler(powerUp);
        });
    }
    calls_.after(delay, [this] { answer(); });
}

void Autoplay::answer()
{
    if (pendingQuestion_ < 0)
        return; // the clock ran out first, or another tap answered
    if (!game_->isTimerActive()) {
        // The question is held (the app is away): answer once it goes on.
        if (game_->questionState() == GameController::QuestionState::Open)
            calls_.after(0.5, [this] { answer(); });
        return;
    }
    pendingQuestion_ = -1;
    const int right = pool_->CorrectVideoAnswer();
    int choice = right;
    if (rng_.generateDouble() >= options_.accuracy) {
        do
            choice = 1 + int(rng_.bounded(4u));
        while (choice == right);
    }
    game_->OnClick_PlayerClickedAnswer(choice);
}

void Autoplay::onAnswered(int answer, bool correct, int score)
{
    lastProgress_ = GameLoop::instance().realTime();
    pendingQuestion_ = -1;
    const CurrentGameStat& g = game_->currentGameStat();
    const float timeLeft = game_->timer();
    const QString result = answer <= 0 ? QStringLiteral("timeout") : correct ? QStringLiteral("right") : QStringLiteral("wrong");
    ++questions_;
    (correct ? right_ : wrong_) += 1;
    line(QStringLiteral("Q round=%1 n=%2 answer=%3 correct=%4 result=%5 time_left=%6 score=%7 round_score=%8 lives=%9")
             .arg(g.Round)
             .arg(g.QuestionAnsweredInLevel)
             .arg(answer)
             .arg(pool_->CorrectVideoAnswer())
             .arg(result)
             .arg(double(timeLeft), 0, 'f', 2)
             .arg(score)
             .arg(g.Score)
             .arg(g.LifesLeft));
    // An artist game scores its level, not its answers.
    const int expected = correct && !options_.artist ? int(timeLeft * float(g.Round) * (float(g.ScorePercentage) / 100.0f)) : 0;
    if (score != expected)
        fail(QStringLiteral("question scored %1, the rule gives %2").arg(score).arg(expected));
}

void Autoplay::onRoundEnded()
{
    lastProgress_ = GameLoop::instance().realTime();
    const CurrentGameStat& g = game_->currentGameStat();
    const VideoDisplayStat& s = pool_->VideoStat;
    const bool livesOut = g.LifesLeft <= 0;
    const bool complete = s.Played == g.TotalQuestions;
    const bool exhausted = s.Played + s.ErrorsPlayer + s.ErrorsParser >= s.Total;
    if (!livesOut && !complete && !exhausted)
        return fail(QStringLiteral("round %1 ended with lives left and questions to play").arg(g.Round));
    if ((g.GameStatus == GameStatusEnum::Finished) != livesOut)
        return fail(QStringLiteral("round %1 ended with the wrong game status").arg(g.Round));
    // An artist challenge's rounds are its levels, from the level it was started at.
    if (g.Round != firstRound_ + roundsDone_)
        return fail(QStringLiteral("round %1 ended where round %2 was due").arg(g.Round).arg(firstRound_ + roundsDone_));
    ++roundsDone_;
    totalScore_ += g.Score;
    line(QStringLiteral("round %1 ended: %2 played=%3 errors=%4 round_score=%5 total=%6 lives=%7")
             .arg(g.Round)
             .arg(livesOut ? QStringLiteral("game over") : QStringLiteral("complete"))
             .arg(s.Played)
             .arg(s.ErrorsPlayer + s.ErrorsParser)
             .arg(g.Score)
             .arg(g.TotalGameScore)
             .arg(g.LifesLeft));
    // The result screen opens right after this notice; once it is up (and has counted the round into the
    // lifetime experience, and saved an artist level's progress), go on into the next round or level, or end
    // after a game over, the last artist level or the last round asked for.
    const bool last = livesOut || roundsDone_ >= options_.rounds || (options_.artist && g.Round >= 5);
    const QStringList resultPanels = options_.artist
        ? QStringList{QStringLiteral("QuizArtistContinueMenuPanel"), QStringLiteral("QuizArtistCompletedPanel"),
                      QStringLiteral("QuizArtistGameOverMenuPanel")}
        : QStringList{QStringLiteral("QuizSurvivalContinueMenuPanel"), QStringLiteral("GameOverSurvivalResultMenuPanel")};
    const int next = g.Round + 1;
    calls_.every(0.1, [this, last, livesOut, next, resultPanels] {
        Panel* current = ui_->currentActiveUI();
        if (!current || !resultPanels.contains(current->name()))
            return;
        calls_.cancelAll();
        calls_.every(1.0, [this] { watchdog(); }, Clock::Real);
        lastProgress_ = GameLoop::instance().realTime();
        if (!options_.artist) {
            if (last)
                return finish();
            calls_.after(1.5, [this] { continueGame(); });
            return;
        }
        // The progress write is not awaited by the result: look a moment later.
        calls_.after(2.0, [this, last, livesOut, next] {
            if (!livesOut)
                checkStoredProgress(next);
            calls_.after(1.5, [this, last] {
                if (done_)
                    return;
                if (last)
                    return finish();
                continueGame();
            }, Clock::Real);
        }, Clock::Real);
    }, Clock::Real);
}

void Autoplay::finish()
{
    done_ = true;
    if (chaos_)
        chaos_->stop();
    const DataController* data = DataController::Instance();
    line(QStringLiteral("summary rounds=%1 questions=%2 right=%3 wrong=%4 total=%5 xp=%6 level=%7")
             .arg(roundsDone_)
             .arg(questions_)
             .arg(right_)
             .arg(wrong_)
             .arg(totalScore_)
             .arg(data->UserTotalKP())
             .arg(experience::validLevel(data->UserLevel())));
    calls_.cancelAll();
    emit finished(0);
}

void Autoplay::fail(const QString& reason)
{
    if (done_)
        return;
    done_ = true;
    if (chaos_)
        chaos_->stop();
    calls_.cancelAll();
    line(QStringLiteral("autoplay failed: ") + reason);
    emit finished(1);
}

} // namespace orb
