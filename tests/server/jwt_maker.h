#pragma once
// RS256 tokens made in the test: a throw-away RSA key, its JWK, tokens signed with it (or with
// nothing, or HMAC), to try the service's checks against every kind of forgery, and a key server
// that publishes such keys.
#include <httplib.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace orbitune::web::testing {

class TestKey {
public:
    explicit TestKey(std::string kid);
    ~TestKey();
    TestKey(const TestKey &) = delete;

    const std::string &kid() const { return kid_; }
    // {"kty":"RSA","alg":"RS256","use":"sig","kid":…,"n":…,"e":…}
    nlohmann::json jwk() const;
    // header.payload.signature with the header {"alg":"RS256","kid":kid,"typ":"JWT"} unless given.
    std::string sign(const nlohmann::json &claims, nlohmann::json header = nullptr) const;

private:
    std::string kid_;
    EVP_PKEY *key_ = nullptr;
};

// A token whose header and signature are whatever the forger chose.
std::string unsignedToken(const nlohmann::json &header, const nlohmann::json &claims, const std::string &signature = "");
std::string hs256Token(const nlohmann::json &claims, const std::string &kid, const std::string &secret);

// Claims the service accepts for `project` at `now` (seconds), for the uid.
nlohmann::json goodClaims(const std::string &project, const std::string &uid, std::int64_t now);

// A key server on loopback whose answer and delay the test sets, counting its requests.
class KeyServer {
public:
    KeyServer() {
        server_.Get("/keys", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            std::lock_guard lock(mutex_);
            res.set_header("Cache-Control", cacheControl);
            res.set_content(body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~KeyServer() {
        server_.stop();
        thread_.join();
    }
    void serve(const std::vector<const TestKey *> &keys, const std::string &padding = "") {
        using nlohmann::json;
        json set{{"keys", json::array()}};
        for (const TestKey *k : keys) set["keys"].push_back(k->jwk());
        if (!padding.empty()) set["padding"] = padding;
        std::lock_guard lock(mutex_);
        body = set.dump();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/keys"; }

    std::atomic<int> requests{0};
    std::atomic<int> delayMs{0};
    std::string cacheControl = "public, max-age=3600";

private:
    std::mutex mutex_;
    std::string body = "{\"keys\":[]}";
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace orbitune::web::testing
