#include "results/uireportcontroller.h"

#include <QRegularExpression>
#include <algorithm>
#include <QUrl>

#include "engine/device/device.h"
#include "engine/base/ids.h"
#include "engine/device/images.h"
#include "engine/base/richtext.h"
#include "engine/base/settings.h"
#include "engine/time/tween.h"

namespace orb {

QString UIReportController::questionText(const QString& title)
{
    // Just the label carries markup; escaping makes an ampersand or angle bracket in the title
    // show as itself.
    return QStringLiteral("<b>") + tr("Q:") + QStringLiteral("</b> ") + escapeText(title);
}

QString UIReportController::answerText(const QString& correctAnswerTitle)
{
    // Escaped first, so only the braces (never markup in the title) become bold; a brace without its pair
    // stays a brace.
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    // The pattern allows no brace inside a pair, so "{a{b}" keeps its first brace and ends in a
    // bold b without braces.
    return QStringLiteral("<b>") + tr("A:") + QStringLiteral("</b> ") + escapeText(correctAnswerTitle).replace(braces, QStringLiteral("<b>\\1</b>"));
}

void UIReportController::GenerateResultReport(const QList<VideoPolling>& videoSlots, int, const QString& panel)
{
    panel_ = panel;
    DestoryReportPrefabs();
    // The pool hands out whichever clip is ready first, so slot order is not the order the player met them.
    QList<const VideoPolling*> played;
    for (const VideoPolling& slot : videoSlots)
        if (slot.IsPlayed)
            played.append(&slot);
    std::stable_sort(played.begin(), played.end(),
                     [](const VideoPolling* a, const VideoPolling* b) { return a->PlayOrder < b->PlayOrder; });
    for (const VideoPolling* s : played) {
        const VideoPolling& slot = *s;
        auto* row = new AnswerReportBridge(this);
        row->Question = questionText(slot.Title);
        row->Answer = answerText(slot.CorrectAnswerTitle);
        if (!slot.VideoSprite.isNull())
            row->VideoImage = QStringLiteral("data:image/jpeg;base64,") +
                              QString::fromLatin1(encodeJpeg(slot.VideoSprite.texture, 85).toBase64());
        row->YouTubeId = slot.YouTubeVideoID;
        if (slot.SelectedAnswer == 0) {
            row->CorrectWrongImage = settings_.TimeOut;
            row->MarkColor = QColor(Qt::yellow);
            row->ImagePanel = QColor(settings_.TimeOutColor);
        } else if (slot.SelectedAnswer == slot.CorrectAnswer) {
            row->CorrectWrongImage = settings_.Correct;
            row->MarkColor = QColor(Qt::green);
            row->ImagePanel = QColor(settings_.CorrectColor);
        } else {
            row->CorrectWrongImage = settings_.Wrong;
            row->MarkColor = QColor(Qt::red);
            row->ImagePanel = QColor(settings_.WrongColor);
        }
        ReportRowsList.append(row);
    }
    emit rowsChanged();
    AnimateResults(ReportRowsList);
}

void UIReportController::DestoryReportPrefabs()
{
    for (AnswerReportBridge* row : ReportRowsList) {
        // The fade is stopped first so that it cannot write to a row awaiting deletion. Deletion
        // is deferred because views may still hold the row until rowsChanged reaches them.
        tweens::killTarget(row);
        row->deleteLater();
    }
    ReportRowsList.clear();
    emit rowsChanged();
}

void UIReportController::AnimateResults(const QList<AnswerReportBridge*>& rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        rows[i]->opacity = 0.0;
        emit rows[i]->opacityChanged();
        // Each fade starts as the one before it ends: row 0 at 1.0 s, row 3 at 1.6 s.
        tweens::fade(rows[i], 1.0, 0.2).delay(1.0 + 0.2 * i);
    }
}

void UIReportController::OnClick_YouTubeImage(const QString& youTubeId)
{
    const auto id = checkId(IdKind::VideoId, youTubeId);
    if (!id)
        return;
    Device::instance().openUrl(QUrl(Settings::instance().watchUrl() + QString::fromLatin1(QUrl::toPercentEncoding(*id))));
}

QList<QObject*> UIReportController::rows() const
{
    QList<QObject*> out;
    for (AnswerReportBridge* r : ReportRowsList)
        out.append(r);
    return out;
}

} // namespace orb
