#pragma once
// The view-model of a scroll view: a viewport rectangle and the content rectangle that moves inside it.
// contentX / contentY are the content's anchored position. The horizontal normalised position is 0 when the
// content's left edge lies on the viewport's left edge and 1 when the right edges meet (values in between
// interpolate; content narrower than the viewport still follows the same rule).
#include <QObject>
#include <QPointer>

#include "engine/scene/recttransform.h"

namespace orb {

class ScrollView : public RectTransform {
    Q_OBJECT
    Q_PROPERTY(double horizontalNormalizedPosition READ horizontalNormalizedPosition WRITE
                   setHorizontalNormalizedPosition NOTIFY changed)
    Q_PROPERTY(double contentX READ contentX WRITE setContentX NOTIFY changed)
    Q_PROPERTY(double contentY READ contentY WRITE setContentY NOTIFY changed)
public:
    explicit ScrollView(QObject* parent = nullptr);

    // The content rectangle; it becomes a child of the viewport.
    RectTransform* content() const { return content_; }
    void setContent(RectTransform* content);

    double horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(double value);
    double contentX() const;
    void setContentX(double x);
    double contentY() const;
    void setContentY(double y);

private:
    QPointer<RectTransform> content_;
};

} // namespace orb
