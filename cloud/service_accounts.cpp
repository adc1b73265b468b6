#include "service_accounts.h"

#include "api_error.h"
#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_store.h"

#include <sstream>

namespace cloud {

namespace {

constexpr size_t kMaxAssertion = 8192;
constexpr int64_t kSkewSeconds = 60;
constexpr size_t kMostAccounts = 50;
const char* const kBadSignature = "invalid_grant: Invalid JWT Signature.";

void createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) {
        w.sql().exec(R"(
CREATE TABLE IF NOT EXISTS served_address(id INTEGER PRIMARY KEY CHECK(id = 1), base TEXT NOT NULL,
  project TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS service_account(client_email TEXT PRIMARY KEY, key_id TEXT NOT NULL,
  public_key TEXT NOT NULL, token_uri TEXT NOT NULL, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS service_assertion(digest TEXT PRIMARY KEY, expires_s INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS service_token(digest TEXT PRIMARY KEY, client_email TEXT NOT NULL,
  expires_s INTEGER NOT NULL);
)");
    });
}

bool hasMessagingScope(const std::string& scopes)
{
    std::istringstream in(scopes);
    std::string scope;
    while (in >> scope)
        if (scope.find("firebase.messaging") != std::string::npos)
            return true;
    return false;
}

int64_t integerClaim(const Jwt& jwt, const char* name)
{
    const auto it = jwt.claims.find(name);
    if (it == jwt.claims.end() || !it->is_number_integer())
        throw ApiError(400, std::string("invalid_grant: Invalid JWT: the claim \"") + name + "\" is missing");
    return it->get<int64_t>();
}

} // namespace

ServiceAccounts::ServiceAccounts(TreeStore& store, std::string project, Limits limits)
    : m_store(store),
      m_project(std::move(project)),
      m_grantsPerAddress(limits.grantsPerAddress, std::chrono::hours(1)),
      m_grantsPerAccount(limits.grantsPerAccount, std::chrono::hours(1)),
      m_sendsPerAccount(limits.sendsPerAccount, std::chrono::minutes(1)),
      m_sendsPerAddress(limits.sendsPerAddress, std::chrono::minutes(1))
{
    createTables(m_store);
}

void ServiceAccounts::recordAddress(const std::string& base)
{
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT OR REPLACE INTO served_address(id, base, project) VALUES(1, ?1, ?2)")
            .bind(1, base).bind(2, m_project).run();
    });
}

std::optional<ServiceAccounts::Recorded> ServiceAccounts::recorded(TreeStore& store)
{
    createTables(store);
    std::optional<Recorded> out;
    store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT base, project FROM served_address WHERE id = 1");
        if (st.step())
            out = Recorded{st.text(0), st.text(1)};
    });
    return out;
}

Json ServiceAccounts::create(TreeStore& store, const std::string& project, const std::string& base)
{
    std::string root = base;
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    if ((root.rfind("http://", 0) != 0 && root.rfind("https://", 0) != 0) || root.size() > 512 ||
        root.find_first_of(" \t\r\n\"<>") != std::string::npos)
        throw std::invalid_argument("the cloud's address must be an http:// or https:// address");
    createTables(store);
    const RsaKey key = RsaKey::generate();
    const std::string email = "push-" + key.keyId().substr(0, 12) + "@" + project + ".iam.gserviceaccount.com";
    const std::string tokenUri = root + "/token";
    store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO service_account(client_email, key_id, public_key, token_uri, created_ms)"
                        " VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, email).bind(2, key.keyId()).bind(3, key.publicPem()).bind(4, tokenUri).bind(5, nowMillis()).run();
        // A folder that gets an account at every start (./dev run) keeps only the newest ones.
        w.sql().prepare("DELETE FROM service_account WHERE client_email NOT IN (SELECT client_email FROM"
                        " service_account ORDER BY created_ms DESC, rowid DESC LIMIT ?1)")
            .bind(1, int64_t(kMostAccounts)).run();
    });
    return {{"type", "service_account"}, {"project_id", project},   {"private_key_id", key.keyId()},
            {"private_key", key.privatePem()}, {"client_email", email}, {"client_id", key.keyId().substr(0, 20)},
            {"token_uri", tokenUri}};
}

