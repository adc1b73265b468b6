#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "engine/base/prefs.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Qt Multimedia's ffmpeg back-end crashes without an audio device; GStreamer plays the demo clips well.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QGuiApplication app(argc, argv);
    // Error reports read this installation's id from the preference store: a store of the run's own.
    QTemporaryDir prefs;
    orb::PreferenceStore::instance().open(QDir(prefs.path()).filePath(QStringLiteral("prefs.json")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
