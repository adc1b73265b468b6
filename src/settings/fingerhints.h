#pragma once
// The finger hints that teach a gesture: a finger bouncing on the spot (a tap) and a finger moving along an
// arc (a swipe). Each hint animates on the game clock and removes itself at the end; disabling one ends its
// animation at once.
#include <QList>
#include <QObject>
#include <QPointF>

#include "engine/scene/component.h"

namespace orb {

class FingerHint : public QObject {
    Q_OBJECT
    Q_PROPERTY(double x MEMBER x NOTIFY changed)
    Q_PROPERTY(double y MEMBER y NOTIFY changed)
    Q_PROPERTY(double opacity MEMBER opacity NOTIFY changed)
    Q_PROPERTY(bool arc MEMBER arc CONSTANT)
public:
    using QObject::QObject;
    double x = 0, y = 0, opacity = 1;
    bool arc = false;
signals:
    void changed();
};

struct FingerHintSettings {
    Q_GADGET
    Q_PROPERTY(int LoopNumber MEMBER LoopNumber)
    Q_PROPERTY(double BounceDuration MEMBER BounceDuration)
    Q_PROPERTY(double BounceHeight MEMBER BounceHeight)
    Q_PROPERTY(double FadeOutDuration MEMBER FadeOutDuration)
    Q_PROPERTY(double ArvMovDuration MEMBER ArvMovDuration)
    Q_PROPERTY(double BetweenDelay MEMBER BetweenDelay)
    Q_PROPERTY(double StartingDelay MEMBER StartingDelay)
    Q_PROPERTY(double RectFingerArcPositionX MEMBER RectFingerArcPositionX)
    Q_PROPERTY(double RectFingerArcPositionY MEMBER RectFingerArcPositionY)
public:
    int LoopNumber = 8;
    double BounceDuration = 0.75;
    double BounceHeight = 25; // canvas units down
    double FadeOutDuration = 0.5;
    double ArvMovDuration = 1.0;
    double BetweenDelay = 0.25;
    double StartingDelay = 1.0;
    // Where the start hint's arc begins (canvas units): on the main menu's dial.
    double RectFingerArcPositionX = 300;
    double RectFingerArcPositionY = 820;
};

class FingerHints : public Component {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> hints READ hintObjects NOTIFY hintsChanged)
public:
    void configure(const FingerHintSettings& settings) { settings_ = settings; }

    FingerHint* InstantiateFingerBounce(QPointF at);
    FingerHint* InstantiateFingerArcMovement(QPointF at);
    // Ends a hint's animation at once and removes it.
    void Disable(FingerHint* hint);
    void DisableAll();
    QPointF arcHintPosition() const { return {settings_.RectFingerArcPositionX, settings_.RectFingerArcPositionY}; }

    QList<FingerHint*> hints() const { return hints_; }

signals:
    void hintsChanged();

private:
    FingerHint* add(QPointF at, bool arc);
    void remove(FingerHint* hint);
    QList<QObject*> hintObjects() const { return {hints_.begin(), hints_.end()}; }

    FingerHintSettings settings_;
    QList<FingerHint*> hints_;
};

} // namespace orb
