#pragma once
// The scripted player's command language: one command a line, parsed before anything runs so that a typo in
// the last line does not cost a whole run. docs/SCRIPTING.md describes every command.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orb {

struct ScriptCommand {
    enum class Kind { Tap, Key, Drag, Type, Wait, Until, Focus, Answer, Language, Screenshot, Expect, Show, State };
    Kind kind = Kind::State;
    int lineNumber = 0;
    QString line;       // as written, trimmed
    QString name;       // the objectName a command acts on
    QString argument;   // the key, the typed text, the file, the language code, right|wrong|timeout, out|in
    QString condition;  // visible, hidden, enabled, disabled, left, right or text (until / expect)
    QRegularExpression pattern; // for text~REGEX
    double seconds = 0; // wait; until's limit
    double dx = 0, dy = 0;
    int key = 0;        // Qt::Key of a key command
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
    QString error; // "line N: why: LINE" for the first malformed line; empty when all parsed
};

// One line; nullopt with *error set when it is malformed. Comments and blank lines are not commands: they
// answer nullopt with an empty error.
std::optional<ScriptCommand> parseScriptLine(const QString& line, QString* error);
ParsedScript parseScript(const QStringList& lines);

// The longest script read, and the longest line: a script is a developer's file, but it is still bounded.
constexpr qint64 kMaxScriptBytes = 1 << 20;
constexpr int kMaxScriptLine = 4096;
// The longest wait a script may ask for, in game seconds.
constexpr double kMaxScriptWait = 600;
// until's limit when the line gives none.
constexpr double kDefaultUntil = 10;

} // namespace orb
