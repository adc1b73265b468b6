#include "accounts.h"

#include "access_rules.h"
#include "api_error.h"
#include "data_folder.h"
#include "event_hub.h"
#include "identity_providers.h"
#include "internal/sql.h"
#include "tree_store.h"

#include <sodium.h>

#include <algorithm>
#include <ctime>
#include <thread>

namespace cloud {

namespace {

// No foreign keys tie the tables together, so remove() has to delete a uid from each of them
// itself. Refresh tokens and reset codes are stored as digests, so the usable values can't be read
// back from here. The primary key of provider_link lets one provider identity belong to a single
// uid. email and password_hash may be NULL, for accounts that have no address or no password.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS account(
  uid TEXT PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT, display_name TEXT NOT NULL,
  photo_url TEXT NOT NULL, created_ms INTEGER NOT NULL, last_login_ms INTEGER NOT NULL,
  password_updated_ms INTEGER NOT NULL, token_gen INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS provider_link(
  provider_id TEXT NOT NULL, federated_id TEXT NOT NULL, uid TEXT NOT NULL, email TEXT NOT NULL,
  display_name TEXT NOT NULL, photo_url TEXT NOT NULL, PRIMARY KEY(provider_id, federated_id));
CREATE INDEX IF NOT EXISTS provider_link_uid ON provider_link(uid);
CREATE TABLE IF NOT EXISTS refresh_token(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, created_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS refresh_token_uid ON refresh_token(uid);
CREATE TABLE IF NOT EXISTS reset_code(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_ms INTEGER NOT NULL);
)";

// Callers rely on this not returning: they go on to use values that a failed check has ruled out.
// When called inside a store callback, the exception leaves the callback before its later
// statements run.
[[noreturn]] void fail(const std::string& code)
{
    throw ApiError(400, code);
}

// A missing name, a body that isn't an object and a value that isn't a string come back as an
// empty string, so callers test for emptiness to report a missing field.
std::string field(const Json& body, const char* name)
{
    // This must come before the lookup below: operator[] on a const Json requires the key to
    // exist.
    if (!body.is_object() || !body.contains(name))
        return {};
    const Json& v = body[name];
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool plausibleEmail(const std::string& email)
{
    if (email.size() > 254)
        return false;
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const size_t dot = domain.find('.');
    // The order matters: for "a@" the domain is empty, and the failed dot search returns before
    // back() is called on an empty string.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    // Blanks and control characters are refused, line breaks included, so an accepted address
    // stays on one line in the mail that sendOobCode() writes. The unsigned parameter keeps UTF-8
    // bytes above 0x7f from counting as negative and being refused.
    return std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// Applies where a password is set: sign-up, update and reset. Signing in checks for an empty
// password itself, so changing these bounds doesn't shut out existing passwords. Sizes are in
// bytes.
void checkNewPassword(const std::string& password)
{
    if (password.empty())
        fail("MISSING_PASSWORD");
    if (password.size() < 6)
        fail("WEAK_PASSWORD : Password should be at least 6 characters");
    if (password.size() > 4096)
        fail("WEAK_PASSWORD : Password is too long");
}

// A name and a picture address as the profile keeps them.
void checkProfile(const std::string& name, const std::string& picture)
{
    if (auto problem = nameProblem(name))
        fail("INVALID_DISPLAY_NAME : " + *problem);
    if (auto problem = pictureProblem(picture))
        fail("INVALID_PHOTO_URL : " + *problem);
}

std::string newUid()
{
    // 62 characters plus the terminating zero. randombytes_uniform(62) yields 0 to 61, so the zero
    // is never picked; a change to the alphabet must change that number too.
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string uid(28, ' ');
    for (auto& c : uid)
        c = chars[randombytes_uniform(62)];
    return uid;
}

} // namespace

std::string normalizedEmail(std::string email)
{
    // The range from tab to carriage return covers line feed, vertical tab and form feed as well,
    // without depending on the locale.
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!email.empty() && space(email.back()))
        email.pop_back();
    size_t start = 0;
    while (start < email.size() && space(email[start]))
        ++start;
    email.erase(0, start);
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

// Returns the decoded value of the first pair with this name, or an empty string if there is none.
// The name in the form is compared as it stands, without decoding. For "a=1&b=x%20y", asking for
// "b" gives "x y".
std::string formField(const std::string& form, const std::string& name)
{
    size_t i = 0;
    // With <= an empty form or a trailing '&' gets one last pass over an empty pair, which has no
    // '=' and is skipped. The step to j + 1 then moves past the end and stops the loop.
    while (i <= form.size()) {
        size_t j = form.find('&', i);
        if (j == std::string::npos)
            j = form.size();
        std::string pair = form.substr(i, j - i);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) {
            std::string raw = pair.substr(eq + 1), out;
            // '+' becomes a blank and %XX one byte. An incomplete or non-hex escape is copied
            // unchanged, so "50%" stays "50%". The digit tests also keep stoi from throwing.
            for (size_t k = 0; k < raw.size(); ++k) {
                if (raw[k] == '+') {
                    out += ' ';
                } else if (raw[k] == '%' && k + 2 < raw.size() &&
                           std::isxdigit(static_cast<unsigned char>(raw[k + 1])) &&
                           std::isxdigit(static_cast<unsigned char>(raw[k + 2]))) {
                    out += static_cast<char>(std::stoi(raw.substr(k + 1, 2), nullptr, 16));
                    k += 2;
                } else {
                    out += raw[k];
                }
            }
            return out;
        }
        i = j + 1;
    }
    return {};
}

// ---- SignInThrottle ----

std::chrono::milliseconds SignInThrottle::attempt(const std::string& email)
{
    std::lock_guard lk(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // The sweep walks the whole map, so it runs only when the map is large and a new address would
    // make it grow. Entries still locked, or used within the last lockFor, are kept.
    if (m_entries.size() > 100000 && !m_entries.count(email)) {
        std::erase_if(m_entries, [&](const auto& e) {
            return now - e.second.last > m_policy.lockFor && now >= e.second.lockedUntil;
        });
    }
    Entry& e = m_entries[email];
    if (now < e.lockedUntil)
        fail("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to many "
             "failed login attempts.");
    // Failures are forgotten once the address has been quiet for longer than lockFor.
    if (e.failures > 0 && now - e.last > m_policy.lockFor)
        e.failures = 0;
    // Counted now, before the password is checked; clear() takes it back.
    const int before = e.failures++;
    e.last = now;
    // The attempt that reaches the limit sets the lock but is still let through to the password
    // check, and if it succeeds clear() removes the lock with the entry. The count restarts at
    // zero so that the address has a full set of attempts when the lock runs out.
    if (e.failures >= m_policy.lockAfter) {
        e.lockedUntil = now + m_policy.lockFor;
        e.failures = 0;
    }
    // The wait grows by one step per attempt. With slowAfter at 3, the attempt after two failures
    // gives 2 - 3 + 1 = 0 and no wait, the one after three gives one step, and the one after four
    // gives two.
    const int over = before - m_policy.slowAfter + 1;
    return over > 0 ? m_policy.step * over : std::chrono::milliseconds(0);
}

void SignInThrottle::clear(const std::string& email)
{
    std::lock_guard lk(m_mutex);
    m_entries.erase(email);
}

// ---- Accounts ----

struct Accounts::Account {
    std::string uid, email, passwordHash, displayName, photoUrl;
    int64_t createdMs = 0, lastLoginMs = 0, passwordUpdatedMs = 0, gen = 0;

    // byColumn only chooses between two fixed statements: "uid" searches by uid, and any other
    // text searches by email. The value is always bound, never put into the SQL text. Returns
    // nullopt when no row matches.
    static std::optional<Account> load(Sql& sql, const char* byColumn, const std::string& value)
    {
        auto st = std::string(byColumn) == "uid"
                      ? sql.prepare("SELECT uid, email, password_hash, display_name, photo_url, created_ms,"
                                    " last_login_ms, password_updated_ms, token_gen FROM account WHERE uid = ?1")
                      : sql.prepare("SELECT uid, email, password_hash, display_name, photo_url, created_ms,"
                                    " last_login_ms, password_updated_ms, token_gen FROM account WHERE email = ?1");
        st.bind(1, value);
        if (!st.step())
            return std::nullopt;
        // The fields are filled by position, so the order of the selected columns in both
        // statements must stay the same as the order of the members.
        return Account{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
                       st.integer(5), st.integer(6), st.integer(7), st.integer(8)};
    }
};

Accounts::Accounts(TreeStore& store, const DataFolder& folder, const TokenSigner& signer, IdentityVerifier& verifier,
                   EventHub* hub, Limits limits)
    : m_store(store), m_folder(folder), m_signer(signer), m_verifier(verifier), m_hub(hub),
      m_throttle(limits.throttle),
      m_resetsPerAddress(limits.resetMailsPerAddress, limits.resetMailWindow),
      m_resetsPerClient(limits.resetMailsPerClient, limits.resetMailWindow),
      m_signUpsPerClient(limits.signUpsPerClient, std::chrono::hours(1)),
      m_hashStepsPerClient(limits.hashStepsPerClient, std::chrono::minutes(1))
{
    createTables(store);
}

void Accounts::createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) { w.sql().exec(kTables); });
}

