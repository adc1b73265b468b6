// Runs the service tests on the stepped clock, with the settings each test gives and nothing from the
// environment of the developer's shell.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "engine/base/prefs.h"

int main(int argc, char** argv)
{
    for (const char* name : {"ORBITUNE_WEB_URL", "ORBITUNE_WEB_CREDENTIALS", "ORBITUNE_WATCH_URL", "ORBITUNE_CLOUD_URL"})
        qunsetenv(name);
    QCoreApplication app(argc, argv);
    // Error reports read this installation's id from the preference store: a store of the run's own.
    QTemporaryDir prefs;
    orb::PreferenceStore::instance().open(QDir(prefs.path()).filePath(QStringLiteral("prefs.json")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
