#include "app/scriptcommand.h"

#include <QKeySequence>

namespace orb {

namespace {

using Kind = ScriptCommand::Kind;

const QHash<QString, Kind>& verbs()
{
    static const QHash<QString, Kind> table{
        {QStringLiteral("tap"), Kind::Tap},       {QStringLiteral("key"), Kind::Key},
        {QStringLiteral("drag"), Kind::Drag},     {QStringLiteral("type"), Kind::Type},
        {QStringLiteral("wait"), Kind::Wait},     {QStringLiteral("until"), Kind::Until},
        {QStringLiteral("focus"), Kind::Focus},   {QStringLiteral("answer"), Kind::Answer},
        {QStringLiteral("language"), Kind::Language}, {QStringLiteral("screenshot"), Kind::Screenshot},
        {QStringLiteral("expect"), Kind::Expect}, {QStringLiteral("show"), Kind::Show},
        {QStringLiteral("state"), Kind::State},
    };
    return table;
}

bool validName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A number of seconds within [0, kMaxScriptWait]; negative when it is none.
double seconds(const QString& text)
{
    bool ok = false;
    const double s = text.toDouble(&ok);
    return ok && s >= 0 && s <= kMaxScriptWait ? s : -1;
}

// visible|hidden|enabled|disabled|left|right|text~REGEX into the command; the reason when it is none of them.
QString parseCondition(const QString& text, ScriptCommand& c)
{
    if (text.startsWith(QLatin1String("text~"))) {
        c.condition = QStringLiteral("text");
        c.pattern = QRegularExpression(text.mid(5));
        if (!c.pattern.isValid())
            return QStringLiteral("bad regular expression (") + c.pattern.errorString() + u')';
        return {};
    }
    static const QStringList allowed{QStringLiteral("visible"), QStringLiteral("hidden"), QStringLiteral("enabled"),
                                     QStringLiteral("disabled"), QStringLiteral("left"), QStringLiteral("right")};
    if (!allowed.contains(text))
        return QStringLiteral("the condition is one of ") + allowed.join(u'|') + QStringLiteral("|text~REGEX");
    c.condition = text;
    return {};
}

} // namespace

std::optional<ScriptCommand> parseScriptLine(const QString& raw, QString* error)
{
    error->clear();
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
        return std::nullopt;
    auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    if (raw.size() > kMaxScriptLine)
        return fail(QStringLiteral("the line is longer than %1 characters").arg(kMaxScriptLine));

    ScriptCommand c;
    c.line = line;
    const QString verb = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const auto found = verbs().constFind(verb);
    if (found == verbs().constEnd())
        return fail(QStringLiteral("unknown command \"") + verb.left(40) + u'"');
    c.kind = *found;
    // The words after the verb, and the rest of the line after the first n of them (for texts and patterns).
    const QString rest = line.mid(verb.size()).trimmed();
    const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    auto after = [&rest](int n) { return rest.section(QRegularExpression(QStringLiteral("\\s+")), n); };
    auto needName = [&]() -> bool {
        if (words.isEmpty() || !validName(words.first()))
            return false;
        c.name = words.first();
        return true;
    };

    switch (c.kind) {
    case Kind::Tap:
    case Kind::Show:
        if (words.size() != 1 || !needName())
            return fail(verb + QStringLiteral(" takes one objectName"));
        break;
    case Kind::Key: {
        if (words.size() != 1)
            return fail(QStringLiteral("key takes one key name (Escape, Return, Left, 1...)"));
        const QKeySequence sequence = QKeySequence::fromString(words.first(), QKeySequence::PortableText);
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0)
            return fail(QStringLiteral("unknown key \"") + words.first().left(40) + u'"');
        c.argument = words.first();
        c.key = int(sequence[0].key());
        break;
    }
    case Kind::Drag: {
        bool okX = false, okY = false;
        if (words.size() == 3) {
            c.dx = words.at(1).toDouble(&okX);
            c.dy = words.at(2).toDouble(&okY);
        }
        if (!okX || !okY || !needName())
            return fail(QStringLiteral("drag takes an objectName and two distances in window pixels (drag NAME DX DY)"));
        break;
    }
    case Kind::Type:
        if (words.size() < 2 || !needName())
            return fail(QStringLiteral("type takes an objectName and the text (type NAME TEXT)"));
        c.argument = after(1);
        break;
    case Kind::Wait:
        if (words.size() != 1 || (c.seconds = seconds(words.first())) < 0)
            return fail(QStringLiteral("wait takes seconds of game time, 0 to %1").arg(kMaxScriptWait));
        break;
    case Kind::Until: {
        if (words.size() < 2 || !needName())
            return fail(QStringLiteral("until takes an objectName, a condition and optionally seconds"));
        QString condition = after(1);
        c.seconds = kDefaultUntil;
        // A last word that is a number is the limit.
        const int space = int(condition.lastIndexOf(u' '));
        if (words.size() >= 3 && space > 0) {
            const double s = seconds(condition.mid(space + 1));
            bool number = false;
            condition.mid(space + 1).toDouble(&number);
            if (number && s < 0)
                return fail(QStringLiteral("until's limit is 0 to %1 seconds").arg(kMaxScriptWait));
            if (number) {
                c.seconds = s;
                condition = condition.left(space).trimmed();
            }
        }
        const QString why = parseCondition(condition, c);
        if (!why.isEmpty())
            return fail(QStringLiteral("until: ") + why);
        break;
    }
    case Kind::Expect: {
        if (words.size() < 2 || !needName())
            return fail(QStringLiteral("expect takes an objectName and a condition"));
        const QString why = parseCondition(after(1), c);
        if (!why.isEmpty())
            return fail(QStringLiteral("expect: ") + why);
        break;
    }
    case Kind::Focus:
        if (words.size() != 1 || (words.first() != QLatin1String("out") && words.first() != QLatin1String("in")))
            return fail(QStringLiteral("focus takes out or in"));
        c.argument = words.first();
        break;
    case Kind::Answer:
        if (words.size() != 1 || !QStringList{QStringLiteral("right"), QStringLiteral("wrong"), QStringLiteral("timeout")}.contains(words.first()))
            return fail(QStringLiteral("answer takes right, wrong or timeout"));
        c.argument = words.first();
        break;
    case Kind::Language:
        if (words.size() != 1 || !QStringList{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("ar")}.contains(words.first()))
            return fail(QStringLiteral("language takes en, es or ar"));
        c.argument = words.first();
        break;
    case Kind::Screenshot:
        if (words.isEmpty())
            return fail(QStringLiteral("screenshot takes a file name"));
        c.argument = rest;
        break;
    case Kind::State:
        if (!words.isEmpty())
            return fail(QStringLiteral("state takes nothing"));
        break;
    }
    return c;
}

ParsedScript parseScript(const QStringList& lines)
{
    ParsedScript script;
    for (int i = 0; i < lines.size(); ++i) {
        QString error;
        std::optional<ScriptCommand> c = parseScriptLine(lines.at(i), &error);
        if (!error.isEmpty()) {
            script.error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(error, lines.at(i).trimmed().left(200));
            script.commands.clear();
            return script;
        }
        if (c) {
            c->lineNumber = i + 1;
            script.commands.push_back(std::move(*c));
        }
    }
    return script;
}

} // namespace orb
