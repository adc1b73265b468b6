#pragma once
// Identifiers from outside (user ids, artist ids, video ids, file names, picture addresses) are checked
// here before they become a database path segment, a file name or an address the system opens.
#include <QString>
#include <QUrl>
#include <optional>

namespace orb {

enum class IdKind { UserId, ArtistId, VideoId, FileName };

// The id when it is acceptable for its kind; otherwise nullopt and a warning naming the kind.
//   UserId   [A-Za-z0-9_-]{1,128}
//   ArtistId [A-Za-z0-9-]{1,64}   (MusicBrainz-style ids)
//   VideoId  [A-Za-z0-9_-]{1,32}
//   FileName not empty, no '/', '\' or NUL, not "." or ".."
std::optional<QString> checkId(IdKind kind, const QString& id);

// An http/https address with a host; nullopt (and a warning) otherwise.
std::optional<QUrl> checkPictureUrl(const QString& address);

// A checked id as one percent-encoded path segment.
QString pathSegment(const QString& checked);

} // namespace orb
