/*
 * Checks ids against a fixed character set and length, and turns an id into file paths under the
 * media folder and into URL paths. The builders paste the id in unchecked, so callers validate
 * first; as neither dot nor slash is allowed, a valid id stays within one path component.
 */
#include "media_paths.h"

#include <algorithm>

namespace orbitune::web {
namespace {

bool isIdChar(char c, bool allowUnderscore) {
    // Spelled-out ranges keep the test to ASCII whatever the locale, unlike std::isalnum.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           (allowUnderscore && c == '_');
}

bool isValidId(std::string_view id, bool allowUnderscore) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [&](char c) { return isIdChar(c, allowUnderscore); });
}

}  // namespace

bool isValidClipId(std::string_view id) { return isValidId(id, true); }
bool isValidArtistId(std::string_view id) { return isValidId(id, false); }

std::filesystem::path clipVideoPath(const std::filesystem::path &dataDir, std::string_view id) {
    return dataDir / "media" / (std::string(id) + ".mp4");
}

std::filesystem::path clipThumbnailPath(const std::filesystem::path &dataDir, std::string_view id) {
    return dataDir / "media" / (std::string(id) + ".jpg");
}

std::string streamPath(std::string_view id) { return "/api/stream/" + std::string(id); }
std::string watchPath(std::string_view id) { return "/watch?v=" + std::string(id); }
std::string thumbnailPath(std::string_view id) { return "/vi/" + std::string(id) + "/mqdefault.jpg"; }

}  // namespace orbitune::web
