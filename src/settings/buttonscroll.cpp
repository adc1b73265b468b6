/*
 * Turns press, move and release into at most one click.
 */
#include "settings/buttonscroll.h"

#include <QLineF>

namespace orb {

void ButtonScroll::pressed(QPointF at)
{
    pressed_ = true;
    dragged_ = false;
    start_ = at;
}

void ButtonScroll::moved(QPointF at)
{
    if (pressed_ && QLineF(start_, at).length() > dragThreshold)
        dragged_ = true;
}

void ButtonScroll::released(QPointF at, bool inside)
{
    // The release point counts as a last move, so a sudden jump beyond the threshold is no tap.
    moved(at);
    const bool tap = pressed_ && !dragged_ && inside;
    pressed_ = false;
    if (tap && interactable)
        emit clicked();
}

} // namespace orb
