// The whole game against the real web service and its demo clips, with a real player back-end: the program's
// autoplayer plays a survival round offscreen and its printed scores must follow the scoring rule; and the
// real QML is shown with the main menu, the genre menu and a question over its playing clip, as pictures.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdio>

#include "../video/webservice.h"
#include "app/appmodel.h"
#include "engine/scene/scene.h"
#include "core/gamemodel.h"
#include "engine/time/gameloop.h"
#include "engine/device/images.h"
#include "engine/base/settings.h"
#include "engine/time/tween.h"
#include "gameplay/gameplayscreen.h"
#include "common/realtime.h"
#include "common/qmlapp.h"

using namespace orb;
using orb::testing::WebService;

namespace {
using orbtest::runUntil;

// Opens and parses the shipped scene settings anew on each call, so callers may change their copy
// freely. A file that cannot be opened gives an empty object, which runAutoplay notices as an
// empty game-type table.
QJsonObject sceneFile()
{
    QFile f(QStringLiteral(ORBITUNE_SOURCE_DIR "/config/scene.json"));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// The settings a player's copy would get pointed at the local service: the service's own stream addresses
// instead of a video site, its thumbnails, and the demo clips.
QJsonObject localPlayerSettings()
{
    // Both users lay these keys over the VideoPollingController section: runAutoplay through its
    // overlay file, the screenshot test by merging them into the loaded scene.
    return QJsonObject{{"Resolver", "service"}, {"VideoThumbnailURL", WebService::instance().url + "/vi/"}};
}

// One value of "key=value" in a printed line.
QString field(const QString& line, const QString& key)
{
    // The key must stand at the line's start or after white space, so asking for "score" in
    // "round_score=12 score=5" gives 5 and not 12. A value ends at the next white space. A missing
    // key gives an empty string, which toInt() turns into 0.
    const QRegularExpression re("(?:^|\\s)" + QRegularExpression::escape(key) + "=(\\S+)");
    return re.match(line).captured(1);
}

// The program's autoplayer on the local service with a short clock (and, when given, fewer questions a round
// and a player back-end); what it printed, one line each.
struct AutoplayRun {
    // The defaults describe a program that never ran: runAutoplay returns them as they are when
    // its set-up or the start fails, and the tests stop at finished == false. The other results
    // mean something only once finished is true.
    QStringList lines;
    std::string printed;
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
};

// Writes a settings overlay, starts the game program on it and blocks until the program ends or
// timeoutMs passes. Zero questions or an empty backend leaves that setting as shipped.
AutoplayRun runAutoplay(const QStringList& args, int timeoutMs, int questions = 0, const QString& backend = {})
{
    AutoplayRun run;
    // Holds the overlay, the player's data and the log, and is deleted on return. Each run
    // therefore starts as a fresh player, which the level and experience checks further down count
    // on.
    QTemporaryDir dir;
    // A shorter clock keeps the round quick; the autoplayer thinks for part of it.
    QJsonObject pool = localPlayerSettings();
    if (!backend.isEmpty())
        pool.insert("EnumSelectedVideoPlayer", backend);
    QJsonObject overlay{{"VideoPollingController", pool}};
    QJsonArray table = sceneFile().value("GameTypeManager").toObject().value("GameTypeList").toArray();
    // Also catches a scene file that could not be read; replace(0, ...) below needs an existing
    // first entry.
    if (table.isEmpty())
        return run;
    QJsonObject survival = table.at(0).toObject();
    survival.insert("TimeLimit", 4);
    if (questions > 0)
        survival.insert("TotalQuestions", questions);
    // The overlay carries the whole table, with the first entry changed and the others as they
    // were.
    table.replace(0, survival);
    overlay.insert("GameTypeManager", QJsonObject{{"GameTypeList", table}});
    QFile overlayFile(dir.filePath("overlay.json"));
    if (!overlayFile.open(QIODevice::WriteOnly))
        return run;
    overlayFile.write(QJsonDocument(overlay).toJson());
    // Closing writes the buffered text out; without it the child process could read an incomplete
    // file.
    overlayFile.close();

    QProcess game;
    // The child gets a copy of this process's environment with additions, so nothing set here
    // leaks into the other tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORBITUNE_WEB_URL", WebService::instance().url);
    env.insert("ORBITUNE_WEB_CREDENTIALS", WebService::instance().credentials);
    env.insert("ORBITUNE_WATCH_URL", WebService::instance().url + "/watch?v=");
    env.insert("ORBITUNE_DATA_DIR", dir.filePath("data"));
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::SeparateChannels);
    // The log goes to its own file, so standard output holds just the lines the tests parse.
    game.setStandardErrorFile(dir.filePath("game.log"));
    game.start(ORBITUNE_GAME_BIN, QStringList{"--autoplay", "--settings", overlayFile.fileName()} + args);
    if (!game.waitForStarted(10000))
        return run;
    run.finished = game.waitForFinished(timeoutMs);
    if (!run.finished)
        game.kill();
    // Skipping empty parts drops the one after the final newline, so lines.last() is the last
    // printed line.
    run.lines = QString::fromUtf8(game.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.printed = run.lines.join("\n").toStdString();
    std::printf("%s\n", run.printed.c_str());
    run.crashed = game.exitStatus() != QProcess::NormalExit;
    run.exitCode = game.exitCode();
    return run;
}

// Replays the printed round: score, lives and question count are rebuilt from the Q lines and
// compared with the totals the program printed itself.
TEST(GameplayEndToEnd, AutoplayPlaysASurvivalRoundAndItsScoresFollowTheRule)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    const AutoplayRun run = runAutoplay({"--rounds", "1", "--seed", "7"}, 150000);
    const QStringList& lines = run.lines;
    const std::string& printed = run.printed;
    ASSERT_TRUE(run.finished) << printed;
    ASSERT_FALSE(run.crashed) << "the game crashed; it printed:\n" << printed;
    EXPECT_EQ(run.exitCode, 0) << printed;

    ASSERT_FALSE(lines.isEmpty());
    ASSERT_TRUE(lines.first().startsWith("autoplay ")) << printed;
    const int percentage = field(lines.first(), "pct").toInt();
    // With a percentage of 0 both score bounds below would be 0 and the scoring check would show
    // nothing.
    ASSERT_GT(percentage, 0) << printed;

    // These counters mirror the game's own state; lives starts at the three a survival game begins
    // with.
    int questions = 0, roundScore = 0, lives = 3, ends = 0;
    for (const QString& line : lines) {
        if (line.startsWith("Q ")) {
            ++questions;
            const int round = field(line, "round").toInt();
            const QString result = field(line, "result");
            const double timeLeft = field(line, "time_left").toDouble();
            const int score = field(line, "score").toInt();
            EXPECT_EQ(round, 1) << line.toStdString();
            // With a single round, the question number within the round equals the running count.
            EXPECT_EQ(field(line, "n").toInt(), questions) << line.toStdString();
            if (result == "right") {
                // The time is printed to hundredths: the rule holds for some time within that rounding.
                const int low = int(float(timeLeft - 0.005) * float(round) * (float(percentage) / 100.0f));
                // int() cuts the fraction off, so the rounding can matter: time_left=8.00 in round
                // 1 at pct=100 gives int(7.995) = 7 and int(8.005) = 8, and either score passes.
                const int high = int(float(timeLeft + 0.005) * float(round) * (float(percentage) / 100.0f));
                EXPECT_TRUE(score >= low && score <= high) << line.toStdString();
                EXPECT_EQ(field(line, "answer"), field(line, "correct")) << line.toStdString();
            } else {
                // Wrong answers and time-outs both land here: no points and one life less.
                EXPECT_EQ(score, 0) << line.toStdString();
                --lives;
                // A time-out is printed as answer 0 with nothing left on the clock.
                if (result == "timeout") {
                    EXPECT_EQ(field(line, "answer"), "0") << line.toStdString();
                    EXPECT_EQ(timeLeft, 0.0) << line.toStdString();
                }
            }
            // Added before the comparison, because the line prints the round score and the lives
            // as they stand after the answer.
            roundScore += score;
            EXPECT_EQ(field(line, "round_score").toInt(), roundScore) << line.toStdString();
            EXPECT_EQ(field(line, "lives").toInt(), lives) << line.toStdString();
        } else if (line.startsWith("round ")) {
            ++ends;
            EXPECT_EQ(field(line, "played").toInt(), questions) << line.toStdString();
            EXPECT_EQ(field(line, "round_score").toInt(), roundScore) << line.toStdString();
            // Only one round is played, so the game's total equals the round score.
            EXPECT_EQ(field(line, "total").toInt(), roundScore) << line.toStdString();
            // Compared both ways: a round that ends with lives left must not be called a game
            // over, and one without lives must be.
            EXPECT_EQ(line.contains("game over"), lives == 0) << line.toStdString();
        }
    }
    EXPECT_GT(questions, 0) << printed;
    EXPECT_EQ(ends, 1) << printed;
    EXPECT_TRUE(lines.last().startsWith("summary ")) << printed;
    EXPECT_EQ(field(lines.last(), "questions").toInt(), questions);
    EXPECT_EQ(field(lines.last(), "total").toInt(), roundScore);
}

// Through the result screens into the next rounds: round numbers rise, every right answer scores by its
// round, and the summary's lifetime experience and level are what the answers and results add up to.
TEST(GameplayEndToEnd, AutoplayContinuesThroughTheResultScreens)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    const AutoplayRun run = runAutoplay({"--rounds", "2", "--seed", "11", "--accuracy", "0.95"}, 170000);
    const std::string& printed = run.printed;
    ASSERT_TRUE(run.finished) << printed;
    ASSERT_FALSE(run.crashed) << "the game crashed; it printed:\n" << printed;
    EXPECT_EQ(run.exitCode, 0) << printed;
    ASSERT_FALSE(run.lines.isEmpty());
    const int percentage = field(run.lines.first(), "pct").toInt();

