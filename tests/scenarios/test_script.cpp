// The scripted player's language: a table of lines and what the parser makes of them, and the program's exit
// codes for a malformed script (2, before the game starts), a failed expectation (4, with what it saw) and a
// script that holds (0). The program runs with every service address pointing where nothing listens.
#include <QGuiApplication>
#include <cmath>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/scriptcommand.h"

using orb::ScriptCommand;
using Kind = ScriptCommand::Kind;

namespace {

struct LineCase {
    const char* line;
    bool command;       // a command (else a comment, a blank line or a malformed one)
    const char* error;  // part of the error, "" when none
    Kind kind = Kind::State;
    const char* name = "";
    const char* argument = "";
    const char* condition = "";
    double seconds = 0;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ParseLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseLine, MakesTheCommandOrNamesTheFault)
{
    const LineCase& c = GetParam();
    QString error;
    const std::optional<ScriptCommand> parsed = orb::parseScriptLine(QString::fromUtf8(c.line), &error);
    EXPECT_EQ(parsed.has_value(), c.command) << error.toStdString();
    if (*c.error)
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    else
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (!parsed)
        return;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->name.toStdString(), c.name);
    EXPECT_EQ(parsed->argument.toStdString(), c.argument);
    EXPECT_EQ(parsed->condition.toStdString(), c.condition);
    EXPECT_DOUBLE_EQ(parsed->seconds, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLine,
    ::testing::Values(
        LineCase{"# a comment", false, ""}, LineCase{"   ", false, ""},
        LineCase{"tap genrePlay", true, "", Kind::Tap, "genrePlay"},
        LineCase{"  tap   genrePlay  ", true, "", Kind::Tap, "genrePlay"},
        LineCase{"tap", false, "one objectName"}, LineCase{"tap a b", false, "one objectName"},
        LineCase{"tap bad-name", false, "one objectName"},
        LineCase{"key Escape", true, "", Kind::Key, "", "Escape"}, LineCase{"key 3", true, "", Kind::Key, "", "3"},
        LineCase{"key Nokey", false, "unknown key"},
        LineCase{"drag dialRing -120 40", true, "", Kind::Drag, "dialRing"},
        LineCase{"drag dialRing left 40", false, "two distances"},
        LineCase{"type signUpName Ada Lovelace", true, "", Kind::Type, "signUpName", "Ada Lovelace"},
        LineCase{"type signUpName", false, "the text"},
        LineCase{"wait 1.5", true, "", Kind::Wait, "", "", "", 1.5}, LineCase{"wait -1", false, "seconds"},
        LineCase{"wait 100000", false, "seconds"}, LineCase{"wait soon", false, "seconds"},
        LineCase{"until GamePlayPanel visible", true, "", Kind::Until, "GamePlayPanel", "", "visible", 10},
        LineCase{"until GamePlayPanel hidden 30", true, "", Kind::Until, "GamePlayPanel", "", "hidden", 30},
        LineCase{"until gameRound text~ROUND \\d+ 20", true, "", Kind::Until, "gameRound", "", "text", 20},
        LineCase{"until answer0 enabled 5", true, "", Kind::Until, "answer0", "", "enabled", 5},
        LineCase{"until answer0 shiny", false, "condition"},
        LineCase{"until gameRound text~(", false, "regular expression"},
        LineCase{"expect mainPlay enabled", true, "", Kind::Expect, "mainPlay", "", "enabled"},
        LineCase{"expect resultTitle text~ROUND 1 COMPLETE", true, "", Kind::Expect, "resultTitle", "", "text"},
        LineCase{"expect leaderboardBack right", true, "", Kind::Expect, "leaderboardBack", "", "right"},
        LineCase{"until leaderboardTab0 left 5", true, "", Kind::Until, "leaderboardTab0", "", "left", 5},
        LineCase{"expect mainPlay shiny", false, "condition"}, LineCase{"expect mainPlay", false, "condition"},
        LineCase{"focus out", true, "", Kind::Focus, "", "out"}, LineCase{"focus away", false, "out or in"},
        LineCase{"answer right", true, "", Kind::Answer, "", "right"},
        LineCase{"answer timeout", true, "", Kind::Answer, "", "timeout"},
        LineCase{"answer maybe", false, "right, wrong or timeout"},
        LineCase{"language es", true, "", Kind::Language, "", "es"}, LineCase{"language fr", false, "en, es or ar"},
        LineCase{"screenshot out/menu.png", true, "", Kind::Screenshot, "", "out/menu.png"},
        LineCase{"screenshot", false, "file name"},
        LineCase{"show mainPlay", true, "", Kind::Show, "mainPlay"}, LineCase{"state", true, "", Kind::State},
        LineCase{"state now", false, "nothing"}, LineCase{"jump mainPlay", false, "unknown command"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return "line" + std::to_string(info.index); });

TEST(ParseScript, StopsAtTheFirstMalformedLineAndNamesIt)
{
    const orb::ParsedScript ok = orb::parseScript({"# header", "state", "", "wait 1"});
    EXPECT_TRUE(ok.error.isEmpty());
    ASSERT_EQ(ok.commands.size(), 2u);
    EXPECT_EQ(ok.commands[1].lineNumber, 4);
    const orb::ParsedScript bad = orb::parseScript({"state", "tap", "jump"});
    EXPECT_TRUE(bad.commands.empty());
    EXPECT_TRUE(bad.error.startsWith("line 2: ")) << bad.error.toStdString();
    EXPECT_TRUE(bad.error.endsWith(": tap")) << bad.error.toStdString();
}

struct RunCase {
    const char* script;
    int exitCode;
    const char* printed; // part of the output
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class ScriptRun : public ::testing::TestWithParam<RunCase> {};

// Plays a script (fed on standard input) in the real program; its exit code and what it printed.
std::pair<int, QString> playScript(const char* script)
{
    QTemporaryDir dir;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORBITUNE_DATA_DIR", dir.filePath("data"));
    for (const char* name : {"ORBITUNE_WEB_URL", "ORBITUNE_CLOUD_URL"})
        env.insert(name, nowhere);
    env.insert("ORBITUNE_WATCH_URL", nowhere + "/watch?v=");
    env.insert("ORBITUNE_WEB_CREDENTIALS", "tester:nothing");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    game.setProcessEnvironment(env);
    game.setStandardErrorFile(dir.filePath("game.log"));
    game.start(ORBITUNE_GAME_BIN, {"--script", "-"});
    if (!game.waitForStarted(10000))
        return {-1, QStringLiteral("did not start")};
    game.write(script);
    game.closeWriteChannel();
    if (!game.waitForFinished(90000))
        return {-1, QStringLiteral("did not finish")};
    return {game.exitCode(), QString::fromUtf8(game.readAllStandardOutput())};
}

TEST_P(ScriptRun, EndsWithItsExitCode)
{
    const RunCase& c = GetParam();
    const auto [code, printed] = playScript(c.script);
    EXPECT_EQ(code, c.exitCode) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QString::fromUtf8(c.printed))) << printed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRun,
    ::testing::Values(
        RunCase{"state\nexpect MainMenuPanel visible\ntap nowhere at all\n", 2, "malformed line 3: tap takes one objectName"},
        RunCase{"expect MainMenuPanel visible\nexpect mainPlay text~^PLAY$\nexpect MusicGenreMenu visible\nstate\n", 4,
                "expect failed: expect MusicGenreMenu visible (saw MusicGenreMenu hidden)"},
        RunCase{"expect mainPlay text~SPIN\n", 4, "expect failed: expect mainPlay text~SPIN (saw text \"PLAY\")"},
        RunCase{"until MusicGenreMenu visible 0.5\n", 4, "expect failed: until MusicGenreMenu visible 0.5"},
        RunCase{"tap noSuchButton\n", 4, "command failed: tap noSuchButton (saw no item named noSuchButton)"},
        RunCase{"# the settings and back\ntap mainSettings\nuntil settingsClose visible\nexpect SettingsPanel visible\nexpect settingsClose enabled\n"
                "show settingsClose\ntap settingsClose\nuntil SettingsPanel hidden\nwait 1\nstate\n",
                0, "state screen=MainMenuPanel round=0 lives=0 score=0 xp=0 level=1 spins="},
        RunCase{"show settingsClose\n", 0, "settingsClose visible=false enabled=true text=\"\" name=\"CLOSE\""},
        RunCase{"show nothingNamedSo\n", 0, "nothingNamedSo missing"},
        RunCase{"expect mainSettings left\nexpect mainSettings right\n", 4, "expect failed: expect mainSettings right (saw mainSettings at x="}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return "script" + std::to_string(info.index); });

// Where `show NAME` put an item, in window pixels.
QRectF shownRect(const QString& printed, const QString& name)
{
    const QRegularExpression line(QStringLiteral("^%1 visible=true .* x=(-?[\\d.]+) y=(-?[\\d.]+) w=([\\d.]+) h=([\\d.]+)$")
                                      .arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(printed);
    return m.hasMatch() ? QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble())
                        : QRectF();
}

class Mirroring : public ::testing::TestWithParam<const char*> {};

// The genre menu reached by keys alone: in Arabic the back arrow sits on the right half and points right, the
// genres run from the right, and Tab visits them from the right; in English all the other way round.
TEST_P(Mirroring, TheGenreMenuReadsFromItsLanguagesSide)
{
    const bool rtl = QByteArray(GetParam()) == "ar";
    const QByteArray script = QByteArray("language ") + GetParam() + "\n"
        "until mainPlay enabled\n"
        "key Space\nwait 1\nkey Space\nwait 1\nkey Return\n"
        "until genreBack visible\nwait 1\n"
        "show genreBack\nshow genre0\nshow genre1\n"
        "key Tab\nshow focusRing\nkey Tab\nshow focusRing\nkey Tab\nshow focusRing\nkey Tab\nshow focusRing\n";
    const auto [code, printed] = playScript(script.constData());
    ASSERT_EQ(code, 0) << printed.toStdString();
    const QRectF back = shownRect(printed, "genreBack"), first = shownRect(printed, "genre0"), second = shownRect(printed, "genre1");
    ASSERT_FALSE(back.isNull() || first.isNull() || second.isNull()) << printed.toStdString();
    const double half = 432 / 2.0;
    EXPECT_EQ(back.center().x() > half, rtl) << printed.toStdString();
    EXPECT_EQ(first.center().x() > second.center().x(), rtl) << printed.toStdString();
    EXPECT_TRUE(printed.contains(rtl ? "text=\"\u25B6\"" : "text=\"\u25C0\"")) << printed.toStdString();
    // Tab visits the first genre, then the second (after the profile and the back arrow, in some order).
    const QRegularExpression ring(QStringLiteral("^focusRing visible=true .* x=(-?[\\d.]+) y=(-?[\\d.]+) w=([\\d.]+)"),
                                  QRegularExpression::MultilineOption);
    QList<double> stops;
    for (auto it = ring.globalMatch(printed); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        stops << m.captured(1).toDouble() + m.captured(3).toDouble() / 2;
    }
    auto stopAt = [&](double x) {
        for (int i = 0; i < stops.size(); ++i)
            if (std::abs(stops[i] - x) < 2)
                return i;
        return -1;
    };
    const int atFirst = stopAt(first.center().x());
    EXPECT_GE(atFirst, 0) << printed.toStdString();
    EXPECT_EQ(stopAt(second.center().x()), atFirst + 1) << printed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, Mirroring, ::testing::Values("en", "ar"));

} // namespace

int main(int argc, char** argv)
{
    // The key names are read as on any desktop; the tests need no display, the game they start none either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
