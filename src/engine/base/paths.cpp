#include "engine/base/paths.h"

#include "engine/base/settings.h"

#include <QCoreApplication>
#include <QDir>

namespace orb {

QString Paths::dataDir() { return Settings::instance().dataDir(); }
QString Paths::persistentDir() { return QDir(dataDir()).filePath(QStringLiteral("persistent")); }
QString Paths::cacheDir() { return QDir(dataDir()).filePath(QStringLiteral("cache")); }

QString Paths::shareDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orbitune"));
}

} // namespace orb
