#include "rsa_key.h"

#include "id_tokens.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>

namespace cloud {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdFree>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

std::string bigEndian(EVP_PKEY* key, const char* param)
{
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, param, &bn) != 1)
        throw std::runtime_error("cannot read the RSA key");
    std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(bn);
    return out;
}

} // namespace

RsaKey::RsaKey(EVP_PKEY* key, bool hasPrivate) : m_key(key, EVP_PKEY_free), m_private(hasPrivate) {}

RsaKey RsaKey::generate(int bits)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        throw std::runtime_error("cannot make an RSA key");
    return RsaKey(key, true);
}

RsaKey RsaKey::fromPem(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    const bool isPrivate = pem.find("PRIVATE KEY-----") != std::string::npos;
    EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                              : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (!key)
        throw std::invalid_argument("not a PEM RSA key");
    RsaKey out(key, isPrivate);
    // Only RSA of a sound size signs or checks RS256.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) < 2048 || EVP_PKEY_get_bits(key) > 8192)
        throw std::invalid_argument("not an RSA key of 2048 to 8192 bits");
    return out;
}

std::string RsaKey::privatePem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!m_private || PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the RSA private key");
    return bioText(bio.get());
}

std::string RsaKey::publicPem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PUBKEY(bio.get(), m_key.get()) != 1)
        throw std::runtime_error("cannot write the RSA public key");
    return bioText(bio.get());
}

std::string RsaKey::keyId() const
{
    return digestHex(publicPem()).substr(0, 40);
}

Json RsaKey::jwk() const
{
    return {{"kty", "RSA"},
            {"alg", "RS256"},
            {"use", "sig"},
            {"kid", keyId()},
            {"n", base64url(bigEndian(m_key.get(), OSSL_PKEY_PARAM_RSA_N))},
            {"e", base64url(bigEndian(m_key.get(), OSSL_PKEY_PARAM_RSA_E))}};
}

std::string RsaKey::sign(const std::string& data) const
{
    MdContext ctx(EVP_MD_CTX_new());
    size_t len = 0;
    if (!m_private || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        throw std::runtime_error("cannot sign with the RSA key");
    std::string sig(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        throw std::runtime_error("cannot sign with the RSA key");
    sig.resize(len);
    return sig;
}

bool RsaKey::verify(const std::string& data, const std::string& signature) const
{
    MdContext ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

std::optional<Jwt> Jwt::parse(const std::string& token)
{
    if (std::count(token.begin(), token.end(), '.') != 2)
        return std::nullopt;
    const size_t first = token.find('.'), second = token.rfind('.');
    auto header = fromBase64url(token.substr(0, first));
    auto payload = fromBase64url(token.substr(first + 1, second - first - 1));
    auto signature = fromBase64url(token.substr(second + 1));
    if (!header || !payload || !signature)
        return std::nullopt;
    Jwt jwt{Json::parse(*header, nullptr, false), Json::parse(*payload, nullptr, false), token.substr(0, second),
            std::move(*signature)};
    if (!jwt.header.is_object() || !jwt.claims.is_object())
        return std::nullopt;
    return jwt;
}

bool Jwt::verifiedBy(const RsaKey& key) const
{
    const auto alg = header.find("alg");
    return alg != header.end() && *alg == "RS256" && key.verify(signingInput, signature);
}

std::string Jwt::text(const char* name) const
{
    const auto it = claims.find(name);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Jwt::signRs256(const RsaKey& key, const Json& claims)
{
    const Json header = {{"alg", "RS256"}, {"kid", key.keyId()}, {"typ", "JWT"}};
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    return input + "." + base64url(key.sign(input));
}

} // namespace cloud
