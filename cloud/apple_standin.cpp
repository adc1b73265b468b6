#include "apple_standin.h"

#include "id_tokens.h"
#include "internal/sql.h"

#include <sodium.h>

#include <regex>

namespace cloud {

namespace {
using Json = nlohmann::json;

std::string bytes(const unsigned char* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}
} // namespace

AppleStandin::AppleStandin(TreeStore& store, const std::vector<unsigned char>& seed, Options options)
    : m_store(store), m_options(std::move(options)), m_codes(store, "apple")
{
    // libsodium reads exactly 32 bytes from a bare pointer, so a shorter vector would be read past
    // its end.
    if (seed.size() != crypto_sign_SEEDBYTES)
        throw std::runtime_error("the Apple signing seed must hold 32 bytes");
    // The derivation is deterministic: the same seed gives the same pair and key id after a
    // restart, so tokens signed earlier still verify.
    crypto_sign_seed_keypair(m_public.data(), m_secret.data(), seed.data());
    createTables(store);
}

void AppleStandin::createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) {
        w.sql().exec("CREATE TABLE IF NOT EXISTS apple_user(sub TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL,"
                     " password_hash TEXT NOT NULL DEFAULT '');"
                     "CREATE TABLE IF NOT EXISTS apple_nonce_used(nonce TEXT PRIMARY KEY, expires_ms INTEGER NOT NULL);");
    });
    AuthorizationCodes::addPasswordColumn(store, "ALTER TABLE apple_user ADD COLUMN password_hash TEXT NOT NULL DEFAULT ''");
}

void AppleStandin::seed(TreeStore& store, const Json& seed)
{
    createTables(store);
    static const std::regex allowed("[A-Za-z0-9._-]{1,64}");
    const Json users = seed.is_object() ? seed.value("users", Json::array()) : Json::array();
    std::vector<std::string> hashes;
    for (const Json& u : users)
        hashes.push_back(AuthorizationCodes::hashPassword(u.is_object() ? u.value("password", "") : ""));
    store.write([&](TreeWriter& w) {
        size_t i = 0;
        for (const Json& u : users) {
            const std::string sub = u.is_object() ? u.value("sub", "") : "";
            if (!std::regex_match(sub, allowed))
                throw std::invalid_argument("a test account needs a sub of letters, digits, '.', _ and -: " + sub);
            w.sql().prepare("INSERT OR REPLACE INTO apple_user(sub, name, email, password_hash) VALUES(?1, ?2, ?3, ?4)")
                .bind(1, sub).bind(2, u.value("name", sub).substr(0, 100)).bind(3, u.value("email", "").substr(0, 254))
                .bind(4, hashes[i++]).run();
        }
    });
}

// Derived from the public key, so a new seed changes the id and `verify` turns away older tokens
// at the header.
std::string AppleStandin::keyId() const
{
    return digestHex(bytes(m_public.data(), m_public.size())).substr(0, 16);
}

std::string AppleStandin::sign(const Json& claims) const
{
    const Json header = {{"alg", "EdDSA"}, {"kid", keyId()}, {"typ", "JWT"}};
    // The signature covers this encoded text, not the JSON values. `verify` therefore cuts the
    // same text out of the token and does not serialise the claims again.
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(), m_secret.data());
    return input + "." + base64url(bytes(sig, sizeof sig));
}

