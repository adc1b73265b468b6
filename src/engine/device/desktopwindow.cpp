#include "engine/device/desktopwindow.h"

#include "engine/base/log.h"
#include "engine/base/prefs.h"
#include "engine/time/gameloop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace orb {
namespace {

const QString kX = QStringLiteral("WindowX");
const QString kY = QStringLiteral("WindowY");
const QString kWidth = QStringLiteral("WindowWidth");
const QString kHeight = QStringLiteral("WindowHeight");
const QString kMaximized = QStringLiteral("WindowMaximized");
const QString kFullScreen = QStringLiteral("WindowFullScreen");

// A kept place counts as shown when this much of the window's top (where its title bar is) lies on a screen.
constexpr int kGrip = 48;

} // namespace

DesktopWindow::DesktopWindow(QWindow* window, QSize minimum, QSize initial, QObject* parent)
    : QObject(parent), window_(window), minimum_(minimum), initial_(initial.expandedTo(minimum))
{
    window_->setMinimumSize(minimum_);
    window_->installEventFilter(this);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(500);
    connect(&saveTimer_, &QTimer::timeout, this, &DesktopWindow::save);
    const auto changed = [this] {
        if (window_->windowStates() == Qt::WindowNoState && window_->isVisible())
            normal_ = window_->geometry();
        saveTimer_.start();
    };
    connect(window_, &QWindow::xChanged, this, changed);
    connect(window_, &QWindow::yChanged, this, changed);
    connect(window_, &QWindow::widthChanged, this, changed);
    connect(window_, &QWindow::heightChanged, this, changed);
    connect(window_, &QWindow::windowStateChanged, this, [this, changed](Qt::WindowState state) {
        if (state == Qt::WindowMaximized || state == Qt::WindowNoState)
            maximized_ = state == Qt::WindowMaximized;
        changed();
        emit fullScreenChanged();
    });
    connect(window_, &QWindow::visibilityChanged, this, &DesktopWindow::updateFocus);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopWindow::updateFocus);
}

QRect DesktopWindow::placeFor(QRect kept) const
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect home = primary ? primary->availableGeometry() : QRect(QPoint(0, 0), initial_);
    if (kept.isValid()) {
        kept.setSize(kept.size().expandedTo(minimum_));
        const QRect grip(kept.topLeft(), QSize(std::min(kept.width(), kGrip * 2), kGrip));
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect area = screen->availableGeometry();
            if (area.intersected(grip).width() * area.intersected(grip).height() >= grip.width() * grip.height() / 2) {
                kept.setSize(kept.size().boundedTo(area.size()).expandedTo(minimum_));
                return kept;
            }
        }
        log::info(QStringLiteral("The window's kept place is on no screen now: it opens on the main screen"));
    }
    QRect fresh(QPoint(0, 0), initial_.boundedTo(home.size()).expandedTo(minimum_));
    fresh.moveCenter(home.center());
    return fresh;
}

void DesktopWindow::show()
{
    PreferenceStore& prefs = PreferenceStore::instance();
    const QRect kept = prefs.hasKey(kWidth) ? QRect(prefs.getInt(kX), prefs.getInt(kY), prefs.getInt(kWidth), prefs.getInt(kHeight))
                                            : QRect();
    normal_ = placeFor(kept);
    window_->setGeometry(normal_);
    maximized_ = prefs.getInt(kMaximized) == 1;
    if (prefs.getInt(kFullScreen) == 1)
        window_->showFullScreen();
    else if (maximized_)
        window_->showMaximized();
    else
        window_->showNormal();
    // The program becomes active only after the window is shown; until then it is not "away".
    shown_ = true;
}

bool DesktopWindow::fullScreen() const { return window_->windowStates().testFlag(Qt::WindowFullScreen); }

void DesktopWindow::toggleFullScreen()
{
    if (!fullScreen())
        window_->showFullScreen();
    else if (maximized_)
        window_->showMaximized();
    else
        leaveFullScreen();
}

void DesktopWindow::leaveFullScreen()
{
    const QRect back = normal_;
    window_->showNormal();
    // A window system may not know the place of a window that opened in full screen: once its own answer to
    // the change has arrived, the kept size and place are put back.
    QTimer::singleShot(0, window_, [window = window_, back] {
        if (window->windowStates() == Qt::WindowNoState)
            window->setGeometry(back);
    });
}

void DesktopWindow::save()
{
    saveTimer_.stop();
    PreferenceStore& prefs = PreferenceStore::instance();
    if (normal_.isValid()) {
        prefs.setInt(kX, normal_.x());
        prefs.setInt(kY, normal_.y());
        prefs.setInt(kWidth, normal_.width());
        prefs.setInt(kHeight, normal_.height());
    }
    prefs.setInt(kFullScreen, fullScreen() ? 1 : 0);
    prefs.setInt(kMaximized, maximized_ ? 1 : 0);
}

bool DesktopWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F11 && !key->isAutoRepeat()) {
            toggleFullScreen();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopWindow::updateFocus()
{
    if (!shown_)
        return;
    const QWindow::Visibility visibility = window_->visibility();
    const bool focused = QGuiApplication::applicationState() == Qt::ApplicationActive
                         && visibility != QWindow::Minimized && visibility != QWindow::Hidden;
    if (focused == focused_)
        return;
    focused_ = focused;
    // Away is also a pause, whose length the game measures: leaving loses the focus, then pauses; coming back
    // resumes (the time away is known), then regains the focus.
    GameLoop& loop = GameLoop::instance();
    if (!focused) {
        loop.notifyFocus(false);
        loop.notifyPause(true);
    } else {
        loop.notifyPause(false);
        loop.notifyFocus(true);
    }
}

} // namespace orb