namespace {
// Requests that may wait for a hash slot, and sign-ins that may be slowed down, at one time; and of
// those, how many one client address may have.
constexpr int kMaxWaitingForHash = 12;
constexpr int kMaxSlowedDown = 8;
constexpr int kMaxWaitingPerClient = 2;
const char* const kBusy = "TOO_MANY_ATTEMPTS_TRY_LATER : The server is busy; try again later.";
}

bool Accounts::enterWaiting(const std::string& client, int& everybody, int most)
{
    std::lock_guard lk(m_waitingMutex);
    int& mine = m_waitingPerClient[client];
    if (everybody >= most || mine >= kMaxWaitingPerClient) {
        if (mine == 0)
            m_waitingPerClient.erase(client);
        return false;
    }
    ++everybody;
    ++mine;
    return true;
}

void Accounts::leaveWaiting(const std::string& client, int& everybody)
{
    std::lock_guard lk(m_waitingMutex);
    --everybody;
    if (--m_waitingPerClient[client] <= 0)
        m_waitingPerClient.erase(client);
}

template <class F>
auto Accounts::inHashSlot(const std::string& client, F&& work)
{
    if (!m_hashStepsPerClient.take(client) || !enterWaiting(client, m_waitingForHash, kMaxWaitingForHash))
        fail(kBusy);
    struct Leave {
        Accounts& a;
        const std::string& client;
        ~Leave() { a.leaveWaiting(client, a.m_waitingForHash); }
    } leave{*this, client};
    m_hashSlots.acquire();
    struct Release {
        std::counting_semaphore<64>& slots;
        ~Release() { slots.release(); }
    } release{m_hashSlots};
    return work();
}