    // A fresh player starts at level 1 with no experience; round follows the "round" lines, not
    // the Q lines.
    int round = 1, ends = 0, total = 0, level = 1, levelKP = 0;
    bool over = false;
    for (const QString& line : run.lines) {
        if (line.startsWith("Q ")) {
            EXPECT_EQ(field(line, "round").toInt(), round) << line.toStdString();
            const int score = field(line, "score").toInt();
            if (field(line, "result") == "right") {
                const double timeLeft = field(line, "time_left").toDouble();
                const int low = int(float(timeLeft - 0.005) * float(round) * (float(percentage) / 100.0f));
                const int high = int(float(timeLeft + 0.005) * float(round) * (float(percentage) / 100.0f));
                EXPECT_TRUE(score >= low && score <= high) << line.toStdString();
            }
            // Level experience as the top bar counts it: at most one level per answer.
            levelKP += score;
            // Reaching level + 1 takes 600 times the level, and the surplus carries over: at level
            // 1, 590 plus a score of 20 makes 610, so level 2 starts with 10 and next needs 1200.
            if (levelKP >= 600 * level) {
                levelKP -= 600 * level;
                ++level;
            }
        } else if (line.startsWith("round ")) {
            ++ends;
            // The Q lines of a round come before its closing line, so the number is checked here
            // and raised only afterwards.
            EXPECT_TRUE(line.startsWith(QString("round %1 ended").arg(round))) << line.toStdString();
            total += field(line, "round_score").toInt();
            // Overwritten by each round line, so after the loop it tells how the last round ended.
            over = line.contains("game over");
            ++round;
        }
    }
    // After a game over any number of rounds is accepted; otherwise both requested rounds must
    // have ended.
    EXPECT_EQ(ends, over ? ends : 2) << printed;
    const QString summary = run.lines.last();
    ASSERT_TRUE(summary.startsWith("summary ")) << printed;
    EXPECT_EQ(field(summary, "rounds").toInt(), ends);
    EXPECT_EQ(field(summary, "xp").toInt(), total) << "a fresh player's lifetime experience is the game's total";
    EXPECT_EQ(field(summary, "level").toInt(), level);
}

