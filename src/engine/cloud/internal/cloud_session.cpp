#include "engine/cloud/internal/cloud_session.h"

#include "engine/base/files.h"
#include "engine/base/log.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace orb::internal {

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // The platform's writeAll cannot restrict permissions, so the file is made here: the temporary file is
    // closed to others while still empty, then renamed over the old one.
    Files::makeDirs(QFileInfo(path).absolutePath());
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    QFile file(temp);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok || std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        log::warning(QStringLiteral("Cannot write the session file %1").arg(path));
        return false;
    }
    return true;
}

} // namespace orb::internal
