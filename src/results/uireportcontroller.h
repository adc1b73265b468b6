#pragma once
// The answer report of a result panel: one row per question played in the round or level, with the question,
// the right answer, the clip's thumbnail (a link to the video's watch page) and whether the player was right,
// wrong or ran out of time. Rows keep their own copy of everything they show, so they outlive the slot pool,
// which is emptied when the next round starts.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include "video/videopolling.h"

namespace orb {

// One row as it is drawn.
class AnswerReportBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Question MEMBER Question CONSTANT)
    Q_PROPERTY(QString Answer MEMBER Answer CONSTANT)
    Q_PROPERTY(QString VideoImage MEMBER VideoImage CONSTANT)   // a data address of the thumbnail's copy
    Q_PROPERTY(QString CorrectWrongImage MEMBER CorrectWrongImage CONSTANT)
    Q_PROPERTY(QColor MarkColor MEMBER MarkColor CONSTANT)
    Q_PROPERTY(QColor ImagePanel MEMBER ImagePanel CONSTANT)
    Q_PROPERTY(QString YouTubeId MEMBER YouTubeId CONSTANT)
    Q_PROPERTY(double opacity MEMBER opacity NOTIFY opacityChanged)
public:
    using QObject::QObject;
    QString Question, Answer, VideoImage, CorrectWrongImage, YouTubeId;
    QColor MarkColor, ImagePanel;
    double opacity = 1.0;

signals:
    void opacityChanged();
};

struct UIReportSettings {
    Q_GADGET
    Q_PROPERTY(QString Correct MEMBER Correct)
    Q_PROPERTY(QString Wrong MEMBER Wrong)
    Q_PROPERTY(QString TimeOut MEMBER TimeOut)
    Q_PROPERTY(QString CorrectColor MEMBER CorrectColor)
    Q_PROPERTY(QString WrongColor MEMBER WrongColor)
    Q_PROPERTY(QString TimeOutColor MEMBER TimeOutColor)
public:
    QString Correct = QStringLiteral("qrc:/assets/Graphics/Report/correct.svg");
    QString Wrong = QStringLiteral("qrc:/assets/Graphics/Report/wrong.svg");
    QString TimeOut = QStringLiteral("qrc:/assets/Graphics/Report/timeout.svg");
    QString CorrectColor = QStringLiteral("#1f5c3a");
    QString WrongColor = QStringLiteral("#5c1f2e");
    QString TimeOutColor = QStringLiteral("#5c4a1f");
};

class UIReportController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> rows READ rows NOTIFY rowsChanged)
    // The result panel the report is laid over (its "ResultViewPortPosition" decides where).
    Q_PROPERTY(QString panel MEMBER panel_ NOTIFY rowsChanged)
public:
    using QObject::QObject;
    void configure(const UIReportSettings& s) { settings_ = s; }

    // One row per played slot, in slot order; slots never played get none. `unused` is kept for callers.
    void GenerateResultReport(const QList<VideoPolling>& videoSlots, int unused, const QString& panel);
    void DestoryReportPrefabs();
    // Rows start transparent; after 1 s they fade in one after another, 0.2 s each.
    void AnimateResults(const QList<AnswerReportBridge*>& rows);
    // Opens the video's watch page; an id that is not a video id opens nothing.
    Q_INVOKABLE void OnClick_YouTubeImage(const QString& youTubeId);

    // Styled text: "<b>A:</b> " + the answer title, escaped, with the parts in braces in bold.
    static QString answerText(const QString& correctAnswerTitle);
    static QString questionText(const QString& title);

    QList<AnswerReportBridge*> ReportRowsList;
    QList<QObject*> rows() const;

signals:
    void rowsChanged();

private:
    UIReportSettings settings_;
    QString panel_;
};

} // namespace orb
