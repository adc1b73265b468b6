#pragma once
// File operations; every component reaches the file system through these.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orb {

class Files {
public:
    static bool exists(const QString& path);
    static std::optional<QByteArray> readAll(const QString& path);   // nullopt when missing or unreadable
    // Replaces the file atomically, creating its parent folders; false (and a warning) on failure.
    static bool writeAll(const QString& path, const QByteArray& bytes);
    static bool makeDirs(const QString& dir);
    static bool remove(const QString& path);   // false when there was nothing to remove
    static QStringList list(const QString& dir);   // file names in dir, sorted; empty when missing
};

} // namespace orb
