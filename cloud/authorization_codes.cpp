#include "authorization_codes.h"

#include "id_tokens.h"
#include "internal/sql.h"

#include <sodium.h>

#include <regex>

namespace cloud {

namespace {
constexpr int64_t kCodeLifetimeMs = 60 * 1000;
// Password tries at the authorization pages per client address and window.
constexpr int kPasswordTries = 10;
constexpr auto kPasswordWindow = std::chrono::minutes(10);

// The length is tested first, so the pattern runs only on text within `max`. The pattern itself
// also matches empty text, which leaves emptiness to `min`.
bool plainToken(const std::string& s, size_t min, size_t max)
{
    static const std::regex allowed("[A-Za-z0-9._~-]*");
    return s.size() >= min && s.size() <= max && std::regex_match(s, allowed);
}
} // namespace

// Absent and empty fields look the same to callers, so their checks treat both alike.
std::string param(const std::map<std::string, std::string>& fields, const char* name)
{
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Both quote characters are covered, so the result can stand inside a quoted attribute as well as
// in text.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string urlEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte from 0x80 up would otherwise be negative and index `hex`
    // out of range. Bytes are encoded one by one, so '/' becomes %2F and C3 A9 becomes %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool isLoopbackRedirect(const std::string& uri)
{
    // Only this machine may receive a code: a loopback address, a real port, a plain path.
    static const std::regex loopback(R"(http://(127\.0\.0\.1|localhost|\[::1\]):([0-9]{1,5})(/[A-Za-z0-9/_-]*)?)");
    std::smatch m;
    if (uri.size() > 200 || !std::regex_match(uri, m, loopback))
        return false;
    const int port = std::stoi(m[2].str());
    return port >= 1 && port <= 65535;
}

// Encodes the raw 32-byte digest, not its hex text, as the S256 method of PKCE demands. The Apple
// nonce check uses the same form.
std::string sha256Url(const std::string& text)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return base64url(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

AuthorizationCodes::AuthorizationCodes(TreeStore& store, std::string provider)
    : m_store(store), m_provider(std::move(provider)), m_passwordTries(kPasswordTries, kPasswordWindow)
{
    createTables(store);
}

std::string AuthorizationCodes::hashPassword(const std::string& password)
{
    if (password.empty())
        return {};
    if (password.size() > 128)
        throw std::invalid_argument("a test account's password is at most 128 characters");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing");
    return out;
}

void AuthorizationCodes::addPasswordColumn(TreeStore& store, const char* alterStatement)
{
    store.write([&](TreeWriter& w) {
        try {
            w.sql().exec(alterStatement);
        } catch (const std::exception&) {
            // The column is there already.
        }
    });
}

std::optional<std::string> AuthorizationCodes::identify(const StandinRequest& req, const char* passwordQuery, std::string& why)
{
    const auto& p = req.method == "POST" ? req.form : req.query;
    const std::string user = param(p, "user");
    const std::string named = m_autoApprove && user.empty() ? param(p, "login_hint") : user;
    if (named.empty() || named.size() > 64)
        return std::nullopt;
    std::optional<std::string> hash;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare(passwordQuery);
        st.bind(1, named);
        if (st.step())
            hash = st.text(0);
    });
    if (m_autoApprove && hash)
        return named;
    const std::string password = param(req.form, "password");
    if (req.method != "POST" || password.empty()) {
        why = "Enter the account's password.";
        return std::nullopt;
    }
    if (!m_passwordTries.take(req.address)) {
        why = "Too many tries from this computer; wait a few minutes.";
        return std::nullopt;
    }
    bool matches = false;
    if (hash && !hash->empty() && password.size() <= 128) {
        std::lock_guard lk(m_hashing);
        matches = crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0;
    }
    if (!matches) {
        why = "The account or the password is not right.";
        return std::nullopt;
    }
    return named;
}

void AuthorizationCodes::createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) {
        w.sql().exec("CREATE TABLE IF NOT EXISTS standin_code(digest TEXT PRIMARY KEY, provider TEXT NOT NULL,"
                     " user TEXT NOT NULL, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL, challenge TEXT NOT NULL,"
                     " nonce TEXT NOT NULL, scope TEXT NOT NULL, expires_ms INTEGER NOT NULL);");
    });
}