Json ServiceAccounts::grant(const std::string& assertion, const std::string& address)
{
    if (!m_grantsPerAddress.take(address))
        throw ApiError(429, "rate_limit_exceeded: too many token requests from this address");
    auto jwt = assertion.size() <= kMaxAssertion ? Jwt::parse(assertion) : std::nullopt;
    if (!jwt)
        throw ApiError(400, "invalid_grant: the assertion is not a JWT");
    const std::string email = jwt->text("iss");
    std::optional<RsaKey> key;
    std::string keyId, tokenUri;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT key_id, public_key, token_uri FROM service_account WHERE client_email = ?1");
        st.bind(1, email);
        if (st.step()) {
            keyId = st.text(0);
            key = RsaKey::fromPem(st.text(1));
            tokenUri = st.text(2);
        }
    });
    // An unknown account, another key's id and a bad signature are told apart to nobody.
    const auto kid = jwt->header.find("kid");
    if (!key || (kid != jwt->header.end() && *kid != keyId) || !jwt->verifiedBy(*key))
        throw ApiError(400, kBadSignature);
    if (jwt->text("aud") != tokenUri)
        throw ApiError(400, "invalid_grant: Invalid JWT: the audience is not " + tokenUri);
    if (!hasMessagingScope(jwt->text("scope")))
        throw ApiError(400, "invalid_scope: the assertion asks for no messaging scope");
    const int64_t issued = integerClaim(*jwt, "iat"), expires = integerClaim(*jwt, "exp"), now = nowSeconds();
    if (expires <= now || issued > now + kSkewSeconds || expires <= issued || expires - issued > kTokenSeconds)
        throw ApiError(400, "invalid_grant: Invalid JWT: the token must be valid now and for at most an hour");
    if (!m_grantsPerAccount.take(email))
        throw ApiError(429, "rate_limit_exceeded: too many tokens for this service account");
    const std::string token = randomToken(32);
    bool replayed = false;
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("DELETE FROM service_assertion WHERE expires_s <= ?1").bind(1, now).run();
        w.sql().prepare("DELETE FROM service_token WHERE expires_s <= ?1").bind(1, now).run();
        // Kept until the assertion expires; RSA signatures are deterministic, so its bytes name it.
        w.sql().prepare("INSERT OR IGNORE INTO service_assertion(digest, expires_s) VALUES(?1, ?2)")
            .bind(1, digestHex(jwt->signature)).bind(2, expires + kSkewSeconds).run();
        if ((replayed = w.sql().changes() == 0))
            return;
        w.sql().prepare("INSERT INTO service_token(digest, client_email, expires_s) VALUES(?1, ?2, ?3)")
            .bind(1, digestHex(token)).bind(2, email).bind(3, now + kTokenSeconds).run();
    });
    if (replayed)
        throw ApiError(400, "invalid_grant: Invalid JWT: the assertion was used before");
    return {{"access_token", token}, {"expires_in", kTokenSeconds}, {"token_type", "Bearer"}};
}

std::string ServiceAccounts::authorizeSend(const std::string& accessToken, const std::string& address)
{
    if (!m_sendsPerAddress.take(address))
        throw ApiError(429, "Too many requests from this address.");
    std::string email;
    if (!accessToken.empty() && accessToken.size() <= 128) {
        m_store.read([&](TreeView& v) {
            // An account that is gone takes its tokens with it.
            auto st = v.sql().prepare("SELECT t.client_email FROM service_token t JOIN service_account a"
                                      " ON a.client_email = t.client_email WHERE t.digest = ?1 AND t.expires_s > ?2");
            st.bind(1, digestHex(accessToken)).bind(2, nowSeconds());
            if (st.step())
                email = st.text(0);
        });
    }
    if (email.empty())
        throw ApiError(401, "Request had invalid authentication credentials.");
    if (!m_sendsPerAccount.take(email))
        throw ApiError(429, "Quota exceeded for sending messages from this service account.");
    return email;
}

} // namespace cloud
