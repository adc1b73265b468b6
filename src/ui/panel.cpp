/*
 * Stores a panel's state and emits the matching signal only when a value differs, so writing the
 * same value again updates nothing.
 */
#include "ui/panel.h"

namespace orb {

Panel::Panel(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

void Panel::setActive(bool a)
{
    if (a == active_)
        return;
    active_ = a;
    emit activeChanged();
}

void Panel::setPos(QPointF p)
{
    if (p == pos_)
        return;
    pos_ = p;
    emit posChanged();
}

void Panel::setOpacity(double o)
{
    if (o == opacity_)
        return;
    opacity_ = o;
    emit opacityChanged();
}

} // namespace orb