// On failure `refusal` gets the text for a page; on success it is left alone. The caller shows
// that page instead of redirecting, because the redirect address may be the very value that
// failed.
std::optional<AuthorizationRequest> AuthorizationCodes::parse(const StandinRequest& req, const std::string& clientId,
                                                              std::string& refusal) const
{
    // A POST is read from its form only, so the account page has to repeat every field of the
    // first request.
    const auto& p = req.method == "POST" ? req.form : req.query;
    AuthorizationRequest r{param(p, "client_id"), param(p, "redirect_uri"), param(p, "state"),
                           param(p, "code_challenge"), param(p, "nonce"), param(p, "scope")};
    if (param(p, "response_type") != "code")
        refusal = "Only the authorization code flow is supported.";
    else if (r.clientId != clientId)
        refusal = "This application is not registered.";
    else if (!isLoopbackRedirect(r.redirectUri))
        refusal = "The answer may only go to this computer (a loopback address).";
    else if (param(p, "code_challenge_method") != "S256" || !plainToken(r.challenge, 43, 128))
        refusal = "A PKCE challenge (S256) is required.";
    else if (!plainToken(r.state, 16, 256))
        refusal = "A state value is required.";
    else if (r.nonce.size() > 256 || r.scope.size() > 100)
        refusal = "The request is too long.";
    else
        return r;
    return std::nullopt;
}

StandinResponse AuthorizationCodes::approve(const AuthorizationRequest& request, const std::string& user)
{
    const std::string code = randomToken(32);
    const int64_t now = nowMillis();
    m_store.write([&](TreeWriter& w) {
        // Each approval clears out expired codes of all providers, so codes that were not redeemed
        // do not pile up.
        w.sql().prepare("DELETE FROM standin_code WHERE expires_ms < ?1").bind(1, now).run();
        w.sql().prepare("INSERT INTO standin_code(digest, provider, user, client_id, redirect_uri, challenge, nonce, scope,"
                        " expires_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .bind(1, digestHex(code)).bind(2, m_provider).bind(3, user).bind(4, request.clientId).bind(5, request.redirectUri)
            .bind(6, request.challenge).bind(7, request.nonce).bind(8, request.scope).bind(9, now + kCodeLifetimeMs).run();
    });
    // The state goes back unchanged, which lets the client match the answer to its own request.
    return StandinResponse::redirect(request.redirectUri + "?code=" + urlEncode(code) + "&state=" + urlEncode(request.state));
}

StandinResponse AuthorizationCodes::refusal(const std::string& why)
{
    StandinResponse r = StandinResponse::html("<!doctype html><html><body><p>" + htmlEscape(why) + "</p></body></html>");
    r.status = 400;
    return r;
}

StandinResponse AuthorizationCodes::authorize(const StandinRequest& req, const std::string& clientId,
                                              const char* accountsQuery, const char* passwordQuery,
                                              const std::string& title, const std::string& action)
{
    std::string why;
    const auto request = parse(req, clientId, why);
    if (!request)
        return refusal(why);
    const auto& p = req.method == "POST" ? req.form : req.query;
    if (!param(p, "decline").empty())
        return decline(*request);
    std::string notice;
    if (auto user = identify(req, passwordQuery, notice))
        return approve(*request, *user);
    // A first visit is asked without reproach.
    if (param(p, "user").empty())
        notice.clear();
    std::vector<std::pair<std::string, std::string>> accounts;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare(accountsQuery);
        while (st.step())
            accounts.emplace_back(st.text(0), st.text(1));
    });
    return chooser(title, action, *request, accounts, notice);
}

