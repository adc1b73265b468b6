#include "duel_world.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "bank_import.h"
#include "test_bank.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

std::int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

DuelWorld::DuelWorld(DuelLimits limits, std::vector<std::string> cloudArgs, bool push) {
    cloud_ = std::make_unique<cloudtest::CloudProcess>(cloudDir_.path() + "/cloud", cloudArgs);
    data_ = dir_.path() / "data";
    std::filesystem::create_directories(data_);
    store_ = openTestStore(data_);
    importBankFile(writeDuelBank(dir_.path()), data_, *store_);

    ServiceConfig config;
    config.dataDir = data_;
    config.credentials = *parseCredentials(kCredentials);
    config.workers = 2;
    config.idTokenKeys = keysUrl();
    config.idTokenProject = "orbitune-local";
    config.duelLimits = limits;
    if (push) {
        config.pushServiceAccount = dir_.path() / "push-service-account.json";
        int code = -1;
        const std::string out = cloudtest::runCommand(
            {"service-account", "--data", cloudDir_.path() + "/cloud", "--out", config.pushServiceAccount.string()}, &code);
        if (code != 0) throw std::runtime_error("no service account: " + out);
    }
    config.nowMs = [this] { return wallMs() + offsetMs_.load(); };
    service_ = std::make_unique<WebService>(config, *store_);
    port_ = service_->bind("127.0.0.1", 0);
    serving_ = std::thread([this] { service_->run(); });
}

DuelWorld::~DuelWorld() {
    service_->stop();
    serving_.join();
}

std::string DuelWorld::keysUrl() const {
    return "http://127.0.0.1:" + std::to_string(cloud_->port()) +
           "/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com";
}

Player DuelWorld::signUp(const std::string &name) {
    cloudtest::CloudClient client(cloud_->port());
    const auto session = client.signUp("player" + std::to_string(++signedUp_) + "@example.org");
    return {session.uid, session.idToken, name};
}

Reply DuelWorld::call(const std::string &method, const std::string &path, const std::string &token,
                      const json &body, const std::string &from) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    bindClientTo(cli, from);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string text = body.is_null() ? std::string() : body.dump();
    httplib::Result res = method == "GET" ? cli.Get(path, headers) : cli.Post(path, headers, text, "application/json");
    Reply r;
    if (res) r = {res->status, res->body, res->headers};
    return r;
}

std::string DuelWorld::storedDuel(const std::string &id) const {
    if (id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
        throw std::runtime_error("not a duel id: " + id);
    const auto rows = storeQuery(data_, "SELECT opponent, finished, winner, body FROM duels WHERE id = '" + id + "'");
    if (!rows || rows->empty()) return {};
    std::string all;
    for (const std::string &v : rows->front()) all += v + '\x1f';
    return all;
}

}  // namespace orbitune::web::testing
