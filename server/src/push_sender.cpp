#include "push_sender.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "id_tokens.h"

namespace orbitune::web {

using nlohmann::json;

namespace {

constexpr std::size_t kQueueLimit = 1000;
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr const char *kScope = "https://www.googleapis.com/auth/firebase.messaging";

// "scheme://host:port" and the path of an address.
std::pair<std::string, std::string> split(const std::string &url) {
    const size_t host = url.find("//");
    const size_t path = host == std::string::npos ? std::string::npos : url.find('/', host + 2);
    if (path == std::string::npos) return {url, "/"};
    return {url.substr(0, path), url.substr(path)};
}

bool isHttpUrl(const std::string &url) { return url.starts_with("http://") || url.starts_with("https://"); }

httplib::Client clientFor(const std::string &origin) {
    httplib::Client client(origin);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(5, 0);
    client.set_write_timeout(5, 0);
    client.set_follow_location(false);
    return client;
}

}  // namespace

struct PushSender::Account {
    std::string clientEmail, privateKeyId, tokenUri, projectId;
    EVP_PKEY *key = nullptr;
    ~Account() { EVP_PKEY_free(key); }

    std::string signRs256(const json &claims) const {
        json header{{"alg", "RS256"}, {"typ", "JWT"}};
        if (!privateKeyId.empty()) header["kid"] = privateKeyId;
        const std::string signedPart = base64urlEncode(header.dump()) + "." + base64urlEncode(claims.dump());
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t length = 0;
        std::string signature;
        if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(signedPart.data()),
                           signedPart.size()) == 1) {
            signature.resize(length);
            if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                               reinterpret_cast<const unsigned char *>(signedPart.data()), signedPart.size()) != 1)
                signature.clear();
            signature.resize(length);
        }
        EVP_MD_CTX_free(ctx);
        if (signature.empty()) throw std::runtime_error("cannot sign with the service account's key");
        return signedPart + "." + base64urlEncode(signature);
    }
};

PushSender::PushSender(const std::filesystem::path &file, std::function<std::int64_t()> nowSeconds,
                       std::string messagesBase)
    : account_(std::make_unique<Account>()), now_(std::move(nowSeconds)) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("no service account file " + file.string());
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw std::runtime_error("the service account file " + file.string() +
                                 " holds a private key: it must be readable by its owner only (chmod 600)");
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        throw std::runtime_error("the service account file " + file.string() + " is too large");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const json j = json::parse(text.str(), nullptr, false);
    auto field = [&](const char *name) {
        if (!j.is_object() || !j.contains(name) || !j[name].is_string() || j[name].get<std::string>().empty())
            throw std::runtime_error("the service account file " + file.string() + " has no \"" + name + "\"");
        return j[name].get<std::string>();
    };
    if (j.is_object() && j.value("type", "") != "service_account")
        throw std::runtime_error("the file " + file.string() + " is not a service account");
    account_->clientEmail = field("client_email");
    account_->tokenUri = field("token_uri");
    account_->projectId = field("project_id");
    account_->privateKeyId = j.is_object() ? j.value("private_key_id", "") : "";
    if (!isHttpUrl(account_->tokenUri)) throw std::runtime_error("the service account's token_uri is no http(s) address");
    if (account_->projectId.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
        throw std::runtime_error("the service account's project_id is not a project id");
    const std::string pem = field("private_key");
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    account_->key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!account_->key || EVP_PKEY_get_base_id(account_->key) != EVP_PKEY_RSA)
        throw std::runtime_error("the service account's private_key is not an RSA key");
    messagesBase_ = messagesBase.empty() ? split(account_->tokenUri).first : std::move(messagesBase);
    if (!isHttpUrl(messagesBase_)) throw std::runtime_error("the push address is no http(s) address");
    thread_ = std::thread([this] { loop(); });
}

PushSender::~PushSender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PushSender::send(PushMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kQueueLimit) {
            std::cerr << "orbitune-web: push queue full; a message to a player was dropped" << std::endl;
            return;
        }
        queue_.push_back(std::move(message));
    }
    wake_.notify_one();
}

void PushSender::loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        PushMessage message = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            if (!deliver(message)) std::cerr << "orbitune-web: a push message was not delivered" << std::endl;
        } catch (const std::exception &e) {
            std::cerr << "orbitune-web: a push message was not delivered: " << e.what() << std::endl;
        }
        lock.lock();
    }
}

// A token kept until a minute before it expires; a new one for each assertion.
std::string PushSender::accessToken() {
    const std::int64_t now = now_();
    if (!token_.empty() && now < tokenExpires_ - 60) return token_;
    token_.clear();
    const json claims{{"iss", account_->clientEmail}, {"scope", kScope}, {"aud", account_->tokenUri},
                      {"iat", now}, {"exp", now + 3600}};
    const auto [origin, path] = split(account_->tokenUri);
    auto client = clientFor(origin);
    const auto reply = client.Post(path, "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" +
                                             account_->signRs256(claims),
                                   "application/x-www-form-urlencoded");
    if (!reply) throw std::runtime_error("the token address did not answer");
    const json body = json::parse(reply->body, nullptr, false);
    if (reply->status != 200 || !body.is_object() || !body.contains("access_token") || !body["access_token"].is_string())
        throw std::runtime_error("the token address refused the service account (" + std::to_string(reply->status) + ")");
    token_ = body["access_token"].get<std::string>();
    const std::int64_t lifetime = body.contains("expires_in") && body["expires_in"].is_number_integer()
                                      ? body["expires_in"].get<std::int64_t>()
                                      : 3600;
    tokenExpires_ = now + std::clamp<std::int64_t>(lifetime, 0, 24 * 3600);
    return token_;
}

bool PushSender::deliver(const PushMessage &m) {
    json message{{"topic", "user-" + m.uid}, {"notification", {{"title", m.title}, {"body", m.body}}}};
    if (!m.data.empty()) message["data"] = m.data;
    const std::string body = json{{"message", message}}.dump(-1, ' ', false, json::error_handler_t::replace);
    auto client = clientFor(messagesBase_);
    const std::string path = "/v1/projects/" + account_->projectId + "/messages:send";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto reply = client.Post(path, {{"Authorization", "Bearer " + accessToken()}}, body, "application/json");
        if (!reply) return false;
        if (reply->status == 200) return true;
        // A token the service no longer takes: trade a new one, once.
        if (reply->status != 401) return false;
        token_.clear();
    }
    return false;
}

}  // namespace orbitune::web
