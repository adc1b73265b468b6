#pragma once
// RSA keys (OpenSSL's libcrypto) and the RS256 JSON Web Tokens signed with them: the server's id-token key,
// whose public half is published as a JSON Web Key, and the service accounts' keys, whose public halves
// check the assertions a service trades for an access token.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace cloud {

using Json = nlohmann::json;

class RsaKey {
public:
    static RsaKey generate(int bits = 2048);
    // A PEM private key ("BEGIN PRIVATE KEY") or public key ("BEGIN PUBLIC KEY"); throws on anything else.
    static RsaKey fromPem(const std::string& pem);

    bool hasPrivate() const { return m_private; }
    std::string privatePem() const;   // PKCS#8
    std::string publicPem() const;    // SubjectPublicKeyInfo
    // 40 hex digits naming the key: a digest of its public half.
    std::string keyId() const;
    // The public half as a JSON Web Key: kty, alg, use, kid, n, e (base64url, big-endian).
    Json jwk() const;

    std::string sign(const std::string& data) const;   // RSASSA-PKCS1-v1_5 with SHA-256
    bool verify(const std::string& data, const std::string& signature) const;

private:
    RsaKey(EVP_PKEY* key, bool hasPrivate);
    std::shared_ptr<EVP_PKEY> m_key;
    bool m_private = false;
};

// A compact JWT split into its parts; nothing about it is trusted until verifiedBy() says so.
struct Jwt {
    Json header;
    Json claims;
    std::string signingInput;   // "header.payload" as it came
    std::string signature;

    // Header and payload are JSON objects, three parts; nullopt otherwise.
    static std::optional<Jwt> parse(const std::string& token);
    // Only "alg":"RS256" is accepted: never "none", never an HMAC keyed with the public key.
    bool verifiedBy(const RsaKey& key) const;
    // A text claim, "" when absent or not text.
    std::string text(const char* name) const;

    static std::string signRs256(const RsaKey& key, const Json& claims);   // kid = key.keyId()
};

} // namespace cloud
