/*
 * Setters store a value and emit their signal only when it differs, so writing the current value
 * back notifies nobody. Positions are computed on each read from the parent found through QObject
 * ownership, with nothing cached, so a resized parent counts from the next read on. MoveTop and
 * MoveBottom work the other way: from a wanted distance to a parent edge they derive the anchored
 * y and write it through setY.
 */
#include "engine/scene/recttransform.h"

namespace orb {

RectTransform::RectTransform(QObject* parent) : QObject(parent) {}

void RectTransform::setAnchoredPosition(QPointF p)
{
    if (p == pos_)
        return;
    pos_ = p;
    emit changed();
}

void RectTransform::setWidth(double w)
{
    if (w == width_)
        return;
    width_ = w;
    emit changed();
}

void RectTransform::setHeight(double h)
{
    if (h == height_)
        return;
    height_ = h;
    emit changed();
}

void RectTransform::setAnchorMin(QPointF a)
{
    if (a == anchorMin_)
        return;
    anchorMin_ = a;
    emit changed();
}

void RectTransform::setAnchorMax(QPointF a)
{
    if (a == anchorMax_)
        return;
    anchorMax_ = a;
    emit changed();
}

void RectTransform::setPivot(QPointF p)
{
    if (p == pivot_)
        return;
    pivot_ = p;
    emit changed();
}

void RectTransform::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    emit activeChanged(on);
}

RectTransform* RectTransform::parentRect() const { return qobject_cast<RectTransform*>(parent()); }

QPointF RectTransform::localPosition() const
{
    const RectTransform* p = parentRect();
    if (!p)
        return pos_;
    // The anchor reference point: between the two anchors, at the pivot's share, in the parent's rectangle.
    const double ax = anchorMin_.x() + (anchorMax_.x() - anchorMin_.x()) * pivot_.x();
    const double ay = anchorMin_.y() + (anchorMax_.y() - anchorMin_.y()) * pivot_.y();
    // A parent 200 wide with pivot 0.5 has xMin -100; anchors 0 and 1 with an own pivot of 0.25
    // give ax 0.25, so ref.x is -100 + 50 = -50.
    const QPointF ref(p->xMin() + ax * p->width(), p->yMin() + ay * p->height());
    return ref + pos_;
}

QPointF RectTransform::worldPosition() const
{
    const RectTransform* p = parentRect();
    return p ? p->worldPosition() + localPosition() : localPosition();
}

namespace RectTransformExtension {

RectTransform* GetParent(const RectTransform* rect) { return rect ? rect->parentRect() : nullptr; }

void MoveTop(RectTransform* rect, double top)
{
    const RectTransform* parent = GetParent(rect);
    if (!parent)
        return;
    const double yMax = parent->yMax();
    const double aMax = rect->anchorMax().y(), aMin = rect->anchorMin().y();
    // For a centred parent with yMax 50 and top 10, both anchors at 0.5 give y 40, both at 1 give
    // -10: the same spot from different reference points.
    rect->setY(yMax * (aMax - aMin) + yMax - yMax * (2 * aMax - 1) - top);
}

void MoveBottom(RectTransform* rect, double bottom)
{
    const RectTransform* parent = GetParent(rect);
    if (!parent)
        return;
    const double yMin = parent->yMin();
    const double aMax = rect->anchorMax().y(), aMin = rect->anchorMin().y();
    rect->setY(yMin + yMin * (2 * aMax - 1) + bottom - yMin * (aMax - aMin));
}

} // namespace RectTransformExtension

} // namespace orb
