// Runs a test program of the game's services (accounts, leaderboards, duels) with the settings each test gives
// and nothing from the environment of the developer's shell.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    for (const char* name : {"ORBITUNE_WEB_URL", "ORBITUNE_WEB_CREDENTIALS", "ORBITUNE_WATCH_URL", "ORBITUNE_CLOUD_URL",
                             "ORBITUNE_DATA_DIR", "ORBITUNE_CLOUD_ADMIN_KEY"})
        qunsetenv(name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
