#pragma once
// Who the signed-in player is stays private on the device: it is written only to a file that the owner
// alone may read (0600 from the moment it exists), replaced atomically. Its token lives in the keychain.
#include <QByteArray>
#include <QString>

namespace orb::internal {

bool writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace orb::internal
