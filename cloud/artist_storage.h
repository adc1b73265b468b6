#pragma once
// The file storage's face for the artist pictures, over the hosted storage's public protocol, so that its
// own SDKs work here too: "GET /v0/b/{bucket}/o/artists_images%2F{id}.png" answers the object's metadata
// (with its download token), with "alt=media" the picture itself, and "GET /v0/b/{bucket}/o?prefix=..."
// lists the pictures of the bank's artists. Pictures are public: no access rule applies and the download
// token names the object rather than guarding it, but a wrong one is refused as the hosted storage does.
#include "artist_cards.h"

#include <memory>

namespace httpcore {
class Server;
}

namespace cloud {

void registerArtistStorage(httpcore::Server& server, std::shared_ptr<const ArtistNames> names);

} // namespace cloud
