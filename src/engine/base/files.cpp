/*
 * Wraps Qt's file classes so that failures come back as return values, with a logged warning where
 * a write or a folder creation fails. Nothing is cached, so each call sees the disk as it is then.
 */
#include "engine/base/files.h"

#include "engine/base/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orb {

bool Files::exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

std::optional<QByteArray> Files::readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool Files::writeAll(const QString& path, const QByteArray& bytes)
{
    if (!makeDirs(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // QSaveFile fills a temporary file and puts it in place of the target only in commit(), so a
    // short write leaves the old file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        log::warning(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool Files::makeDirs(const QString& dir)
{
    if (QDir().mkpath(dir))
        return true;
    log::warning(QStringLiteral("Cannot create the folder \"%1\"").arg(dir));
    return false;
}

bool Files::remove(const QString& path) { return QFile::remove(path); }

QStringList Files::list(const QString& dir)
{
    // Hidden files are listed too, while subfolders are left out.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace orb
