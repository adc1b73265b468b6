#pragma once
// The game web service: every request the game's clients make, plus the media and country
// answers used for local play, on top of a Store.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "credentials.h"
#include "store.h"

namespace orbitune::web {

struct ServiceConfig {
    std::filesystem::path dataDir;  // media files live in dataDir/media
    Credentials credentials;
    std::string country = "United States";
    int retireAfter = 3;
    // Each keep-alive connection holds a worker while it is open, so this bounds concurrent clients.
    std::size_t workers = 128;
};

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;

class WebService {
public:
    WebService(ServiceConfig config, Store &store);
    ~WebService();
    WebService(const WebService &) = delete;
    WebService &operator=(const WebService &) = delete;

    // Binds host:port (port 0 picks a free one); returns the bound port. Throws on failure.
    int bind(const std::string &host, int port);
    // Serves until stop(); returns false when serving failed.
    bool run();
    // Safe from any thread, also before run() has started.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orbitune::web
