// The desktop window on the offscreen platform: F11 goes into and out of full screen back to the window's
// size and place, the state is kept for the next window, and minimising or hiding it takes the game's focus
// away (once per change) until it is shown again.
#include "testing.h"

#include "engine/base/prefs.h"
#include "engine/device/desktopwindow.h"
#include "engine/time/gameloop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override { orb::PreferenceStore::instance().open(dir.filePath(QStringLiteral("prefs.json"))); }
    void pressF11(QWindow& window)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
};

TEST_F(DesktopWindowTest, F11TogglesFullScreenAndTheStateIsKept)
{
    {
        QWindow window;
        orb::DesktopWindow desktop(&window, QSize(300, 400), QSize(432, 500));
        desktop.show();
        // The window system answers a move later, as it does a player's drag.
        bool moved = false;
        QObject::connect(&window, &QWindow::yChanged, &window, [&moved](int y) { moved = moved || y == 30; });
        window.setGeometry(40, 30, 400, 500);
        ASSERT_TRUE(orbtest::spinUntil([&] { return moved; }));
        pressF11(window);
        ASSERT_TRUE(orbtest::spinUntil([&] { return desktop.fullScreen(); }));
        pressF11(window);
        ASSERT_TRUE(orbtest::spinUntil([&] { return window.geometry() == QRect(40, 30, 400, 500); }))
            << "back to the window it was";
        pressF11(window);
        ASSERT_TRUE(orbtest::spinUntil([&] { return desktop.fullScreen(); }));
        desktop.save();
    }
    auto& prefs = orb::PreferenceStore::instance();
    EXPECT_EQ(prefs.getInt(QStringLiteral("WindowFullScreen")), 1);
    EXPECT_EQ(prefs.getInt(QStringLiteral("WindowWidth")), 400) << "the size outside full screen is the one kept";

    QWindow next;
    orb::DesktopWindow again(&next, QSize(300, 400), QSize(432, 500));
    again.show();
    EXPECT_TRUE(again.fullScreen());
    pressF11(next);
    ASSERT_TRUE(orbtest::spinUntil([&] { return !again.fullScreen() && next.geometry() == QRect(40, 30, 400, 500); }))
        << next.x() << "," << next.y() << " " << next.width() << "x" << next.height();
}

TEST_F(DesktopWindowTest, MinimisedOrHiddenTakesTheFocusAway)
{
    QWindow window;
    orb::DesktopWindow desktop(&window, QSize(300, 400), QSize(432, 500));
    desktop.show();
    QList<bool> notices;
    QObject::connect(&orb::GameLoop::instance(), &orb::GameLoop::focusChanged, &window,
                     [&notices](bool focused) { notices << focused; });
    ASSERT_TRUE(orbtest::spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    notices.clear();

    for (const auto& away : {std::function<void()>([&] { window.showMinimized(); }), std::function<void()>([&] { window.hide(); })}) {
        away();
        ASSERT_TRUE(orbtest::spinUntil([&] { return !desktop.focused(); }));
        window.showNormal();
        window.requestActivate();
        ASSERT_TRUE(orbtest::spinUntil([&] { return desktop.focused(); }));
    }
    EXPECT_EQ(notices, (QList<bool>{false, true, false, true}));
}

} // namespace