// The awkward player: focus lost and regained, back pressed, power-ups spent and answers tapped at random
// moments, on both player back-ends; every rule must hold after every frame. The game may end early in a game
// over; otherwise it plays its three rounds.
struct ChaosCase {
    // The value for EnumSelectedVideoPlayer, and the start of the test's name.
    const char* backend;
    quint32 seed;
};

// GoogleTest finds this by argument lookup and prints the case with it in failure messages, so it
// must stay in the namespace of ChaosCase.
void PrintTo(const ChaosCase& c, std::ostream* os) { *os << c.backend << "_seed" << c.seed; }

class GameplayChaos : public ::testing::TestWithParam<ChaosCase> {};

// Scores are not recomputed here. The program checks its own rules and prints "invariant broken"
// when one fails, so the test looks for such a line and for a proper end.
TEST_P(GameplayChaos, ThreeRoundsKeepEveryRule)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    const ChaosCase c = GetParam();
    // Four questions a round keep three rounds within the time limit.
    const AutoplayRun run = runAutoplay({"--chaos", "--rounds", "3", "--seed", QString::number(c.seed), "--accuracy", "1"},
                                        170000, 4, c.backend);
    ASSERT_TRUE(run.finished) << run.printed;
    ASSERT_FALSE(run.crashed) << "the game crashed; it printed:\n" << run.printed;
    EXPECT_EQ(run.exitCode, 0) << run.printed;
    int events = 0;
    QStringList ends;
    // The time pattern takes digits and two decimals without a sign, so a negative time on the
    // clock fails the match.
    const QRegularExpression eventLine("^C event=\\w+ round=\\d+ n=\\d+ time_left=\\d+\\.\\d\\d$");
    for (const QString& line : run.lines) {
        if (line.startsWith("C ")) {
            ++events;
            EXPECT_TRUE(eventLine.match(line).hasMatch()) << line.toStdString();
        }
        if (line.startsWith("round "))
            ends << line;
        EXPECT_FALSE(line.startsWith("invariant broken")) << line.toStdString();
    }
    // Without any injected event the run would be an ordinary game and prove nothing about the
    // awkward player.
    EXPECT_GT(events, 0) << "no event was injected";
    ASSERT_FALSE(ends.isEmpty()) << run.printed;
    // Fewer than three rounds are accepted only if the last one closed with a game over.
    EXPECT_TRUE(ends.size() == 3 || ends.last().contains("game over")) << run.printed;
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_TRUE(run.lines.last().startsWith("summary ")) << run.printed;
}

