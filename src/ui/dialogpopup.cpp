/*
 * Drives one card from showing to removal. InitDialog with a text and a type ends an older card's
 * fade, starts the fade-in and lets SetDialogMessageType take colours, icon and place from the
 * table and schedule the fade-out, whose end emits finished. The table is held by pointer, so it
 * must outlive the card's use of it.
 */
#include "ui/dialogpopup.h"

#include <QMetaEnum>

#include "engine/base/log.h"
#include "engine/base/richtext.h"
#include "engine/time/tween.h"

namespace orb {

namespace {
const QString kFadeId = QStringLiteral("pop_up_open");
}

DialogPopup::DialogPopup(const QList<DialogSettings>* table, double containerHeight, QObject* parent)
    : QObject(parent), table_(table), rect_(new RectTransform(&container_))
{
    container_.setHeight(containerHeight);
    container_.setPivot({0.5, 0.5});
    rect_->setAnchorMin({0.5, 0.5});
    rect_->setAnchorMax({0.5, 0.5});
}

// The fade-out's callback captures this, so it must not outlive the card.
DialogPopup::~DialogPopup() { tweens::killTarget(this); }

void DialogPopup::setOpacity(double o)
{
    if (o == opacity_)
        return;
    opacity_ = o;
    emit opacityChanged();
}

void DialogPopup::setText(const QString& text)
{
    rawText_ = text;
    text_ = toStyledText(text);
}

// The older fade must be completed before SetDialogMessageType starts this card's own under the
// same id, or the card would end itself.
void DialogPopup::InitDialog(const QString& text, EnumDialogMessageType type)
{
    // Showing a new card ends every older one at once, so at most one is visible.
    if (tweens::isRunning(kFadeId))
        tweens::complete(kFadeId);
    tweens::fade(this, 1.0, 0.25);
    setText(text);
    SetDialogMessageType(type, EnumDialogMessagePosition::PreSet, 0);
    emit changed();
}

void DialogPopup::InitDialog(const QString& text, EnumDialogMessageType type, EnumDialogMessagePosition position)
{
    // Sets text, type and place only: no look is read from the table and no fade starts.
    setText(text);
    type_ = type;
    SetDialogPosition(position, 0);
    emit changed();
}

void DialogPopup::SetDialogMessageType(EnumDialogMessageType type, EnumDialogMessagePosition position, int offset)
{
    type_ = type;
    const DialogSettings* row = nullptr;
    for (const DialogSettings& s : *table_)
        if (s.EnumType == type) {
            row = &s;
            break;
        }
    if (!row) {
        log::warning(QStringLiteral("The dialog has no look for the message type [%1]")
                         .arg(QString::fromLatin1(QMetaEnum::fromType<EnumDialogMessageType>().valueToKey(int(type)))));
        emit changed();
        return;
    }
    icon_ = row->SpriteIcon;
    iconScale_ = row->Scale.isEmpty() ? 1.0 : row->Scale.first();
    iconColor_ = QColor(row->SpriteIconColor);
    textColor_ = QColor(row->TextColor);
    if (position == EnumDialogMessagePosition::PreSet) {
        position = row->EnumPosition;
        offset = row->OffSet;
    }
    SetDialogPosition(position, offset);
    dialogColor_ = QColor(row->DialogColor);
    emit changed();
    // The delay counts from this call, so it includes the 0.25 fade-in: with the default 2.0 the
    // card is gone after 2.25.
    tweens::fade(this, 0.0, 0.25).delay(row->DelayBeforeFade).id(kFadeId).onComplete([this] { emit finished(this); });
}

void DialogPopup::SetDialogPosition(EnumDialogMessagePosition position, int offset)
{
    // Other positions, such as Center, move nothing and ignore the offset.
    if (position == EnumDialogMessagePosition::Top)
        RectTransformExtension::MoveTop(rect_, offset);
    else if (position == EnumDialogMessagePosition::Bottom)
        RectTransformExtension::MoveBottom(rect_, offset);
}

// The view measures down from the container's top edge; the rectangles measure up from its middle.
double DialogPopup::centerY() const { return container_.yMax() - rect_->y(); }

} // namespace orb
