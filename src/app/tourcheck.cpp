#include "app/tourcheck.h"

#include <QColor>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>

namespace orb {

namespace {
// Canvas pixels a text may pass its holder's edge by (anti-aliasing, rounding of the scaled canvas).
constexpr double kSlack = 2.0;

bool marked(const QQuickItem* item, const char* property)
{
    for (; item; item = item->parentItem())
        if (item->property(property).toBool())
            return true;
    return false;
}

double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Shown: visible, not transparent, its centre inside the window and not cut away by a clipping holder (a
// list's rows scrolled out of it).
bool shown(const QQuickItem* item, const QRectF& window)
{
    if (!item->isVisible() || effectiveOpacity(item) < 0.01)
        return false;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!window.contains(rect.center()))
        return false;
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(rect.center()))
            return false;
    return true;
}

// What a text is drawn in: the nearest box a player sees around it (a filled or framed rectangle, a picture,
// a clipping area); rows, columns and plain items only place it. A text in none is held by its parent.
const QQuickItem* holderOf(const QQuickItem* text)
{
    for (const QQuickItem* up = text->parentItem(); up; up = up->parentItem()) {
        if (up->width() <= 0)
            continue;
        if (up->clip() || up->inherits("QQuickImage"))
            return up;
        if (up->inherits("QQuickRectangle")) {
            const QColor fill = up->property("color").value<QColor>();
            const QObject* border = up->property("border").value<QObject*>();
            if (fill.alpha() > 0 || (border && border->property("width").toDouble() > 0))
                return up;
        }
    }
    QQuickItem* parent = text->parentItem();
    while (parent && parent->width() <= 0)
        parent = parent->parentItem();
    return parent;
}

// How a fault names an item: its own name, else its nearest named holder's.
QString label(const QQuickItem* item)
{
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            return up == item ? up->objectName() : up->objectName() + QStringLiteral("/text");
    return QStringLiteral("(unnamed)");
}

// What a player reads: styled text without its tags and entities.
QString plain(QString text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    text.remove(tags);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// An untranslated interface text as a pattern of what it shows: its %1… filled by anything.
// A Latin word that is no English left over: a brand's own name, or a key as its cap reads.
bool keptInLatin(const QString& word)
{
    static const QSet<QString> kept{QStringLiteral("orbitune"), QStringLiteral("facebook"), QStringLiteral("apple"),
                                    QStringLiteral("tab"), QStringLiteral("enter"), QStringLiteral("esc")};
    return kept.contains(word.toLower());
}

bool hasLatinWord(const QString& text)
{
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = latinWord.globalMatch(text); it.hasNext();)
        if (!keptInLatin(it.next().captured()))
            return true;
    return false;
}

QRegularExpression shownAs(const QString& source)
{
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+"));
    QString pattern;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        pattern += QRegularExpression::escape(source.mid(from, m.capturedStart() - from)) + QStringLiteral(".*");
        from = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(source.mid(from));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), QRegularExpression::DotMatchesEverythingOption);
}

void collectTexts(QQuickItem* item, QList<QQuickItem*>& texts, QList<QQuickItem*>& starts)
{
    if (item->inherits("QQuickText"))
        texts << item;
    if (item->property("readingStart").toBool())
        starts << item;
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts, starts);
}
} // namespace

QString TextLookups::translate(const char* context, const char* sourceText, const char* disambiguation, int) const
{
    if (!sourceText || !*sourceText)
        return {};
    Lookup lookup{context, sourceText, disambiguation};
    const QByteArray key = lookup.context + '\0' + lookup.source + '\0' + lookup.disambiguation;
    QMutexLocker lock(&mutex_);
    if (!seen_.contains(key)) {
        seen_.insert(key);
        lookups_ << std::move(lookup);
    }
    return {};
}

QList<TextLookups::Lookup> TextLookups::lookups() const
{
    QMutexLocker lock(&mutex_);
    return lookups_;
}

TourCheck::TourCheck(QString language) : language_(std::move(language))
{
    QCoreApplication::installTranslator(&lookups_);
}

TourCheck::~TourCheck() { QCoreApplication::removeTranslator(&lookups_); }