std::optional<ProviderProfile> AppleStandin::verify(const std::string& idToken, const std::string& rawNonce)
{
    if (idToken.size() > 4096 || rawNonce.empty() || rawNonce.size() > 256)
        return std::nullopt;
    const size_t a = idToken.find('.');
    const size_t b = a == std::string::npos ? a : idToken.find('.', a + 1);
    if (b == std::string::npos || idToken.find('.', b + 1) != std::string::npos)
        return std::nullopt;
    const auto header = fromBase64url(idToken.substr(0, a));
    const auto payload = fromBase64url(idToken.substr(a + 1, b - a - 1));
    const auto sig = fromBase64url(idToken.substr(b + 1));
    if (!header || !payload || !sig || sig->size() != crypto_sign_BYTES)
        return std::nullopt;
    const Json h = Json::parse(*header, nullptr, false);
    if (!h.is_object() || h.value("alg", "") != "EdDSA" || h.value("kid", "") != keyId())
        return std::nullopt;
    const std::string input = idToken.substr(0, b);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(input.data()), input.size(), m_public.data()) != 0)
        return std::nullopt;
    const Json c = Json::parse(*payload, nullptr, false);
    if (!c.is_object() || !c.contains("sub") || !c["sub"].is_string() || !c.contains("exp") || !c["exp"].is_number_integer())
        return std::nullopt;
    if (c.value("iss", "") != m_options.issuer || c.value("aud", "") != m_options.serviceId ||
        c["exp"].get<int64_t>() <= nowSeconds() || c.value("nonce", "") != sha256Url(rawNonce))
        return std::nullopt;
    std::string name;
    bool fresh = false;
    m_store.write([&](TreeWriter& w) {
        // The nonce is kept until the token would have expired anyway.
        w.sql().prepare("DELETE FROM apple_nonce_used WHERE expires_ms < ?1").bind(1, nowMillis()).run();
        auto used = w.sql().prepare("INSERT OR IGNORE INTO apple_nonce_used(nonce, expires_ms) VALUES(?1, ?2)");
        used.bind(1, digestHex(c["nonce"].get<std::string>())).bind(2, c["exp"].get<int64_t>() * 1000).run();
        fresh = w.sql().changes() == 1;
        auto st = w.sql().prepare("SELECT name FROM apple_user WHERE sub = ?1");
        st.bind(1, c["sub"].get<std::string>());
        if (st.step())
            name = st.text(0);
    });
    if (!fresh)
        return std::nullopt;
    return ProviderProfile{"apple.com", c["sub"].get<std::string>(), c.value("email", ""), name, ""};
}

StandinResponse AppleStandin::handle(const StandinRequest& req)
{
    if (req.path == "/apple/auth/keys") {
        const Json key = {{"kty", "OKP"}, {"crv", "Ed25519"}, {"use", "sig"}, {"alg", "EdDSA"}, {"kid", keyId()},
                          {"x", base64url(bytes(m_public.data(), m_public.size()))}};
        return StandinResponse::json(200, Json{{"keys", Json::array({key})}}.dump());
    }
    if (req.path == "/apple/auth/token" && req.method == "POST") {
        const auto code = m_codes.exchange(req);
        if (!code)
            return StandinResponse::json(400, R"({"error":"invalid_grant"})");
        std::string name, email;
        m_store.read([&](TreeView& v) {
            auto st = v.sql().prepare("SELECT name, email FROM apple_user WHERE sub = ?1");
            st.bind(1, code->user);
            if (st.step()) {
                name = st.text(0);
                email = st.text(1);
            }
        });
        const int64_t now = nowSeconds();
        Json claims = {{"iss", m_options.issuer}, {"aud", code->clientId}, {"sub", code->user}, {"iat", now},
                       {"exp", now + m_options.tokenLifetimeSeconds}, {"nonce", code->nonce}, {"email", email}};
        return StandinResponse::json(200, Json{{"id_token", sign(claims)}, {"access_token", randomToken(24)},
                                               {"token_type", "bearer"}, {"expires_in", m_options.tokenLifetimeSeconds},
                                               {"name", name}, {"email", email}}.dump());
    }
    if (req.path == "/apple/auth/authorize")
        return m_codes.authorize(req, m_options.serviceId, "SELECT sub, name FROM apple_user ORDER BY name LIMIT 50",
                                 "SELECT password_hash FROM apple_user WHERE sub = ?1", "Sign in with Apple",
                                 "/apple/auth/authorize");
    return StandinResponse::json(404, R"({"error":"not_found"})");
}

} // namespace cloud
