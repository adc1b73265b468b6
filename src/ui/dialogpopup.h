#pragma once
// One dialog pop-up card: fades in, stays for its type's time, fades out and asks to be removed. Its look per
// message type comes from the settings table, so callers pass only a text and a type.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include "engine/scene/recttransform.h"
#include "engine/base/json.h"
#include "core/uienums.h"

namespace orb {

struct DialogSettings {
    Q_GADGET
    Q_PROPERTY(orb::uienums::EnumDialogMessageType EnumType MEMBER EnumType)
    Q_PROPERTY(orb::uienums::EnumDialogMessagePosition EnumPosition MEMBER EnumPosition)
    Q_PROPERTY(QString DialogColor MEMBER DialogColor)
    Q_PROPERTY(QString TextColor MEMBER TextColor)
    Q_PROPERTY(QString SpriteIcon MEMBER SpriteIcon)
    Q_PROPERTY(QString SpriteIconColor MEMBER SpriteIconColor)
    Q_PROPERTY(QList<double> Scale MEMBER Scale)
    Q_PROPERTY(int OffSet MEMBER OffSet)
    Q_PROPERTY(float DelayBeforeFade MEMBER DelayBeforeFade)
public:
    bool operator==(const DialogSettings&) const = default;
    EnumDialogMessageType EnumType = EnumDialogMessageType::Alert;
    EnumDialogMessagePosition EnumPosition = EnumDialogMessagePosition::Center;
    QString DialogColor = QStringLiteral("#ffffff");
    QString TextColor = QStringLiteral("#000000");
    QString SpriteIcon;
    QString SpriteIconColor = QStringLiteral("#ffffff");
    QList<double> Scale{1.0, 1.0, 1.0};
    int OffSet = 0;
    float DelayBeforeFade = 2.0f;
};

class DialogPopup : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed)
    Q_PROPERTY(double iconScale READ iconScale NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor dialogColor READ dialogColor NOTIFY changed)
    Q_PROPERTY(orb::uienums::EnumDialogMessageType type READ type NOTIFY changed)
    // Centre of the card, measured down from the container's top edge, in canvas units.
    Q_PROPERTY(double centerY READ centerY NOTIFY changed)
public:
    DialogPopup(const QList<DialogSettings>* table, double containerHeight, QObject* parent = nullptr);
    ~DialogPopup() override;

    void InitDialog(const QString& text, EnumDialogMessageType type);
    void InitDialog(const QString& text, EnumDialogMessageType type, EnumDialogMessagePosition position);
    void SetDialogMessageType(EnumDialogMessageType type, EnumDialogMessagePosition position, int offset);
    void SetDialogPosition(EnumDialogMessagePosition position, int offset);

    QString text() const { return text_; }
    QString rawText() const { return rawText_; }
    double opacity() const { return opacity_; }
    void setOpacity(double o);
    QString icon() const { return icon_; }
    QColor iconColor() const { return iconColor_; }
    double iconScale() const { return iconScale_; }
    QColor textColor() const { return textColor_; }
    QColor dialogColor() const { return dialogColor_; }
    EnumDialogMessageType type() const { return type_; }
    double centerY() const;

signals:
    void changed();
    void opacityChanged();
    // The card has faded out and should be removed from its container.
    void finished(orb::DialogPopup* self);

private:
    void setText(const QString& text);
    const QList<DialogSettings>* table_;
    RectTransform container_; // PopMessageContainer: the whole canvas
    RectTransform* rect_;     // the card, anchored at the container's middle
    QString text_, rawText_, icon_;
    double opacity_ = 0.0;
    QColor iconColor_{Qt::white}, textColor_{Qt::black}, dialogColor_{Qt::white};
    double iconScale_ = 1.0;
    EnumDialogMessageType type_ = EnumDialogMessageType::Alert;
};

} // namespace orb

ORB_JSON_RECORD(orb::DialogSettings)
