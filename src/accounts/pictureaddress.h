#pragma once
// Which picture a stored address names, checked in one place before anything is shown or downloaded: a web
// picture (an https address, or one under the social network's configured endpoint), one of the game's own
// avatar pictures ("Graphics/Avatar/male/1"), or nothing usable. Addresses come from the database and from
// providers, so everything else is refused.
#include <QString>
#include <QStringList>

namespace orb {

enum class PictureKind { None, Web, Avatar };

PictureKind pictureKind(const QString& address);
// The image source of a built-in picture path ("" when there is no such picture).
QString avatarImageSource(const QString& path);
// The built-in avatar paths of one folder ("Graphics/Avatar/male"), in order.
QStringList avatarPaths(const QString& folder);
// The picture shown for a player without one, and the Facebook tile for a player not signed in with it.
QString emptyProfileImageSource();
QString facebookLoginImageSource();

} // namespace orb
