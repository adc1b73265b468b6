// Runs the gameplay tests on the stepped clock with a throw-away data folder.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "engine/media/pictures.h"
#include "engine/media/audio.h"
#include "engine/time/gameloop.h"
#include "engine/base/prefs.h"
#include "engine/media/videoframe.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    // Qt Multimedia's ffmpeg back-end crashes without an audio device; GStreamer plays the demo clips well.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    orb::audio::selectBackend();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    orb::GameLoop::instance().installAnimationDriver();
    orb::registerVideoTypes();
    orb::registerPictureTypes();
    QTemporaryDir data;
    qputenv("ORBITUNE_DATA_DIR", data.path().toUtf8());
    orb::PreferenceStore::instance().open(data.filePath(QStringLiteral("prefs.json")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
