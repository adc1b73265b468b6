#pragma once
// The one place where a clip id from outside becomes a file name or an address.
#include <filesystem>
#include <string>
#include <string_view>

namespace orbitune::web {

// YouTube-style ids: 1..64 of [A-Za-z0-9_-]. Anything else is refused before it reaches a path.
bool isValidClipId(std::string_view id);

// Artist ids (MusicBrainz style): 1..64 of [A-Za-z0-9-].
bool isValidArtistId(std::string_view id);

// Where a clip's files live inside the data folder. The id must be valid.
std::filesystem::path clipVideoPath(const std::filesystem::path &dataDir, std::string_view id);
std::filesystem::path clipThumbnailPath(const std::filesystem::path &dataDir, std::string_view id);

// Address paths of a clip's media on this service. The id must be valid.
std::string streamPath(std::string_view id);
std::string watchPath(std::string_view id);
std::string thumbnailPath(std::string_view id);

}  // namespace orbitune::web