QStringList TourCheck::faults(QQuickWindow* window) const
{
    QStringList found;
    if (!window || !window->contentItem())
        return found;
    const QRectF area(0, 0, window->width(), window->height());
    const bool rightToLeft = language_ == QLatin1String("ar");
    const bool translated = language_ != QLatin1String("en");

    // The interface texts that have no translation in this language, as the patterns of what they show.
    QList<QRegularExpression> untranslated;
    static const QRegularExpression letter(QStringLiteral("[^\\W\\d_]"));
    static const QRegularExpression placeholders(QStringLiteral("%L?\\d+"));
    if (translated)
        for (const TextLookups::Lookup& l : lookups_.lookups()) {
            const QString source = QString::fromUtf8(l.source);
            if (!QString(source).remove(placeholders).contains(letter))
                continue; // nothing to read in any language
            const QString answer = QCoreApplication::translate(l.context.constData(), l.source.constData(),
                                                               l.disambiguation.isEmpty() ? nullptr : l.disambiguation.constData());
            if (answer == source)
                untranslated << shownAs(plain(source));
        }

    QList<QQuickItem*> texts, starts;
    collectTexts(window->contentItem(), texts, starts);
    // What the screen shows as names is data wherever else it appears too ("Welcome, NAME!").
    QStringList names;
    for (QQuickItem* text : std::as_const(texts)) {
        const QString name = plain(text->property("text").toString());
        if (name.size() > 1 && marked(text, "isName") && shown(text, area))
            names << name;
    }

    for (QQuickItem* start : starts) {
        if (!shown(start, area))
            continue;
        const double centre = start->mapRectToScene(QRectF(0, 0, start->width(), start->height())).center().x();
        if (rightToLeft ? centre <= area.width() / 2 : centre >= area.width() / 2)
            found << QStringLiteral("%1: starts a row but sits on the %2 half (centre x=%3)")
                         .arg(label(start), rightToLeft ? QStringLiteral("left") : QStringLiteral("right"))
                         .arg(qRound(centre));
    }

    for (QQuickItem* text : texts) {
        const QString shownText = plain(text->property("text").toString());
        if (shownText.isEmpty() || !shown(text, area))
            continue;
        const QString name = label(text);

        // Fits: an elided text does; otherwise what it draws lies within its own box and its holder's width.
        if (!text->property("truncated").toBool()) {
            const double drawn = text->property("contentWidth").toDouble();
            const double width = text->width();
            if (drawn > width + kSlack)
                found << QStringLiteral("%1: \"%2\" is %3 wide in a box of %4").arg(name, shownText).arg(qRound(drawn)).arg(qRound(width));
            const QQuickItem* holder = holderOf(text);
            if (holder) {
                // Where the drawn line lies inside the text's box follows its (mirrored) alignment.
                const int align = text->property("effectiveHorizontalAlignment").toInt();
                const double left = align == Qt::AlignRight     ? width - drawn
                                  : align == Qt::AlignHCenter ? (width - drawn) / 2
                                                              : 0;
                const QRectF inHolder = text->mapRectToItem(holder, QRectF(std::min(0.0, left), 0, std::max(drawn, width), 1));
                if (inHolder.left() < -kSlack || inHolder.right() > holder->width() + kSlack)
                    found << QStringLiteral("%1: \"%2\" runs out of its holder (%3 to %4 in 0 to %5)")
                                 .arg(name, shownText)
                                 .arg(qRound(inHolder.left()))
                                 .arg(qRound(inHolder.right()))
                                 .arg(qRound(holder->width()));
            }
        }

        if (!translated || marked(text, "isName"))
            continue;
        bool english = false;
        for (const QRegularExpression& pattern : untranslated)
            if (pattern.match(shownText).hasMatch()) {
                english = true;
                break;
            }
        QString withoutNames = shownText;
        for (const QString& name : std::as_const(names))
            withoutNames.replace(name, QStringLiteral(" "));
        if (english || (rightToLeft && hasLatinWord(withoutNames)))
            found << QStringLiteral("%1: \"%2\" is left in English").arg(name, shownText);
    }
    return found;
}

} // namespace orb
