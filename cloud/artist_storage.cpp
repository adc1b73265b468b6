#include "artist_storage.h"

#include "id_tokens.h"

#include <httpcore/http_server.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace cloud {

namespace {

using Json = nlohmann::json;

const std::string kFolder = "artists_images/";
constexpr int kMaxPage = 1000;   // the hosted storage's largest listing page
constexpr size_t kMaxPrefix = 1024;
constexpr size_t kMaxDelimiter = 16;

// What every answer shares: the bank's names and the moment the cards were first offered. The cards are
// drawn the same for the server's whole run, so they count as created then.
struct Objects {
    std::shared_ptr<const ArtistNames> names;
    std::string created;      // RFC 3339, UTC
    std::string generation;   // microseconds since the epoch, as the hosted storage writes generations

    std::string nameOf(const std::string& id) const
    {
        if (!names)
            return {};
        auto it = names->find(id);
        return it == names->end() ? std::string() : it->second;
    }
};

httpcore::Response storageError(int status, const std::string& message)
{
    return httpcore::Response::json(status, Json{{"error", {{"code", status}, {"message", message}}}}.dump());
}

// The object's download token, in the hosted storage's UUID form. It is derived from the bucket and name,
// since the pictures are public anyway; it only has to stay the same for an object.
std::string downloadToken(const std::string& bucket, const std::string& name)
{
    const std::string text = bucket + '\n' + name;
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < sizeof digest; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string rfc3339(std::chrono::system_clock::time_point t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
    return text;
}

Json metadata(const Objects& objects, const std::string& bucket, const std::string& id, size_t size)
{
    const std::string name = kFolder + id + ".png";
    return {{"kind", "storage#object"},
            {"name", name},
            {"bucket", bucket},
            {"generation", objects.generation},
            {"metageneration", "1"},
            {"contentType", "image/png"},
            {"timeCreated", objects.created},
            {"updated", objects.created},
            {"storageClass", "STANDARD"},
            {"size", std::to_string(size)},
            {"contentEncoding", "identity"},
            {"contentDisposition", "inline; filename*=utf-8''" + id + ".png"},
            {"cacheControl", "public, max-age=86400"},
            {"downloadTokens", downloadToken(bucket, name)}};
}

// One page of the listing: the bank's pictures whose names start with `prefix`; with a delimiter, names
// that go on past another delimiter are folded into their common prefix, as folders are.
Json listing(const Objects& objects, const std::string& bucket, const std::string& prefix,
             const std::string& delimiter, const std::string& after, int maxResults)
{
    std::vector<std::pair<std::string, bool>> entries;   // name, and whether it is a folded prefix
    if (objects.names) {
        for (const auto& [id, unused] : *objects.names) {
            const std::string name = kFolder + id + ".png";
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const size_t at = delimiter.empty() ? std::string::npos : name.find(delimiter, prefix.size());
            if (at == std::string::npos) {
                entries.emplace_back(name, false);
                continue;
            }
            // Names come sorted, so the names under one prefix come together.
            std::string folded = name.substr(0, at + delimiter.size());
            if (entries.empty() || entries.back().first != folded)
                entries.emplace_back(std::move(folded), true);
        }
    }
    Json prefixes = Json::array(), items = Json::array();
    std::string last;
    int taken = 0;
    bool more = false;
    for (const auto& [name, folded] : entries) {
        if (!after.empty() && name <= after)
            continue;
        if (taken == maxResults) {
            more = true;
            break;
        }
        ++taken;
        last = name;
        if (folded)
            prefixes.push_back(name);
        else
            items.push_back({{"name", name}, {"bucket", bucket}});
    }
    Json out = {{"kind", "storage#objects"}, {"prefixes", prefixes}, {"items", items}};
    if (more)
        out["nextPageToken"] = last;   // the page goes on after this name
    return out;
}

} // namespace

void registerArtistStorage(httpcore::Server& server, std::shared_ptr<const ArtistNames> names)
{
    const auto now = std::chrono::system_clock::now();
    auto objects = std::make_shared<Objects>(Objects{
        std::move(names), rfc3339(now),
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count())});

    // The client writes the folder separator encoded ("%2F"); the pattern sees the decoded path. A GET has
    // no body to take.
    server.route({.method = "GET",
                  .pattern = R"(/v0/b/([A-Za-z0-9._-]{1,128})/o/artists_images/([^/]{1,80})\.png)",
                  .bodyLimit = 0,
                  .handle = [objects](httpcore::Request& req) {
                      const std::string& bucket = req.match(1);
                      const std::string& id = req.match(2);
                      const std::string name = objects->nameOf(id);
                      const auto card = artistCardPng(id, name);
                      if (!card)
                          return storageError(400, "Invalid object name: an artist id is 1 to 64 of A-Z a-z 0-9 -");
                      // Only the bank's artists have a picture, as the listing says; for the others the game
                      // draws its own monogram, so a card of a question mark would only hide it.
                      if (name.empty())
                          return storageError(404, "No such object: " + bucket + "/" + kFolder + id + ".png");
                      if (req.param("alt") != "media")
                          return httpcore::Response::json(200, metadata(*objects, bucket, id, card->size()).dump());
                      if (req.hasParam("token") && req.param("token") != downloadToken(bucket, kFolder + id + ".png"))
                          return storageError(403, "Permission denied. The download token does not match.");
                      return httpcore::Response::text(200, "image/png", *card)
                          .header("Cache-Control", "public, max-age=86400");
                  }});
    server.route({.method = "GET",
                  .pattern = R"(/v0/b/([A-Za-z0-9._-]{1,128})/o/?)",
                  .bodyLimit = 0,
                  .handle = [objects](httpcore::Request& req) {
                      const std::string prefix = req.param("prefix");
                      const std::string delimiter = req.param("delimiter");
                      const std::string after = req.param("pageToken");
                      if (prefix.size() > kMaxPrefix || after.size() > kMaxPrefix || delimiter.size() > kMaxDelimiter)
                          return storageError(400, "The prefix, delimiter or page token is too long.");
                      int maxResults = kMaxPage;
                      if (req.hasParam("maxResults")) {
                          const std::string text = req.param("maxResults");
                          char* end = nullptr;
                          const long n = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
                          if (text.empty() || *end != '\0' || n < 1 || n > kMaxPage)
                              return storageError(400, "maxResults must be between 1 and 1000.");
                          maxResults = static_cast<int>(n);
                      }
                      return httpcore::Response::json(
                          200, listing(*objects, req.match(1), prefix, delimiter, after, maxResults).dump());
                  }});
}

} // namespace cloud