INSTANTIATE_TEST_SUITE_P(, GameplayChaos,
                         ::testing::Values(ChaosCase{"MediaComponent", 11}, ChaosCase{"BuiltIn", 23}),
                         [](const auto& info) {
                             // Gives names such as MediaComponent_seed11. GoogleTest takes only
                             // letters, digits and underscores here, and each name must be unique.
                             return std::string(info.param.backend) + "_seed" + std::to_string(info.param.seed);
                         });

// Lets real time pass through runUntil. Its limit is a second longer than the span, so the elapsed
// clock ends the wait: run(0.4) ends at 400 ms with a limit of 1400.
void run(double seconds)
{
    QElapsedTimer t;
    t.start();
    runUntil([&] { return t.elapsed() >= qint64(seconds * 1000); }, int(seconds * 1000) + 1000);
}

// Unlike the autoplay tests, this one builds the game inside the test process and on the real
// clock, so the waits are real seconds.
TEST(GameplayScreenshots, MainMenuGenreMenuAndAQuestionOverItsClip)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    QJsonObject scene = sceneFile();
    QJsonObject services = scene.value("Services").toObject();
    // No child process takes environment variables here, so the service's addresses go into the
    // scene settings.
    services.insert("WebUrl", WebService::instance().url);
    services.insert("WebCredentials", WebService::instance().credentials);
    services.insert("WatchUrl", WebService::instance().url + "/watch?v=");
    scene.insert("Services", services);
    QJsonObject pool = scene.value("VideoPollingController").toObject();
    const QJsonObject local = localPlayerSettings();
    // Merged key by key, so the section keeps its other members.
    for (auto it = local.begin(); it != local.end(); ++it)
        pool.insert(it.key(), *it);
    scene.insert("VideoPollingController", pool);
    // Must come before the QmlApp is made and the scene is loaded, which are to see these
    // settings.
    Settings::instance().loadFromJson(scene);

    orbtest::QmlApp app;
    orb::AppModel& model = app.model;
    // A reference to the app's own list, so the check at the end covers the whole walk through the
    // panels.
    const QStringList& warnings = app.warnings;
    QQuickWindow* window = app.window;
    ASSERT_NE(window, nullptr);

    const QString dir = ORBITUNE_SCREENSHOT_DIR;
    // Saving a picture into a folder that does not exist fails, so the path is made first.
    QDir().mkpath(dir);
    SceneManager::instance().load("StartUp");
    // The UI and game objects are used only after the model reports the game as loaded.
    ASSERT_TRUE(runUntil([&] { return model.gameLoaded(); }, 5000));
    run(1.5);
    EXPECT_TRUE(grabWindow(window).save(dir + "/gameplay-main-menu.png"));

    UIController* ui = model.ui();
    ui->OnClick_ShowGenreMenu();
    run(1.0);
    ASSERT_FALSE(ui->genreToggles().isEmpty());
    ui->OnClick_Genre(ui->genreToggles().first()->index(), true);
    run(1.0);
    EXPECT_TRUE(grabWindow(window).save(dir + "/gameplay-genre-menu.png"));

    int shown = 0;
    // Connected before play is pressed, so the first question cannot slip by uncounted.
    QObject::connect(model.game(), &GameController::questionShown, [&] { ++shown; });
    ui->OnClick_ShowGamePlayPanel(int(GameTypeEnum::Survival));
    ASSERT_TRUE(runUntil([&] { return shown > 0; }, 40000)) << "no question showed";
    run(1.0);
    ASSERT_NE(model.videoSurface(), nullptr);
    // The frame is taken from the video surface itself, which shows that a clip picture arrived
    // whatever the window draws around it.
    const QImage clip = model.videoSurface()->image();
    ASSERT_FALSE(clip.isNull()) << "the clip shows a picture";
    clip.save(dir + "/gameplay-clip-frame.png");
    EXPECT_FALSE(ui->GamePlay()->questionText().isEmpty());
    EXPECT_TRUE(grabWindow(window).save(dir + "/gameplay-question.png"));

    // Any answer will do: the picture is of the judged question, and no score is checked.
    model.game()->OnClick_PlayerClickedAnswer(1);
    run(0.4);
    EXPECT_TRUE(grabWindow(window).save(dir + "/gameplay-answered.png"));

    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    // The game is cleared and the tweens are stopped before the scenes go, so no animation runs on
    // into the unloading.
    model.game()->ClearAfterGame();
    tweens::killAll();
    SceneManager::instance().unloadAll();
}

} // namespace
