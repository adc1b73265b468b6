/*
 * Scrolling moves the content's anchored x or y; the normalised position is not stored but derived
 * from the two left edges, in viewport space, at each read. The content's changes are forwarded as
 * the view's own.
 */
#include "engine/scene/scrollview.h"

namespace orb {

ScrollView::ScrollView(QObject* parent) : RectTransform(parent) {}

void ScrollView::setContent(RectTransform* content)
{
    if (content_)
        disconnect(content_, nullptr, this, nullptr);
    content_ = content;
    if (content_) {
        content_->setParent(this);
        connect(content_, &RectTransform::changed, this, &RectTransform::changed);
    }
    emit changed();
}

double ScrollView::horizontalNormalizedPosition() const
{
    if (!content_)
        return 0;
    const double hidden = content_->width() - width();
    // Equal widths leave nothing to scroll and would divide by zero.
    if (hidden == 0)
        return 0;
    const double contentLeft = content_->localPosition().x() + content_->xMin();
    return (xMin() - contentLeft) / hidden;
}

void ScrollView::setHorizontalNormalizedPosition(double value)
{
    if (!content_)
        return;
    const double hidden = content_->width() - width();
    const double contentLeft = content_->localPosition().x() + content_->xMin();
    // Viewport 100 and content 300 wide, both centred: value 1 wants the left edge at -50 - 200 =
    // -250. Values outside 0..1 are not clamped.
    const double wantedLeft = xMin() - value * hidden;
    content_->setX(content_->x() + (wantedLeft - contentLeft));
}

double ScrollView::contentX() const { return content_ ? content_->x() : 0; }

void ScrollView::setContentX(double x)
{
    if (content_)
        content_->setX(x);
}

double ScrollView::contentY() const { return content_ ? content_->y() : 0; }

void ScrollView::setContentY(double y)
{
    if (content_)
        content_->setY(y);
}

} // namespace orb
