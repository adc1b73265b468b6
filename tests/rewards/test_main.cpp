// Runs the reward tests on the stepped clock with the real scene settings and a throw-away data folder.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "engine/media/audio.h"
#include "engine/time/gameloop.h"
#include "engine/media/videoframe.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"

int main(int argc, char** argv)
{
    // The platform must be set before QGuiApplication is constructed, because that is when Qt
    // picks its plugin. The graphics API likewise has to be chosen before the first Quick window
    // exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    orb::audio::selectBackend();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    orb::GameLoop::instance().installAnimationDriver();
    orb::registerVideoTypes();
    // Lives until main returns, so the folder outlasts the tests that write to it.
    QTemporaryDir data;
    qputenv("ORBITUNE_DATA_DIR", data.path().toUtf8());
    if (!orb::Settings::instance().load(orb::Settings::defaultScenePath()))
        return 2;
    orb::PreferenceStore::instance().open(data.filePath(QStringLiteral("prefs.json")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
