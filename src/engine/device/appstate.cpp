#include "engine/device/appstate.h"

#include <QGuiApplication>
#include <QWindow>

#include "engine/time/gameloop.h"

namespace orb {

AppStateFollower::AppStateFollower(QWindow* window, QObject* parent) : QObject(parent), window_(window)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { setApplicationActive(s == Qt::ApplicationActive); });
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
            setMinimised(v == QWindow::Minimized || v == QWindow::Hidden);
        });
    }
}

void AppStateFollower::setApplicationActive(bool active)
{
    active_ = active;
    follow();
}

void AppStateFollower::setMinimised(bool minimised)
{
    minimised_ = minimised;
    follow();
}

void AppStateFollower::follow()
{
    const bool away = !active_ || minimised_;
    if (away == away_)
        return;
    away_ = away;
    GameLoop& loop = GameLoop::instance();
    if (away) {
        loop.notifyFocus(false);
        loop.notifyPause(true);
    } else {
        loop.notifyPause(false);
        loop.notifyFocus(true);
    }
}

} // namespace orb
