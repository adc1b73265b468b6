#include "jwt_maker.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/rsa.h>

#include <stdexcept>

#include "id_tokens.h"

namespace orbitune::web::testing {

using nlohmann::json;

TestKey::TestKey(std::string kid) : kid_(std::move(kid)), key_(EVP_RSA_gen(2048)) {
    if (!key_) throw std::runtime_error("cannot make an RSA key");
}

TestKey::~TestKey() { EVP_PKEY_free(key_); }

json TestKey::jwk() const {
    auto part = [&](const char *name) {
        BIGNUM *bn = nullptr;
        EVP_PKEY_get_bn_param(key_, name, &bn);
        std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char *>(bytes.data()));
        BN_free(bn);
        return base64urlEncode(bytes);
    };
    return {{"kty", "RSA"}, {"alg", "RS256"}, {"use", "sig"}, {"kid", kid_}, {"n", part(OSSL_PKEY_PARAM_RSA_N)},
            {"e", part(OSSL_PKEY_PARAM_RSA_E)}};
}

std::string TestKey::sign(const json &claims, json header) const {
    if (header.is_null()) header = {{"alg", "RS256"}, {"kid", kid_}, {"typ", "JWT"}};
    const std::string signedPart = base64urlEncode(header.dump()) + "." + base64urlEncode(claims.dump());
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_);
    EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(signedPart.data()), signedPart.size());
    std::string signature(length, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(signedPart.data()), signedPart.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signedPart + "." + base64urlEncode(signature);
}

std::string unsignedToken(const json &header, const json &claims, const std::string &signature) {
    return base64urlEncode(header.dump()) + "." + base64urlEncode(claims.dump()) + "." + base64urlEncode(signature);
}

std::string hs256Token(const json &claims, const std::string &kid, const std::string &secret) {
    const json header{{"alg", "HS256"}, {"kid", kid}, {"typ", "JWT"}};
    const std::string signedPart = base64urlEncode(header.dump()) + "." + base64urlEncode(claims.dump());
    unsigned char mac[32];
    unsigned int length = sizeof mac;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char *>(signedPart.data()), signedPart.size(), mac, &length);
    return signedPart + "." + base64urlEncode(std::string(reinterpret_cast<char *>(mac), length));
}

json goodClaims(const std::string &project, const std::string &uid, std::int64_t now) {
    return {{"iss", "https://securetoken.google.com/" + project}, {"aud", project}, {"sub", uid}, {"user_id", uid},
            {"iat", now - 10}, {"auth_time", now - 10}, {"exp", now + 3600}};
}

}  // namespace orbitune::web::testing
