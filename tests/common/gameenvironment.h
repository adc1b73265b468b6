#pragma once
// The environment a test starts the game program with: headless, the shipped video back-end, our own servers on
// loopback, and its own data folder, so nothing of the developer's shell or player leaks in.
#include <QProcessEnvironment>
#include <QString>

namespace orbtest {

inline QProcessEnvironment gameEnvironment(const QString& webUrl, const QString& webCredentials, const QString& cloudUrl,
                                           const QString& dataDir = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QSG_RENDER_LOOP", "basic");
    env.insert("QT_MEDIA_BACKEND", "gstreamer");
    env.insert("ORBITUNE_WEB_URL", webUrl);
    env.insert("ORBITUNE_WEB_CREDENTIALS", webCredentials);
    env.insert("ORBITUNE_WATCH_URL", webUrl + "/watch?v=");
    env.insert("ORBITUNE_CLOUD_URL", cloudUrl);
    if (!dataDir.isEmpty())
        env.insert("ORBITUNE_DATA_DIR", dataDir);
    return env;
}

} // namespace orbtest
