/*
 * Converts the game's markup for bold, italic, color and size into the HTML-like tags of Qt styled
 * text and escapes the rest. tokenize() cuts the text into plain pieces and tags, pairTags() finds
 * which tags belong together, and toStyledText() writes the result. A malformed or unpaired tag is
 * shown as it was typed, so the tags that do come out are properly nested.
 */
#include "engine/base/richtext.h"

#include <QColor>
#include <QList>
#include <QRegularExpression>

#include <cstdlib>

namespace orb {
namespace {

struct Token {
    // Kept for tags too, since one that turns out malformed or unpaired is written from it.
    QString literal;   // the text as written
    QString name;      // tag name ("b", "i", "color", "size"); empty for plain text
    QString value;
    bool closing = false;
    bool paired = false;
};

Token plain(const QString& text)
{
    Token t;
    t.literal = text;
    return t;
}

// The pixel sizes of the seven HTML font sizes that styled text knows.
int htmlFontSize(int pixels)
{
    static const int sizes[] = {10, 13, 16, 18, 24, 32, 48};
    int best = 0;
    for (int i = 1; i < 7; ++i) {
        // The strict comparison lets the smaller size win a tie: 21 is 3 away from both 18 and 24,
        // so index 3 stays and the result is 4. Anything below 10 gives 1, anything above 48 gives
        // 7.
        if (std::abs(sizes[i] - pixels) < std::abs(sizes[best] - pixels))
            best = i;
    }
    return best + 1;
}

// The styled-text colour for a game colour value; empty when it is not a colour.
QString styledColor(const QString& value)
{
    static const QRegularExpression hex(QStringLiteral("\\A#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\\z"));
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z]{1,32}\\z"));
    if (hex.match(value).hasMatch()) {
        // Nine characters are the # and eight digits; the last two move to the front, so
        // "#11223344" becomes "#44112233".
        if (value.size() == 9)   // #RRGGBBAA in the game, #AARRGGBB in Qt
            return QLatin1Char('#') + value.mid(7, 2) + value.mid(1, 6);
        return value;
    }
    // The letters-only pattern keeps out # forms with other digit counts, which Qt's own check
    // might accept.
    if (name.match(value).hasMatch() && QColor::isValidColorName(value))
        return value.toLower();
    return {};
}

QString openTag(const Token& t)
{
    if (t.name == QLatin1String("color"))
        return QStringLiteral("<font color=\"%1\">").arg(styledColor(t.value));
    // The value passed validValue() in tokenize(), so the conversion cannot fail here.
    if (t.name == QLatin1String("size"))
        return QStringLiteral("<font size=\"%1\">").arg(htmlFontSize(t.value.toInt()));
    return QLatin1Char('<') + t.name + QLatin1Char('>');
}

QString closeTag(const Token& t)
{
    // Color and size both open as a font tag, so both close as one.
    if (t.name == QLatin1String("color") || t.name == QLatin1String("size"))
        return QStringLiteral("</font>");
    return QStringLiteral("</") + t.name + QLatin1Char('>');
}

bool validValue(const QString& name, const QString& value)
{
    if (name == QLatin1String("color"))
        return !styledColor(value).isEmpty();
    if (name == QLatin1String("size")) {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok && n > 0 && n <= 1000;
    }
    // Bold and italic take no value; tokenize() passes a null string when the tag has none.
    return value.isNull();
}

QList<Token> tokenize(const QString& text)
{
    static const QRegularExpression tag(
        QStringLiteral("<(/?)(b|i|color|size)(?:=\"?([^<>\"]*)\"?)?>"), QRegularExpression::CaseInsensitiveOption);
    QList<Token> tokens;
    qsizetype last = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            tokens.append(plain(text.mid(last, m.capturedStart() - last)));
        Token t{m.captured(0), m.captured(2).toLower(), m.captured(3), !m.captured(1).isEmpty()};
        // Looking for the equals sign also catches a tag with an empty value, such as a color tag
        // ending right after it, which is then rejected.
        const bool hasValue = m.capturedLength(3) > 0 || m.captured(0).contains(QLatin1Char('='));
        const bool wellFormed = t.closing ? !hasValue : validValue(t.name, hasValue ? t.value : QString());
        // An empty name turns the token into plain text for the later steps.
        if (!wellFormed)
            t.name.clear();
        tokens.append(t);
        last = m.capturedEnd();
    }
    if (last < text.size())
        tokens.append(plain(text.mid(last)));
    return tokens;
}

// Pairs each closing tag with the innermost open tag if it has the same name; anything else stays literal.
void pairTags(QList<Token>& tokens)
{
    // A stack of indices of the tags still open. For bold, italic, closing bold, closing italic,
    // the closing bold meets italic on top and becomes literal; the italic pair then matches, and
    // the opening bold stays unpaired.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        if (t.name.isEmpty())
            continue;
        if (!t.closing) {
            open.append(i);
        } else if (!open.isEmpty() && tokens[open.last()].name == t.name) {
            t.paired = true;
            tokens[open.takeLast()].paired = true;
        } else {
            t.name.clear();
        }
    }
}

// Escapes literal text, except the character references already in it: outside strings are escaped once by
// escapeText before they join the game's text, and must not show their "&amp;" here.
QString escapeLiteral(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&(?:amp|lt|gt|quot|apos|nbsp|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});"));
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only the text between references is escaped, so a bare ampersand is converted while a
        // finished reference passes through unchanged.
        out += escapeText(text.mid(last, m.capturedStart() - last));
        out += m.captured(0);
        last = m.capturedEnd();
    }
    out += escapeText(text.mid(last));
    return out;
}

QString escapeWithBreaks(const QString& text)
{
    QString out = escapeLiteral(text);
    // Runs after escaping, which would otherwise turn the break tags into visible text. The
    // two-character line end is replaced first so that it gives one break, not two.
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    out.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return out;
}

} // namespace

QString toStyledText(const QString& gameText)
{
    QList<Token> tokens = tokenize(gameText);
    pairTags(tokens);
    QList<const Token*> open;
    QString out;
    for (const Token& t : tokens) {
        // An opening tag that never closed still has its name, so the paired flag must be tested
        // too.
        if (t.name.isEmpty() || !t.paired)
            out += escapeWithBreaks(t.literal);
        else if (!t.closing) {
            out += openTag(t);
            open.append(&t);
        } else {
            // The stack cannot be empty here: a closing tag is paired only with an opening tag
            // before it, and that one was pushed.
            out += closeTag(*open.takeLast());
        }
    }
    return out;
}

QString escapeText(const QString& outside)
{
    QString out;
    out.reserve(outside.size());
    for (const QChar c : outside) {
        // Works in one pass over the input, so the ampersands it adds are not escaped again. With
        // the angle brackets gone, tokenize() finds no tags in outside text.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace orb