StandinResponse AuthorizationCodes::decline(const AuthorizationRequest& request)
{
    return StandinResponse::redirect(request.redirectUri + "?error=access_denied&state=" + urlEncode(request.state));
}

std::optional<IssuedCode> AuthorizationCodes::exchange(const StandinRequest& req)
{
    if (param(req.form, "grant_type") != "authorization_code")
        return std::nullopt;
    const std::string code = param(req.form, "code");
    const std::string verifier = param(req.form, "code_verifier");
    // Requests refused up to this point have not touched the table, so the code remains usable.
    if (code.empty() || code.size() > 256 || !plainToken(verifier, 43, 128))
        return std::nullopt;
    std::optional<IssuedCode> out;
    std::string redirect, challenge;
    int64_t expires = 0;
    m_store.write([&](TreeWriter& w) {
        // The indices below follow this column order, so the two must change together. A code of
        // another provider is not found and therefore not deleted either.
        auto st = w.sql().prepare("SELECT user, client_id, redirect_uri, challenge, nonce, scope, expires_ms FROM standin_code"
                                  " WHERE digest = ?1 AND provider = ?2");
        st.bind(1, digestHex(code)).bind(2, m_provider);
        if (!st.step())
            return;
        out = IssuedCode{st.text(0), st.text(1), st.text(4), st.text(5)};
        redirect = st.text(2);
        challenge = st.text(3);
        expires = st.integer(6);
        // One use, whatever the outcome.
        w.sql().prepare("DELETE FROM standin_code WHERE digest = ?1").bind(1, digestHex(code)).run();
    });
    // Runs after the row is gone, so a wrong verifier, client id or redirect address uses up the
    // code and the client must start again. The redirect address is compared as text, port
    // included.
    if (!out || expires < nowMillis() || out->clientId != param(req.form, "client_id") ||
        redirect != param(req.form, "redirect_uri") || sha256Url(verifier) != challenge)
        return std::nullopt;
    return out;
}

std::string AuthorizationCodes::accountForm(const std::string& action, const std::string& fields,
                                            const std::vector<std::pair<std::string, std::string>>& accounts,
                                            const std::string& notice, const std::string& button) const
{
    std::string form = "<form method=\"post\" action=\"" + htmlEscape(action) + "\">" + fields;
    if (!notice.empty())
        form += "<p role=\"alert\">" + htmlEscape(notice) + "</p>";
    if (!m_autoApprove)
        form += "<p><label>Password <input type=\"password\" name=\"password\" autocomplete=\"current-password\"></label></p>";
    for (const auto& [id, name] : accounts)
        form += "<p><button name=\"user\" value=\"" + htmlEscape(id) + "\">" + htmlEscape(button) + " " + htmlEscape(name) +
                "</button></p>";
    return form + "<p><button name=\"decline\" value=\"1\">Cancel</button></p></form>";
}

StandinResponse AuthorizationCodes::chooser(const std::string& title, const std::string& action, const AuthorizationRequest& r,
                                            const std::vector<std::pair<std::string, std::string>>& accounts,
                                            const std::string& notice) const
{
    auto hidden = [](const char* name, const std::string& value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + htmlEscape(value) + "\">";
    };
    const std::string fields = hidden("response_type", "code") + hidden("client_id", r.clientId) +
                               hidden("redirect_uri", r.redirectUri) + hidden("state", r.state) +
                               hidden("code_challenge", r.challenge) + hidden("code_challenge_method", "S256") +
                               hidden("nonce", r.nonce) + hidden("scope", r.scope);
    StandinResponse page = StandinResponse::html(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) + "</title></head><body><h1>" +
        htmlEscape(title) + "</h1>" + accountForm(action, fields, accounts, notice, "Continue as") + "</body></html>");
    if (!notice.empty())
        page.status = 401;
    return page;
}

} // namespace cloud