void Accounts::throttleDelay(std::chrono::milliseconds delay, const std::string& client)
{
    if (delay.count() <= 0)
        return;
    if (!enterWaiting(client, m_slowedDown, kMaxSlowedDown))
        fail(kBusy);
    std::this_thread::sleep_for(delay);
    leaveWaiting(client, m_slowedDown);
}

std::string Accounts::hashPassword(const std::string& password, const std::string& client)
{
    char out[crypto_pwhash_STRBYTES];
    const int rc = inHashSlot(client, [&] {
        return crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE);
    });
    if (rc != 0)
        throw std::runtime_error("out of memory while hashing");
    return out;
}

bool Accounts::passwordMatches(const std::string& hash, const std::string& password, const std::string& client)
{
    if (hash.empty())
        return false;
    return inHashSlot(client, [&] { return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0; });
}

// Issues an id token and a new refresh token for the account, inside the caller's write.
Json Accounts::sessionFor(const std::string& uid, const std::string& provider, TreeWriter& w)
{
    auto account = Account::load(w.sql(), "uid", uid);
    if (!account)
        fail("USER_NOT_FOUND");
    // The reply carries the token itself while the table gets its digest, so this is the one
    // moment the value can be handed out.
    const std::string refresh = randomToken(32);
    w.sql().prepare("INSERT INTO refresh_token(digest, uid, created_ms) VALUES(?1, ?2, ?3)")
        .bind(1, digestHex(refresh)).bind(2, uid).bind(3, nowMillis()).run();
    w.sql().prepare("UPDATE account SET last_login_ms = ?2 WHERE uid = ?1").bind(1, uid).bind(2, nowMillis()).run();
    TokenClaims claims;
    claims.uid = uid;
    claims.email = account->email;
    claims.provider = provider;
    claims.gen = account->gen;
    return {{"localId", uid},
            {"email", account->email},
            {"displayName", account->displayName},
            {"photoUrl", account->photoUrl},
            {"idToken", m_signer.issue(claims)},
            {"refreshToken", refresh},
            {"expiresIn", std::to_string(m_signer.lifetime().count())}};
}

