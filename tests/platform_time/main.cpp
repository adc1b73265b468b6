// The clock tests run on a stepped game loop with Qt's animation driver on game time, as the app does.
#include "engine/time/gameloop.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  orb::GameLoop::instance().installAnimationDriver();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
