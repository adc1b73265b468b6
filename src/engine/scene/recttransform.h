#pragma once
// The layout rectangle of an on-screen element, as a small view-model the screens' code moves around, and
// the placement helpers on it (RectTransformExtension).
//
// Coordinates have y pointing up. A rectangle's own space has its pivot at the origin, so its edges are
// xMin = -pivot.x * width ... xMax = (1 - pivot.x) * width (likewise in y). Its parent is the QObject parent
// when that is a RectTransform. The anchors (0..1 in each axis of the parent) fix a reference point in the
// parent's rectangle; the anchored position is the offset of the pivot from that point. With no parent
// rectangle the anchored position is the position in world space. There is no rotation or scale.
#include <QObject>
#include <QPointF>

namespace orb {

class RectTransform : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPointF anchoredPosition READ anchoredPosition WRITE setAnchoredPosition NOTIFY changed)
    Q_PROPERTY(double x READ x WRITE setX NOTIFY changed)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(QPointF anchorMin READ anchorMin WRITE setAnchorMin NOTIFY changed)
    Q_PROPERTY(QPointF anchorMax READ anchorMax WRITE setAnchorMax NOTIFY changed)
    Q_PROPERTY(QPointF pivot READ pivot WRITE setPivot NOTIFY changed)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
public:
    explicit RectTransform(QObject* parent = nullptr);

    QPointF anchoredPosition() const { return pos_; }
    void setAnchoredPosition(QPointF p);
    double x() const { return pos_.x(); }
    void setX(double x) { setAnchoredPosition({x, pos_.y()}); }
    double y() const { return pos_.y(); }
    void setY(double y) { setAnchoredPosition({pos_.x(), y}); }
    double width() const { return width_; }
    void setWidth(double w);
    double height() const { return height_; }
    void setHeight(double h);
    QPointF anchorMin() const { return anchorMin_; }
    void setAnchorMin(QPointF a);
    QPointF anchorMax() const { return anchorMax_; }
    void setAnchorMax(QPointF a);
    QPointF pivot() const { return pivot_; }
    void setPivot(QPointF p);
    bool isActive() const { return active_; }
    void setActive(bool on);

    // Edges in the rectangle's own space.
    double xMin() const { return -pivot_.x() * width_; }
    double xMax() const { return (1 - pivot_.x()) * width_; }
    double yMin() const { return -pivot_.y() * height_; }
    double yMax() const { return (1 - pivot_.y()) * height_; }

    RectTransform* parentRect() const;
    // The pivot in the parent's space, and in world space.
    QPointF localPosition() const;
    QPointF worldPosition() const;
    // A world point in this rectangle's own space.
    QPointF toLocal(QPointF world) const { return world - worldPosition(); }

signals:
    void changed();
    void activeChanged(bool active);

private:
    QPointF pos_;
    double width_ = 100, height_ = 100;
    QPointF anchorMin_{0.5, 0.5}, anchorMax_{0.5, 0.5}, pivot_{0.5, 0.5};
    bool active_ = true;
};

namespace RectTransformExtension {
// The parent when it is a rectangle, otherwise nullptr.
RectTransform* GetParent(const RectTransform* rect);
// Place `rect` vertically `top` units below its parent's top edge / `bottom` units above its parent's bottom
// edge; x is kept. Both need a parent rectangle (nothing happens without one).
void MoveTop(RectTransform* rect, double top);
void MoveBottom(RectTransform* rect, double bottom);
} // namespace RectTransformExtension

} // namespace orb