Json Accounts::signUp(const Json& body, const std::string& client)
{
    const std::string email = normalizedEmail(field(body, "email"));
    const std::string password = field(body, "password");
    if (email.empty())
        fail("MISSING_EMAIL");
    if (!plausibleEmail(email))
        fail("INVALID_EMAIL");
    checkNewPassword(password);
    const std::string displayName = field(body, "displayName");
    checkProfile(displayName, "");
    if (!m_signUpsPerClient.take(client))
        fail("TOO_MANY_ATTEMPTS_TRY_LATER : Too many new accounts from this address; try again later.");
    const std::string hash = hashPassword(password, client);
    Json reply;
    m_store.write([&](TreeWriter& w) {
        if (Account::load(w.sql(), "email", email))
            fail("EMAIL_EXISTS");
        const std::string uid = newUid();
        const int64_t now = nowMillis();
        w.sql().prepare("INSERT INTO account(uid, email, password_hash, display_name, photo_url, created_ms,"
                        " last_login_ms, password_updated_ms, token_gen) VALUES(?1, ?2, ?3, ?4, '', ?5, ?5, ?5, 0)")
            .bind(1, uid).bind(2, email).bind(3, hash).bind(4, displayName).bind(5, now).run();
        reply = sessionFor(uid, "password", w);
    });
    reply["kind"] = "identitytoolkit#SignupNewUserResponse";
    return reply;
}

Json Accounts::signInWithPassword(const Json& body, const std::string& client)
{
    const std::string email = normalizedEmail(field(body, "email"));
    const std::string password = field(body, "password");
    if (email.empty())
        fail("MISSING_EMAIL");
    if (!plausibleEmail(email))
        fail("INVALID_EMAIL");
    if (password.empty())
        fail("MISSING_PASSWORD");
    throttleDelay(m_throttle.attempt(email), client);
    std::optional<Account> account;
    m_store.read([&](TreeView& v) { account = Account::load(v.sql(), "email", email); });
    if (!account) {
        // No account, nothing to protect: the address keeps no count (and no memory).
        m_throttle.clear(email);
        fail("EMAIL_NOT_FOUND");
    }
    if (!passwordMatches(account->passwordHash, password, client))
        fail("INVALID_PASSWORD");
    m_throttle.clear(email);
    Json reply;
    m_store.write([&](TreeWriter& w) { reply = sessionFor(account->uid, "password", w); });
    reply["kind"] = "identitytoolkit#VerifyPasswordResponse";
    reply["registered"] = true;
    return reply;
}

