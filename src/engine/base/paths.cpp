/*
 * Derives the folders from the settings' data folder on each call; nothing is cached or created
 * here.
 */
#include "engine/base/paths.h"

#include "engine/base/settings.h"

#include <QDir>

namespace orb {

QString Paths::dataDir() { return Settings::instance().dataDir(); }
QString Paths::persistentDir() { return QDir(dataDir()).filePath(QStringLiteral("persistent")); }
QString Paths::cacheDir() { return QDir(dataDir()).filePath(QStringLiteral("cache")); }

} // namespace orb
