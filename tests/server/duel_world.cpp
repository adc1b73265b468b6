#include "duel_world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "bank_import.h"
#include "test_bank.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

constexpr int kRockClips = 12;

std::string rockId(int i) { return "duelRock" + std::to_string(i); }

// Twelve rock clips of one question each (enough for a duel), and three pop ones (too few).
std::filesystem::path writeDuelBank(const std::filesystem::path &dir) {
    json clips = json::array();
    auto add = [&](const std::string &id, const std::string &genre, int year, int right, int difficulty) {
        clips.push_back({{"youtube_id", id},
                         {"title", "Clip " + id},
                         {"genre", genre},
                         {"year", year},
                         {"questions",
                          {{{"title", "Which tune is " + id + "?"},
                            {"answers", {id + " one", id + " two", id + " three", id + " four"}},
                            {"correct_answer", right},
                            {"difficulty", difficulty}}}}});
    };
    for (int i = 1; i <= kRockClips; ++i) add(rockId(i), "rock", 1960 + 5 * i, i % 4 + 1, i % 3 + 1);
    for (int i = 1; i <= 3; ++i) add("duelPop" + std::to_string(i), "pop", 2000, 1, 1);
    const auto file = dir / "duel-bank.json";
    std::ofstream(file) << json{{"clips", clips}}.dump();
    return file;
}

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
    // Any loopback address is this machine: binding to one makes the server see that client.
    cli.set_socket_options([from](int sock) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local);
    });
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string text = body.is_null() ? std::string() : body.dump();
    httplib::Result res = method == "GET" ? cli.Get(path, headers) : cli.Post(path, headers, text, "application/json");
    Reply r;
    if (res) r = {res->status, res->body, res->headers};
    return r;
}

int DuelWorld::rightAnswer(const std::string &youtubeId) {
    if (!youtubeId.starts_with("duelRock")) throw std::runtime_error("not a rock clip of the duel bank: " + youtubeId);
    return std::stoi(youtubeId.substr(8)) % 4 + 1;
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
