#include "id_tokens.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>

namespace cloud {

using Json = nlohmann::json;

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string base64url(const std::string& bytes)
{
    // The reported length includes the terminator: 32 bytes encode to 43 characters and need a
    // buffer of 44.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1);   // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64url(const std::string& text)
{
    std::string out(text.size(), '\0');
    size_t len = 0;
    // With no ignored characters and no end pointer, the whole text must decode; a stray character
    // or "=" padding makes the call fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

std::string randomToken(size_t bytes)
{
    // The argument counts random bytes, not characters: 16 bytes give a token of 22.
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64url(raw);
}

std::string digestHex(const std::string& text)
{
    // No key goes in, so equal texts give equal digests and a stored one can be matched by hashing
    // again. The 32 bytes become 64 hex digits plus a terminator.
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

TokenSigner::TokenSigner(RsaKey key, std::string project, std::chrono::seconds lifetime)
    : m_key(std::move(key)),
      m_keyId(m_key.keyId()),
      m_project(std::move(project)),
      m_issuer("https://securetoken.google.com/" + m_project),
      m_keySet(Json{{"keys", Json::array({m_key.jwk()})}}.dump()),
      m_lifetime(lifetime)
{
}

std::string TokenSigner::sign(const std::vector<unsigned char>& key, const std::string& payload)
{
    // The HMAC covers the encoded text, which lets open() check it before decoding the payload.
    const std::string body = base64url(payload);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(body.data()), body.size(), key.data());
    return body + "." + base64url(std::string(reinterpret_cast<char*>(mac), sizeof mac));
}

std::optional<std::string> TokenSigner::open(const std::vector<unsigned char>& key, const std::string& blob)
{
    // The last dot, because a JWT's body has a dot of its own: h.p.s splits into h.p and s.
    const size_t dot = blob.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::string body = blob.substr(0, dot);
    auto mac = fromBase64url(blob.substr(dot + 1));
    // The verify call reads a fixed number of bytes from the mac, so any other length must be
    // turned away first.
    if (!mac || mac->size() != crypto_auth_hmacsha256_BYTES)
        return std::nullopt;
    if (crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(mac->data()),
                                      reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                      key.data()) != 0)
        return std::nullopt;
    // A JWT's body is "header.payload"; a plain blob is one part.
    const size_t inner = body.find('.');
    return fromBase64url(inner == std::string::npos ? body : body.substr(inner + 1));
}

std::string TokenSigner::issue(TokenClaims c) const
{
    c.issuedAt = nowSeconds();
    c.expiresAt = c.issuedAt + m_lifetime.count();
    const Json payload = {{"iss", m_issuer},        {"aud", m_project},        {"sub", c.uid},
                          {"user_id", c.uid},        {"email", c.email},        {"iat", c.issuedAt},
                          {"exp", c.expiresAt},      {"auth_time", c.issuedAt}, {"gen", c.gen},
                          {"firebase", {{"sign_in_provider", c.provider}}}};
    return Jwt::signRs256(m_key, payload);
}

TokenSigner::Check TokenSigner::verify(const std::string& token, TokenClaims& out) const
{
    auto jwt = Jwt::parse(token);
    // Only this server's own key and algorithm: a header naming another key, "none" or an HMAC is refused
    // before anything of the payload is believed.
    if (!jwt || jwt->header.value("kid", Json()) != m_keyId || !jwt->verifiedBy(m_key))
        return Check::Malformed;
    const Json& p = jwt->claims;
    const auto firebase = p.find("firebase");
    if (jwt->text("iss") != m_issuer || jwt->text("aud") != m_project || jwt->text("sub").empty() ||
        !p.contains("exp") || !p["exp"].is_number_integer() || !p.contains("gen") || !p["gen"].is_number_integer() ||
        firebase == p.end() || !firebase->is_object())
        return Check::Malformed;
    out.uid = jwt->text("sub");
    out.email = jwt->text("email");
    out.gen = p["gen"].get<int64_t>();
    out.issuedAt = p.value("iat", int64_t(0));
    out.expiresAt = p["exp"].get<int64_t>();
    out.provider = firebase->value("sign_in_provider", "");
    return out.expiresAt <= nowSeconds() ? Check::Expired : Check::Ok;
}

} // namespace cloud
