/*
 * Starts the core tests headless by default: the platform, audio backend, application and
 * animation driver are set up in turn before gtest runs.
 */
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "engine/media/audio.h"
#include "engine/time/gameloop.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    orb::audio::selectBackend();
    QGuiApplication app(argc, argv);
    orb::GameLoop::instance().installAnimationDriver();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