// Signs in with a provider's token. A known identity opens its account and an unknown one creates
// an account. With an idToken in the body, the identity is linked to that user's account instead.
// If the provider's address already belongs to an account, the reply asks for confirmation and
// holds no tokens.
Json Accounts::signInWithIdp(const Json& body)
{
    const std::string postBody = field(body, "postBody");
    const std::string providerId = formField(postBody, "providerId");
    std::string token = formField(postBody, "id_token");
    if (token.empty())
        token = formField(postBody, "access_token");
    if (providerId.empty() || token.empty())
        fail("INVALID_IDP_RESPONSE : the request carries no provider token");
    // The provider check and the id token check are finished before the write starts; the write
    // uses only their results.
    auto profile = m_verifier.verify(providerId, token, formField(postBody, "nonce"));
    if (!profile)
        fail("INVALID_IDP_RESPONSE : the provider token is not valid");
    profile->email = normalizedEmail(profile->email);
    std::string linkTo;
    if (!field(body, "idToken").empty())
        linkTo = uidFromToken(body);

    Json reply;
    bool isNew = false;
    m_store.write([&](TreeWriter& w) {
        Sql& sql = w.sql();
        std::string linked;
        {
            auto st = sql.prepare("SELECT uid FROM provider_link WHERE provider_id = ?1 AND federated_id = ?2");
            st.bind(1, providerId).bind(2, profile->federatedId);
            if (st.step())
                linked = st.text(0);
        }
        std::string uid = linked;
        if (!linkTo.empty()) {
            // An identity linked to another account is refused, not moved. If it is already linked
            // to the same user, this is a plain sign-in and no link is inserted.
            if (!linked.empty() && linked != linkTo)
                fail("FEDERATED_USER_ID_ALREADY_LINKED");
            uid = linkTo;
        } else if (linked.empty()) {
            if (!profile->email.empty() && Account::load(sql, "email", profile->email)) {
                // The address belongs to another sign-in method: the client must sign in with it and link.
                reply = {{"needConfirmation", true}, {"email", profile->email}};
                return;
            }
            uid = newUid();
            isNew = true;
            const int64_t now = nowMillis();
            auto insert = sql.prepare(
                "INSERT INTO account(uid, email, password_hash, display_name, photo_url, created_ms, last_login_ms,"
                " password_updated_ms, token_gen) VALUES(?1, ?2, NULL, ?3, ?4, ?5, ?5, 0, 0)");
            insert.bind(1, uid);
            // A UNIQUE column accepts many NULLs but only one empty string, so a second account
            // without an address would fail if '' were stored here.
            if (profile->email.empty())
                insert.bindNull(2);
            else
                insert.bind(2, profile->email);
            insert.bind(3, profile->displayName).bind(4, profile->photoUrl).bind(5, now).run();
        }
        if (linked.empty())
            sql.prepare("INSERT INTO provider_link(provider_id, federated_id, uid, email, display_name, photo_url)"
                        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
                .bind(1, providerId).bind(2, profile->federatedId).bind(3, uid).bind(4, profile->email)
                .bind(5, profile->displayName).bind(6, profile->photoUrl).run();
        reply = sessionFor(uid, providerId, w);
    });
    reply["kind"] = "identitytoolkit#VerifyAssertionResponse";
    reply["providerId"] = providerId;
    reply["federatedId"] = profile->federatedId;
    // A confirmation reply carries no user details, since no sign-in took place.
    if (!reply.contains("needConfirmation")) {
        reply["isNewUser"] = isNew;
        reply["rawUserInfo"] = Json{{"id", profile->federatedId},
                                    {"name", profile->displayName},
                                    {"email", profile->email},
                                    {"picture", profile->photoUrl}}.dump();
    }
    return reply;
}

Json Accounts::createAuthUri(const Json& body)
{
    const std::string email = normalizedEmail(field(body, "identifier"));
    if (email.empty())
        fail("MISSING_IDENTIFIER");
    if (!plausibleEmail(email))
        fail("INVALID_EMAIL");
    // Whether an address is registered, and how, is told only to its own account (its id token in
    // "idToken"); everybody else gets the same answer for every address, so nobody learns who plays.
    TokenClaims claims;
    const std::string token = field(body, "idToken");
    const bool own = !token.empty() && check(token, &claims) == TokenState::Valid && normalizedEmail(claims.email) == email;
    Json methods = Json::array();
    if (own) {
        m_store.read([&](TreeView& v) {
            auto account = Account::load(v.sql(), "uid", claims.uid);
            if (!account)
                return;
            if (!account->passwordHash.empty())
                methods.push_back("password");
            auto st = v.sql().prepare("SELECT provider_id FROM provider_link WHERE uid = ?1 ORDER BY provider_id");
            st.bind(1, account->uid);
            while (st.step())
                methods.push_back(st.text(0));
        });
    }
    Json reply = {{"kind", "identitytoolkit#CreateAuthUriResponse"},
                  {"allProviders", methods},
                  {"signinMethods", methods},
                  {"sessionId", randomToken(16)}};
    if (own)
        reply["registered"] = !methods.empty();
    return reply;
}

// Returns the uid of a valid id token and turns the other states into error codes. Since fail()
// doesn't return, the cases can't run into each other.
std::string Accounts::uidFromToken(const Json& body)
{
    TokenClaims claims;
    switch (check(field(body, "idToken"), &claims)) {
    case TokenState::Valid:
        return claims.uid;
    case TokenState::Expired:
        fail("TOKEN_EXPIRED");
    case TokenState::Gone:
        fail("USER_NOT_FOUND");
    case TokenState::Invalid:
        break;
    }
    fail("INVALID_ID_TOKEN");
}

Json Accounts::lookup(const Json& body)
{
    const std::string uid = uidFromToken(body);
    Json user;
    m_store.read([&](TreeView& v) {
        auto a = Account::load(v.sql(), "uid", uid);
        // The token check may rest on a cached generation up to a second old, so the account can
        // be gone by now and is tested again.
        if (!a)
            fail("USER_NOT_FOUND");
        Json providers = Json::array();
        if (!a->passwordHash.empty())
            providers.push_back({{"providerId", "password"}, {"federatedId", a->email}, {"email", a->email},
                                 {"rawId", a->email}, {"displayName", a->displayName}, {"photoUrl", a->photoUrl}});
        auto st = v.sql().prepare("SELECT provider_id, federated_id, email, display_name, photo_url"
                                  " FROM provider_link WHERE uid = ?1 ORDER BY provider_id");
        st.bind(1, uid);
        while (st.step())
            providers.push_back({{"providerId", st.text(0)}, {"federatedId", st.text(1)}, {"rawId", st.text(1)},
                                 {"email", st.text(2)}, {"displayName", st.text(3)}, {"photoUrl", st.text(4)}});
        user = {{"localId", a->uid},
                {"email", a->email},
                {"displayName", a->displayName},
                {"photoUrl", a->photoUrl},
                {"emailVerified", false},
                {"providerUserInfo", providers},
                {"passwordUpdatedAt", a->passwordUpdatedMs},
                {"createdAt", std::to_string(a->createdMs)},
                {"lastLoginAt", std::to_string(a->lastLoginMs)}};
    });
    return {{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", Json::array({user})}};
}

Json Accounts::update(const Json& body, const std::string& client)
{
    const std::string uid = uidFromToken(body);
    if (body.contains("email"))
        fail("OPERATION_NOT_ALLOWED : changing the address is not supported");
    std::string hash;
    const bool newPassword = body.contains("password");
    if (newPassword) {
        checkNewPassword(field(body, "password"));
        hash = hashPassword(field(body, "password"), client);
    }
    auto listed = [&](const char* name, const std::string& value) {
        if (!body.contains(name) || !body[name].is_array())
            return false;
        const auto& list = body[name];
        return std::any_of(list.begin(), list.end(), [&](const Json& v) { return v == value; });
    };
    Json session;
    m_store.write([&](TreeWriter& w) {
        Sql& sql = w.sql();
        if (!Account::load(sql, "uid", uid))
            fail("USER_NOT_FOUND");
        checkProfile(field(body, "displayName"), field(body, "photoUrl"));
        if (body.contains("displayName"))
            sql.prepare("UPDATE account SET display_name = ?2 WHERE uid = ?1").bind(1, uid)
                .bind(2, field(body, "displayName")).run();
        if (body.contains("photoUrl"))
            sql.prepare("UPDATE account SET photo_url = ?2 WHERE uid = ?1").bind(1, uid)
                .bind(2, field(body, "photoUrl")).run();
        if (listed("deleteAttribute", "DISPLAY_NAME"))
            sql.prepare("UPDATE account SET display_name = '' WHERE uid = ?1").bind(1, uid).run();
        if (listed("deleteAttribute", "PHOTO_URL"))
            sql.prepare("UPDATE account SET photo_url = '' WHERE uid = ?1").bind(1, uid).run();
        if (body.contains("deleteProvider") && body["deleteProvider"].is_array()) {
            for (const auto& p : body["deleteProvider"]) {
                if (!p.is_string())
                    continue;
                if (p == "password")
                    sql.prepare("UPDATE account SET password_hash = NULL WHERE uid = ?1").bind(1, uid).run();
                else
                    sql.prepare("DELETE FROM provider_link WHERE uid = ?1 AND provider_id = ?2").bind(1, uid)
                        .bind(2, p.get<std::string>()).run();
            }
        }
        if (newPassword) {
            // A new password ends every other session of the account.
            sql.prepare("UPDATE account SET password_hash = ?2, password_updated_ms = ?3, token_gen = token_gen + 1"
                        " WHERE uid = ?1").bind(1, uid).bind(2, hash).bind(3, nowMillis()).run();
            sql.prepare("DELETE FROM refresh_token WHERE uid = ?1").bind(1, uid).run();
            session = sessionFor(uid, "password", w);
        }
    });
    if (newPassword) {
        forget(uid);
        if (m_hub)
            m_hub->endStreamsOf(uid, {"auth_revoked", "\"credential is no longer valid\""});
    }
    Json reply = lookup({{"idToken", newPassword ? session["idToken"] : body["idToken"]}})["users"][0];
    reply["kind"] = "identitytoolkit#SetAccountInfoResponse";
    if (newPassword) {
        reply["idToken"] = session["idToken"];
        reply["refreshToken"] = session["refreshToken"];
        reply["expiresIn"] = session["expiresIn"];
    }
    return reply;
}

Json Accounts::remove(const Json& body)
{
    const std::string uid = uidFromToken(body);
    m_store.write([&](TreeWriter& w) {
        for (const char* sql : {"DELETE FROM account WHERE uid = ?1", "DELETE FROM provider_link WHERE uid = ?1",
                                "DELETE FROM refresh_token WHERE uid = ?1", "DELETE FROM reset_code WHERE uid = ?1"})
            w.sql().prepare(sql).bind(1, uid).run();
    });
    forget(uid);
    if (m_hub)
        m_hub->endStreamsOf(uid, {"cancel", "\"Permission denied\""});
    return {{"kind", "identitytoolkit#DeleteAccountResponse"}};
}

// Stores the digest of a new reset code and writes the mail with the code to the outbox. The code
// is stored first, so a mail never appears before its code can be used.
Json Accounts::sendOobCode(const Json& body, const std::string& clientAddress)
{
    if (field(body, "requestType") != "PASSWORD_RESET")
        fail("INVALID_REQ_TYPE : only PASSWORD_RESET is supported");
    const std::string email = normalizedEmail(field(body, "email"));
    if (email.empty())
        fail("MISSING_EMAIL");
    if (!plausibleEmail(email))
        fail("INVALID_EMAIL");
    const char* const tooMany = "TOO_MANY_ATTEMPTS_TRY_LATER : Too many password-reset mails; try again later.";
    // The client's allowance is used up even when the address turns out to be unknown. The
    // allowance per address is taken further down, once the account is found.
    if (!m_resetsPerClient.take(clientAddress))
        fail(tooMany);
    const std::string code = randomToken(24);
    m_store.write([&](TreeWriter& w) {
        auto account = Account::load(w.sql(), "email", email);
        if (!account)
            fail("EMAIL_NOT_FOUND");
        if (!m_resetsPerAddress.take(email))
            fail(tooMany);
        w.sql().prepare("INSERT INTO reset_code(digest, uid, expires_ms) VALUES(?1, ?2, ?3)")
            .bind(1, digestHex(code)).bind(2, account->uid).bind(3, nowMillis() + 3600 * 1000).run();
    });
    std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", std::gmtime(&now));
    m_folder.appendToOutbox("From: noreply@orbitune.invalid\nTo: " + email + "\nDate: " + date +
                            "\nSubject: Reset your password for Orbitune\n\n"
                            "Hello,\n\nUse this code to reset your Orbitune password for your " + email +
                            " account:\n\n  oobCode=" + code +
                            "\n\nThe code works for one hour. If you didn't ask to reset your password, you can "
                            "ignore this mail.\n\n");
    return {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}};
}

Json Accounts::resetPassword(const Json& body, const std::string& client)
{
    const std::string digest = digestHex(field(body, "oobCode"));
    const bool setting = body.contains("newPassword");
    std::string hash;
    if (setting) {
        checkNewPassword(field(body, "newPassword"));
        hash = hashPassword(field(body, "newPassword"), client);
    }
    std::string uid, email;
    m_store.write([&](TreeWriter& w) {
        Sql& sql = w.sql();
        auto st = sql.prepare("SELECT uid, expires_ms FROM reset_code WHERE digest = ?1");
        st.bind(1, digest);
        if (!st.step())
            fail("INVALID_OOB_CODE");
        uid = st.text(0);
        if (st.integer(1) < nowMillis())
            fail("EXPIRED_OOB_CODE");
        auto account = Account::load(sql, "uid", uid);
        if (!account)
            fail("INVALID_OOB_CODE");
        email = account->email;
        if (!setting)
            return;
        sql.prepare("UPDATE account SET password_hash = ?2, password_updated_ms = ?3, token_gen = token_gen + 1"
                    " WHERE uid = ?1").bind(1, uid).bind(2, hash).bind(3, nowMillis()).run();
        sql.prepare("DELETE FROM refresh_token WHERE uid = ?1").bind(1, uid).run();
        sql.prepare("DELETE FROM reset_code WHERE uid = ?1").bind(1, uid).run();
    });
    if (setting) {
        forget(uid);
        if (m_hub)
            m_hub->endStreamsOf(uid, {"auth_revoked", "\"credential is no longer valid\""});
    }
    return {{"kind", "identitytoolkit#ResetPasswordResponse"}, {"email", email}, {"requestType", "PASSWORD_RESET"}};
}

Json Accounts::refresh(const std::string& grantType, const std::string& refreshToken)
{
    if (grantType != "refresh_token")
        fail("INVALID_GRANT_TYPE");
    if (refreshToken.empty())
        fail("MISSING_REFRESH_TOKEN");
    std::string uid;
    Json reply;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT uid FROM refresh_token WHERE digest = ?1");
        st.bind(1, digestHex(refreshToken));
        if (!st.step())
            fail("INVALID_REFRESH_TOKEN");
        uid = st.text(0);
        auto account = Account::load(v.sql(), "uid", uid);
        if (!account)
            fail("USER_NOT_FOUND");
        auto link = v.sql().prepare("SELECT provider_id FROM provider_link WHERE uid = ?1 LIMIT 1");
        link.bind(1, uid);
        TokenClaims claims;
        claims.uid = uid;
        claims.email = account->email;
        claims.provider = !account->passwordHash.empty() ? "password" : link.step() ? link.text(0) : "custom";
        claims.gen = account->gen;
        const std::string idToken = m_signer.issue(claims);
        reply = {{"access_token", idToken},
                 {"id_token", idToken},
                 {"refresh_token", refreshToken},
                 {"expires_in", std::to_string(m_signer.lifetime().count())},
                 {"token_type", "Bearer"},
                 {"user_id", uid},
                 {"project_id", m_signer.project()}};
    });
    return reply;
}

