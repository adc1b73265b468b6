#pragma once
// The click rule of a button inside a scrolling list: a tap fires when the finger lifts over the button after
// a press that did not turn into a drag. Pointer leaving, a drag or a list taking the gesture fire nothing.
#include <QObject>
#include <QPointF>

namespace orb {

class ButtonScroll : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool interactable MEMBER interactable NOTIFY interactableChanged)
public:
    using QObject::QObject;

    Q_INVOKABLE void pressed(QPointF at);
    Q_INVOKABLE void moved(QPointF at);
    Q_INVOKABLE void released(QPointF at, bool inside);
    // The list took the gesture over (it scrolls).
    Q_INVOKABLE void canceled() { pressed_ = false; }

    bool interactable = true;
    double dragThreshold = 20; // canvas units a finger may wander and still tap

signals:
    void clicked();
    void interactableChanged();

private:
    bool pressed_ = false;
    bool dragged_ = false;
    QPointF start_;
};

} // namespace orb
