#pragma once
// The game web service: every request the game's clients make, plus the media and country
// answers used for local play, on top of a Store, served by the shared HTTP core.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "credentials.h"
#include "duel_service.h"
#include "store.h"

namespace orbitune::web {

struct ServiceConfig {
    std::filesystem::path dataDir;  // media files live in dataDir/media
    Credentials credentials;
    std::string country = "United States";
    // A clip is retired once this many distinct installations reported it within the window.
    int retireAfter = 3;
    std::chrono::seconds reportWindow{24 * 3600};
    // Base of every address handed out ("http://host:port", no trailing slash); empty: the
    // bound address. Request headers (Host) never shape these addresses.
    std::string publicUrl;
    std::size_t workers = 0;  // event-loop threads; 0: one per core, at most 8
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds bodyTimeout{30'000};
    std::chrono::milliseconds idleTimeout{60'000};
    std::size_t maxConnectionsPerAddress = 256;
    // Peers (a balancer in front) whose X-Forwarded-For names the client; nobody else's is believed.
    std::vector<std::string> trustedProxies;
    // Per client address (IPv6: per /64) and hour.
    int installationsPerHour = 10;
    int feedbackPerHour = 10;
    int reportsPerHour = 60;
    // What all kept mails, and all kept reports, may hold; the oldest go first beyond it.
    std::int64_t feedbackCapBytes = 64LL * 1024 * 1024;
    std::int64_t reportCapBytes = 64LL * 1024 * 1024;
    // Duels: the auth service's key set and project; without both the duel routes answer 503.
    std::string idTokenKeys, idTokenProject;
    // A service account's key file for push messages to a challenged player; empty: none are sent.
    std::filesystem::path pushServiceAccount;
    DuelLimits duelLimits;
    // The service's clock, ms since the epoch (duels measure answers and tokens expire by it).
    std::function<std::int64_t()> nowMs;
};

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;

// "http://host[:port]" or "https://…" with an optional path and no query; the trailing slash
// is dropped. nullopt when the text is not such an address.
std::optional<std::string> normalisePublicUrl(std::string_view text);

class WebService {
public:
    // Throws std::runtime_error when a configured file (the push service account) is unusable.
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