// Tests the signature and expiry first, then whether the account still has the generation in the
// token. For example, a token issued at generation 2 becomes Invalid once a password change raises
// the account to 3. out is written only for Valid.
Accounts::TokenState Accounts::check(const std::string& idToken, TokenClaims* out)
{
    TokenClaims claims;
    switch (m_signer.verify(idToken, claims)) {
    case TokenSigner::Check::Malformed:
        return TokenState::Invalid;
    case TokenSigner::Check::Expired:
        return TokenState::Expired;
    case TokenSigner::Check::Ok:
        break;
    }
    // The account's token generation, from a short-lived cache: every request carries a token, and
    // changes made by this process drop the entry at once (forget()).
    const auto now = std::chrono::steady_clock::now();
    std::optional<int64_t> gen;
    {
        std::lock_guard lk(m_generationsMutex);
        auto it = m_generations.find(claims.uid);
        if (it != m_generations.end() && now - it->second.second < std::chrono::seconds(1))
            gen = it->second.first;
    }
    // The mutex is not held during the store read, so a slow read doesn't hold up checks that find
    // their entry. Two threads may then read the same account, which costs only time.
    if (!gen) {
        std::optional<Account> account;
        m_store.read([&](TreeView& v) { account = Account::load(v.sql(), "uid", claims.uid); });
        // -1 marks a missing account and is cached like any other result. Real generations start
        // at 0 and only rise, so the two can't be confused.
        gen = account ? account->gen : -1;
        std::lock_guard lk(m_generationsMutex);
        // Emptying the cache keeps its size bounded; the entries are read again from the store
        // when needed.
        if (m_generations.size() > 100000)
            m_generations.clear();
        m_generations[claims.uid] = {*gen, now};
    }
    if (*gen < 0)
        return TokenState::Gone;
    if (*gen != claims.gen)
        return TokenState::Invalid;
    if (out)
        *out = claims;
    return TokenState::Valid;
}

