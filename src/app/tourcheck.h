#pragma once
// The tour's reading check of a screen, in the tour's interface language:
// - the items that start a row in reading order (marked `readingStart: true` in QML: a back button, a first
//   tab, a table's first column) sit on the reading side's half of the window (the right half right to left);
// - no text is wider than the item that holds it (an elided text fits);
// - in a translated language, no text is left in English: no text equal to an interface text that has no
//   translation, and, right to left, no Latin word. Texts marked `isName: true` (or inside such an item) are
//   data (names, titles, addresses) and stay as they came.
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QTranslator>

class QQuickItem;
class QQuickWindow;

namespace orb {

// Hears every lookup of an interface text and answers none, so the check knows the English texts the screens
// asked for; the real translations answer as before.
class TextLookups : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }
    struct Lookup {
        QByteArray context, source, disambiguation;
        bool operator==(const Lookup&) const = default;
    };
    QList<Lookup> lookups() const;

private:
    mutable QMutex mutex_;
    mutable QSet<QByteArray> seen_;
    mutable QList<Lookup> lookups_;
};

class TourCheck {
public:
    // Installs the lookup recorder: made before the scenes, so that it hears their first texts.
    explicit TourCheck(QString language);
    ~TourCheck();
    TourCheck(const TourCheck&) = delete;
    TourCheck& operator=(const TourCheck&) = delete;

    // One line per fault on the window as it is shown: "ITEM: what is wrong".
    QStringList faults(QQuickWindow* window) const;

private:
    QString language_;
    TextLookups lookups_;
};

} // namespace orb
