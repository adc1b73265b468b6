#pragma once
// Duels need players: the real orbitune-cloud on loopback signs them up and issues their ID
// tokens, and the web service runs in this process on the duel bank (test_bank.h: rock clips), with
// a clock the test moves forward instead of sleeping.
#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cloud_fixture.h"
#include "server_process.h"
#include "web_service.h"

namespace orbitune::web::testing {

struct Player {
    std::string uid, token, name;
};

class DuelWorld {
public:
    // cloudArgs go to orbitune-cloud (its token lifetime, say). With `push` the service sends push
    // messages through the cloud as a service account the cloud made.
    explicit DuelWorld(DuelLimits limits = {}, std::vector<std::string> cloudArgs = {}, bool push = false);
    ~DuelWorld();
    DuelWorld(const DuelWorld &) = delete;

    Player signUp(const std::string &name);
    // A request as the player (no token when `token` is empty), from the client address `from`.
    Reply call(const std::string &method, const std::string &path, const std::string &token,
               const nlohmann::json &body = nullptr, const std::string &from = "127.0.0.1") const;
    Reply as(const Player &p, const std::string &method, const std::string &path,
             const nlohmann::json &body = nullptr) const {
        return call(method, path, p.token, body);
    }

    // The service's clock runs with the wall clock, plus what the test added.
    void advance(std::int64_t ms) { offsetMs_ += ms; }

    // The duel's row as stored (to tell that a refusal changed nothing).
    std::string storedDuel(const std::string &id) const;

    int port() const { return port_; }
    int cloudPort() const { return cloud_->port(); }
    std::string keysUrl() const;
    const std::filesystem::path &data() const { return data_; }

private:
    TempDir dir_;
    cloudtest::TempDir cloudDir_;
    std::unique_ptr<cloudtest::CloudProcess> cloud_;
    std::filesystem::path data_;
    std::unique_ptr<Store> store_;
    std::atomic<std::int64_t> offsetMs_{0};
    std::unique_ptr<WebService> service_;
    std::thread serving_;
    int port_ = 0;
    int signedUp_ = 0;
};

}  // namespace orbitune::web::testing