void Accounts::forget(const std::string& uid)
{
    std::lock_guard lk(m_generationsMutex);
    m_generations.erase(uid);
}

// Ends the user's sessions in a running server: first the stored state changes, then the cached
// generation goes, then the open streams are closed.
void Accounts::revokeSessions(const std::string& uid)
{
    revokeSessions(m_store, uid);
    forget(uid);
    if (m_hub)
        m_hub->endStreamsOf(uid, {"auth_revoked", "\"credential is no longer valid\""});
}

// Works on the store alone, without cache or hub, so a server that has this uid cached goes by the
// old generation until the entry is a second old. Returns false if there is no such account.
bool Accounts::revokeSessions(TreeStore& store, const std::string& uid)
{
    bool found = false;
    store.write([&](TreeWriter& w) {
        w.sql().prepare("UPDATE account SET token_gen = token_gen + 1 WHERE uid = ?1").bind(1, uid).run();
        // Read straight after the UPDATE, because the DELETE that follows would replace the count.
        found = w.sql().changes() > 0;
        w.sql().prepare("DELETE FROM refresh_token WHERE uid = ?1").bind(1, uid).run();
    });
    return found;
}

Json Accounts::listUsers(TreeStore& store)
{
    Json users = Json::array();
    store.read([&](TreeView& v) {
        auto st = v.sql().prepare(
            "SELECT a.uid, coalesce(a.email, ''), a.display_name, a.photo_url, a.password_hash IS NOT NULL,"
            " a.created_ms, a.last_login_ms, (SELECT group_concat(provider_id) FROM provider_link p"
            " WHERE p.uid = a.uid) FROM account a ORDER BY a.created_ms");
        while (st.step()) {
            Json providers = Json::array();
            if (st.integer(4))
                providers.push_back("password");
            std::string linked = st.text(7);
            // Splits the comma-joined provider ids. "github.com,google.com" gives 0 to 10 and then
            // 11 to 21, and i = 22 ends the loop. Without the test for empty, an account with no
            // links would list one empty provider.
            for (size_t i = 0; !linked.empty() && i <= linked.size();) {
                size_t j = linked.find(',', i);
                if (j == std::string::npos)
                    j = linked.size();
                providers.push_back(linked.substr(i, j - i));
                i = j + 1;
            }
            users.push_back({{"localId", st.text(0)},
                             {"email", st.text(1)},
                             {"displayName", st.text(2)},
                             {"photoUrl", st.text(3)},
                             {"providers", providers},
                             {"createdAt", st.integer(5)},
                             {"lastLoginAt", st.integer(6)}});
        }
    });
    return users;
}

} // namespace cloud
