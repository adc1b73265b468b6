#pragma once
// The artist pictures of the file storage (served by artist_storage.h), generated: a PNG card in a colour
// taken from the id, with the artist's initials and name. Names come from a bank file (its "artists" array
// of {"mbid", "name"}), given with --artists; without one the card carries no name. Ids are checked (1-64
// of A-Z a-z 0-9 -) before anything is drawn.
#include <map>
#include <optional>
#include <string>

namespace cloud {

using ArtistNames = std::map<std::string, std::string>;   // id -> name

// Throws std::runtime_error for a file that cannot be read or is not such JSON.
ArtistNames loadArtistNames(const std::string& file);

// The PNG card; nullopt for an id that is not acceptable.
std::optional<std::string> artistCardPng(const std::string& id, const std::string& name);

} // namespace cloud
