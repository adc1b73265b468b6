#include "id_tokens.h"

#include <httplib.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orbitune::web {

using nlohmann::json;

class RsaKey {
public:
    explicit RsaKey(EVP_PKEY *key) : key_(key) {}
    ~RsaKey() { EVP_PKEY_free(key_); }
    RsaKey(const RsaKey &) = delete;
    RsaKey &operator=(const RsaKey &) = delete;

    bool verifies(std::string_view signedPart, std::string_view signature) const {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        if (!ctx) return false;
        const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key_) == 1 &&
                        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.data()),
                                         signature.size(), reinterpret_cast<const unsigned char *>(signedPart.data()),
                                         signedPart.size()) == 1;
        EVP_MD_CTX_free(ctx);
        return ok;
    }

private:
    EVP_PKEY *key_;
};

namespace {

constexpr std::size_t kMaxTokenBytes = 8 * 1024;
constexpr std::int64_t kSkewSeconds = 60;
constexpr std::int64_t kMaxCacheSeconds = 24 * 3600;

// An RSA public key from its modulus and exponent (big-endian bytes); nullptr when OpenSSL refuses.
std::shared_ptr<const RsaKey> rsaKey(const std::string &modulus, const std::string &exponent) {
    BIGNUM *n = BN_bin2bn(reinterpret_cast<const unsigned char *>(modulus.data()), static_cast<int>(modulus.size()), nullptr);
    BIGNUM *e = BN_bin2bn(reinterpret_cast<const unsigned char *>(exponent.data()), static_cast<int>(exponent.size()), nullptr);
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    OSSL_PARAM *params = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    if (n && e && build && ctx && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) && (params = OSSL_PARAM_BLD_to_param(build)) &&
        EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    EVP_PKEY_CTX_free(ctx);
    BN_free(n);
    BN_free(e);
    return key ? std::make_shared<const RsaKey>(key) : nullptr;
}

std::optional<json> jsonPart(std::string_view part) {
    const auto bytes = base64urlDecode(part);
    if (!bytes) return std::nullopt;
    json value = json::parse(*bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> integerClaim(const json &claims, const char *name) {
    auto it = claims.find(name);
    if (it == claims.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

struct Parts {
    std::string_view header, payload, signature, signedPart;
};

std::optional<Parts> split(std::string_view token) {
    const size_t a = token.find('.');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = token.find('.', a + 1);
    if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos) return std::nullopt;
    return Parts{token.substr(0, a), token.substr(a + 1, b - a - 1), token.substr(b + 1), token.substr(0, b)};
}

// The header's key id when it names RS256 (the only algorithm accepted, whatever the token says).
std::optional<std::string> rs256KeyId(const Parts &parts, std::string &error) {
    const auto header = jsonPart(parts.header);
    if (!header) return error = "malformed token", std::nullopt;
    auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || *alg != "RS256") return error = "the token is not signed with RS256", std::nullopt;
    auto kid = header->find("kid");
    if (kid == header->end() || !kid->is_string() || kid->get<std::string>().empty() || kid->get<std::string>().size() > 256)
        return error = "the token names no signing key", std::nullopt;
    return kid->get<std::string>();
}

TokenCheck checkClaims(const Parts &parts, const std::string &project, std::int64_t now) {
    const auto claims = jsonPart(parts.payload);
    if (!claims) return {{}, "malformed token"};
    auto text = [&](const char *name) {
        auto it = claims->find(name);
        return it != claims->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (text("iss") != "https://securetoken.google.com/" + project) return {{}, "the token was issued for another project"};
    if (text("aud") != project) return {{}, "the token was issued for another project"};
    const auto exp = integerClaim(*claims, "exp");
    const auto iat = integerClaim(*claims, "iat");
    if (!exp || !iat) return {{}, "malformed token"};
    if (*exp <= now) return {{}, "the token has expired"};
    if (*iat > now + kSkewSeconds) return {{}, "the token was issued in the future"};
    const std::string uid = text("sub");
    if (!isValidUid(uid)) return {{}, "the token names no valid user"};
    return {uid, {}};
}

}  // namespace

bool isValidUid(std::string_view uid) {
    if (uid.empty() || uid.size() > 128) return false;
    return std::all_of(uid.begin(), uid.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
    });
}

std::string base64urlEncode(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

std::optional<std::string> base64urlDecode(std::string_view text) {
    std::string out(text.size() * 3 / 4 + 3, '\0');
    size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

KeySet parseKeySet(std::string_view text) {
    const json set = json::parse(text, nullptr, false);
    if (set.is_discarded() || !set.is_object() || !set.contains("keys") || !set["keys"].is_array())
        throw std::runtime_error("the key set is not a JSON Web Key Set");
    KeySet keys;
    for (const json &k : set["keys"]) {
        if (!k.is_object()) continue;
        auto text = [&](const char *name) {
            auto it = k.find(name);
            return it != k.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // Keys for other uses or algorithms are not ours to use.
        if (text("kty") != "RSA" || (k.contains("alg") && text("alg") != "RS256") || (k.contains("use") && text("use") != "sig"))
            continue;
        const std::string kid = text("kid");
        const auto n = base64urlDecode(text("n"));
        const auto e = base64urlDecode(text("e"));
        // 2048 to 8192 bits: shorter keys are forgeable, longer ones only cost time.
        if (kid.empty() || !n || !e || n->size() < 256 || n->size() > 1024 || e->empty() || e->size() > 8) continue;
        if (auto key = rsaKey(*n, *e)) keys[kid] = std::move(key);
    }
    return keys;
}

std::int64_t maxAgeSeconds(std::string_view cacheControl) {
    const size_t at = cacheControl.find("max-age=");
    if (at == std::string_view::npos) return 0;
    std::int64_t value = 0;
    const char *begin = cacheControl.data() + at + 8, *end = cacheControl.data() + cacheControl.size();
    if (std::from_chars(begin, end, value).ec != std::errc() || value < 0) return 0;
    return std::min(value, kMaxCacheSeconds);
}

namespace {

// The whole check, with the key for a key id found by `keyFor` (nullptr: unknown).
TokenCheck check(std::string_view token, const std::function<std::shared_ptr<const RsaKey>(const std::string &)> &keyFor,
                 const std::string &project, std::int64_t now) {
    if (token.empty() || token.size() > kMaxTokenBytes) return {{}, "malformed token"};
    const auto parts = split(token);
    if (!parts) return {{}, "malformed token"};
    std::string error;
    const auto kid = rs256KeyId(*parts, error);
    if (!kid) return {{}, error};
    const auto key = keyFor(*kid);
    if (!key) return {{}, "the token was signed by an unknown key"};
    const auto signature = base64urlDecode(parts->signature);
    if (!signature || !key->verifies(parts->signedPart, *signature)) return {{}, "the token's signature is wrong"};
    return checkClaims(*parts, project, now);
}

}  // namespace

TokenCheck checkIdToken(std::string_view token, const KeySet &keys, const std::string &project, std::int64_t now) {
    return check(
        token,
        [&](const std::string &kid) {
            auto it = keys.find(kid);
            return it == keys.end() ? nullptr : it->second;
        },
        project, now);
}

IdTokenVerifier::IdTokenVerifier(IdTokenSettings settings, std::function<std::int64_t()> nowSeconds)
    : settings_(std::move(settings)), now_(std::move(nowSeconds)), fetcher_([this] { fetchLoop(); }) {}

IdTokenVerifier::~IdTokenVerifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    fetcher_.join();
}

void IdTokenVerifier::fetchLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait(lock, [&] { return stopping_ || fetchWanted_; });
        if (stopping_) break;
        fetchWanted_ = false;
        fetching_ = true;
        lock.unlock();
        fetchOnce();
        lock.lock();
        fetching_ = false;
        ++fetches_;
        fetched_.notify_all();
    }
}

// One GET of the key set, bounded in size and time; keeps the old keys when it fails.
bool IdTokenVerifier::fetchOnce() {
    // "scheme://host:port" and the path after it.
    const size_t hostAt = settings_.keysUrl.find("//");
    const size_t pathAt = hostAt == std::string::npos ? std::string::npos : settings_.keysUrl.find('/', hostAt + 2);
    httplib::Client client(settings_.keysUrl.substr(0, pathAt));
    const std::string path = pathAt == std::string::npos ? "/" : settings_.keysUrl.substr(pathAt);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(2, 0);
    client.set_write_timeout(2, 0);
    client.set_follow_location(false);
    const auto started = std::chrono::steady_clock::now();
    std::string body;
    bool tooBig = false;
    auto reply = client.Get(path, httplib::Headers{},
                            [&](const char *data, size_t length) {
                                if (body.size() + length > settings_.maxKeySetBytes ||
                                    std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) {
                                    tooBig = true;
                                    return false;
                                }
                                body.append(data, length);
                                return true;
                            });
    if (!reply || tooBig || reply->status != 200) {
        std::cerr << "orbitune-web: cannot fetch the ID token keys from " << settings_.keysUrl
                  << (tooBig ? ": the answer is too large or too slow" : "") << std::endl;
        return false;
    }
    try {
        KeySet keys = parseKeySet(body);
        const std::int64_t maxAge = maxAgeSeconds(reply->get_header_value("Cache-Control"));
        std::lock_guard lock(mutex_);
        keys_ = std::move(keys);
        keysExpire_ = std::chrono::steady_clock::now() + std::chrono::seconds(maxAge);
        return true;
    } catch (const std::exception &e) {
        std::cerr << "orbitune-web: the ID token keys from " << settings_.keysUrl << " are unusable: " << e.what()
                  << std::endl;
        return false;
    }
}

std::shared_ptr<const RsaKey> IdTokenVerifier::keyFor(const std::string &kid) {
    std::unique_lock lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    auto known = keys_.find(kid);
    if (known != keys_.end()) {
        // A stale set still serves while a new one is on its way.
        if (now >= keysExpire_ && !fetchWanted_) {
            fetchWanted_ = true;
            keysExpire_ = now + settings_.refetchInterval;  // one refresh at a time, even if it fails
            wake_.notify_all();
        }
        return known->second;
    }
    // Waits (within one bound in all) for the fetch under way or asked for to finish.
    const auto deadline = now + settings_.fetchWait;
    auto awaitFetch = [&] {
        const std::uint64_t target = fetches_ + 1;
        fetched_.wait_until(lock, deadline, [&] { return stopping_ || fetches_ >= target; });
        known = keys_.find(kid);
        return known == keys_.end() ? nullptr : known->second;
    };
    if (fetching_ || fetchWanted_)
        if (auto key = awaitFetch()) return key;
    // Still unknown: perhaps the keys were rotated. Ask again, but not for every forged token.
    if (haveFetchedUnknown_ && now - lastUnknownFetch_ < settings_.refetchInterval) return nullptr;
    haveFetchedUnknown_ = true;
    lastUnknownFetch_ = now;
    fetchWanted_ = true;
    wake_.notify_all();
    return awaitFetch();
}

TokenCheck IdTokenVerifier::verify(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), authorization.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return {{}, "an ID token is needed (Authorization: Bearer)"};
    std::string_view token = authorization.substr(scheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return check(token, [this](const std::string &kid) { return keyFor(kid); }, settings_.project, now_());
}

}  // namespace orbitune::web
