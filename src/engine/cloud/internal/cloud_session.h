#pragma once
// The signed-in player's session on the device is a secret: it is written only to a file that the owner
// alone may read (0600 from the moment it exists), replaced atomically.
#include <QByteArray>
#include <QString>

namespace orb::internal {

bool writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace orb::internal
