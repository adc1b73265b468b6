#include "social_standin.h"

#include "id_tokens.h"
#include "internal/sql.h"

#include <regex>

namespace cloud {

namespace {
using Json = nlohmann::json;

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS social_user(id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL,
  password_hash TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS social_friend(a TEXT NOT NULL, b TEXT NOT NULL, PRIMARY KEY(a, b));
CREATE TABLE IF NOT EXISTS social_token(digest TEXT PRIMARY KEY, user TEXT NOT NULL, scope TEXT NOT NULL,
  expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS social_request(id TEXT PRIMARY KEY, sender TEXT NOT NULL, recipient TEXT NOT NULL,
  message TEXT NOT NULL, data TEXT NOT NULL, created_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS social_request_recipient ON social_request(recipient);
CREATE INDEX IF NOT EXISTS social_request_sender ON social_request(sender);
)";
const char* const kPasswordOf = "SELECT password_hash FROM social_user WHERE id = ?1";

constexpr size_t kMaxRecipients = 50;
constexpr int kMaxPendingPerRecipient = 100;
constexpr int kMaxPendingPerSender = 100;
constexpr int64_t kDialogSessionMs = 10 * 60 * 1000;

// regex_match() must cover the whole text, so slashes, dots, quotes and the empty string fail.
// Seeded user ids pass this test, which lets them stand in URL paths without escaping.
bool plainId(const std::string& id)
{
    static const std::regex allowed("[A-Za-z0-9_-]{1,64}");
    return std::regex_match(id, allowed);
}

// Builds the nested error object that the graph routes answer with. The defaults describe a
// missing or bad token; other failures pass their own type and code.
StandinResponse graphError(int status, const std::string& message, const char* type = "OAuthException", int code = 190)
{
    return StandinResponse::json(status, Json{{"error", {{"message", message}, {"type", type}, {"code", code}}}}.dump());
}


// Splits at commas and drops empty pieces. For "a,,b" the pieces start at 0, 2 and 3; the middle
// one has j == i and is skipped, leaving a and b. After the last piece i is size + 1, which ends
// the loop. Spaces are kept.
std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= list.size()) {
        size_t j = list.find(',', i);
        if (j == std::string::npos)
            j = list.size();
        if (j > i)
            out.push_back(list.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// A 64x64 picture in one colour of the id's own, as an uncompressed 24-bit bitmap.
std::string bitmapFor(const std::string& id)
{
    // The first six hex digits of the digest give the colour, so an id gets the same picture each
    // time: a digest starting "ff8000" gives red 255, green 128, blue 0.
    const std::string digest = digestHex(id);
    const unsigned char r = static_cast<unsigned char>(std::stoi(digest.substr(0, 2), nullptr, 16));
    const unsigned char g = static_cast<unsigned char>(std::stoi(digest.substr(2, 2), nullptr, 16));
    const unsigned char b = static_cast<unsigned char>(std::stoi(digest.substr(4, 2), nullptr, 16));
    const int side = 64;
    // 64 * 64 * 3 = 12288 bytes. Bitmap rows must be padded to a multiple of four bytes; a row
    // here is 192 bytes, so no padding is written. Another side length could need it.
    const uint32_t pixels = side * side * 3;
    std::string out;
    // Bitmap headers are little-endian, so the low byte goes first whatever the host's byte order:
    // u16(24) writes 24, then 0.
    auto u16 = [&](uint16_t v) { out += char(v & 0xff); out += char(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff); };
    out += "BM";
    // The file header takes 14 bytes and the info header 40, so the pixels start at 54 and the
    // whole file is 54 + 12288 = 12342 bytes.
    u32(54 + pixels); u32(0); u32(54);
    u32(40); u32(side); u32(side); u16(1); u16(24); u32(0); u32(pixels); u32(2835); u32(2835); u32(0); u32(0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // True inside a filled disc of radius 20 around (32, 32): at y = 32, x = 51 gives 361
            // and is inside, x = 52 gives 400 and is not. The disc gets the inverted colour.
            const bool ring = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 400;
            // Bitmap pixels are stored in the order blue, green, red.
            out += char(ring ? 255 - b : b);
            out += char(ring ? 255 - g : g);
            out += char(ring ? 255 - r : r);
        }
    return out;
}
} // namespace

SocialStandin::SocialStandin(TreeStore& store, Options options)
    : m_store(store), m_options(std::move(options)), m_codes(store, "social")
{
    createTables(store);
}

void SocialStandin::createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) { w.sql().exec(kTables); });
    AuthorizationCodes::addPasswordColumn(store, "ALTER TABLE social_user ADD COLUMN password_hash TEXT NOT NULL DEFAULT ''");
}

void SocialStandin::seed(TreeStore& store, const Json& seed)
{
    createTables(store);
    if (!seed.is_object())
        throw std::invalid_argument("the seed is a JSON object with \"users\" and \"friends\"");
    // Hashed before the transaction: each takes a moment.
    std::vector<std::string> hashes;
    for (const Json& u : seed.value("users", Json::array()))
        hashes.push_back(AuthorizationCodes::hashPassword(u.is_object() ? u.value("password", "") : ""));
    store.write([&](TreeWriter& w) {
        size_t i = 0;
        for (const Json& u : seed.value("users", Json::array())) {
            const std::string id = u.is_object() ? u.value("id", "") : "";
            if (!plainId(id))
                throw std::invalid_argument("a test user needs an id of letters, digits, _ and -: " + id);
            w.sql().prepare("INSERT OR REPLACE INTO social_user(id, name, email, password_hash) VALUES(?1, ?2, ?3, ?4)")
                .bind(1, id).bind(2, u.value("name", id).substr(0, 100)).bind(3, u.value("email", "").substr(0, 254))
                .bind(4, hashes[i++]).run();
        }
        for (const Json& pair : seed.value("friends", Json::array())) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                throw std::invalid_argument("a friendship is a pair of ids");
            const std::string a = pair[0], b = pair[1];
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}})
                w.sql().prepare("INSERT OR IGNORE INTO social_friend(a, b) VALUES(?1, ?2)").bind(1, x).bind(2, y).run();
        }
    });
}

// Points to the graph route that picture() answers with a redirect, not to the bitmap itself.
std::string SocialStandin::pictureUrl(const std::string& id) const
{
    return m_publicBase + "/social/graph/" + id + "/picture";
}

// The order of tests matters: the fixed graph paths and the picture link come before the general
// /social/graph/ prefix, which would otherwise pass them to graph() as object names.
StandinResponse SocialStandin::handle(const StandinRequest& req)
{
    const std::string& p = req.path;
    if (p == "/social/dialog/oauth")
        return authorize(req);
    if (p == "/social/dialog/apprequests")
        return appRequestDialog(req);
    if (p == "/social/graph/oauth/access_token" && req.method == "POST")
        return token(req);
    if (p == "/social/graph/debug_token")
        return debugToken(req);
    // Static, so the pattern is compiled once, on the first call that gets here.
    static const std::regex pictureFile(R"(/social/pictures/([A-Za-z0-9_-]{1,64})\.bmp)");
    std::smatch m;
    if (std::regex_match(p, m, pictureFile)) {
        StandinResponse r{200, "image/bmp", bitmapFor(m[1]), {}};
        return r;
    }
    static const std::regex pictureLink(R"(/social/graph/([A-Za-z0-9_-]{1,64})/picture/?)");
    if (std::regex_match(p, m, pictureLink))
        return picture(m[1]);
    // graph() receives only what follows the prefix: "/social/graph/me/friends" becomes
    // "me/friends".
    if (p.rfind("/social/graph/", 0) == 0)
        return graph(req, p.substr(std::string("/social/graph/").size()));
    return graphError(404, "Unknown path", "GraphMethodException", 100);
}

StandinResponse SocialStandin::authorize(const StandinRequest& req)
{
    return m_codes.authorize(req, m_options.appId, "SELECT id, name FROM social_user ORDER BY name LIMIT 50", kPasswordOf,
                             "Sign in to Orbitune", "/social/dialog/oauth");
}

std::string SocialStandin::issueToken(const std::string& user, const std::string& scope, int64_t lifetimeMs)
{
    const std::string token = randomToken(32);
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("DELETE FROM social_token WHERE expires_ms < ?1").bind(1, nowMillis()).run();
        w.sql().prepare("INSERT INTO social_token(digest, user, scope, expires_ms) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, digestHex(token)).bind(2, user).bind(3, scope).bind(4, nowMillis() + lifetimeMs).run();
    });
    return token;
}

StandinResponse SocialStandin::token(const StandinRequest& req)
{
    const auto code = m_codes.exchange(req);
    if (!code)
        return graphError(400, "This authorization code is not valid", "OAuthException", 100);
    const std::string token = issueToken(code->user, code->scope, m_options.tokenLifetimeSeconds * 1000);
    return StandinResponse::json(200, Json{{"access_token", token}, {"token_type", "bearer"},
                                           {"expires_in", m_options.tokenLifetimeSeconds}}.dump());
}

// Gives the user behind a token, or nothing if it is empty, too long, unknown or expired. The
// length is checked first, so an oversized text is not hashed.
std::optional<std::string> SocialStandin::userOfToken(const std::string& token)
{
    if (token.empty() || token.size() > 512)
        return std::nullopt;
    std::optional<std::string> user;
    m_store.read([&](TreeView& v) {
        // Expiry is tested here as well, because an expired row stays in the table until token()
        // next runs.
        auto st = v.sql().prepare("SELECT user FROM social_token WHERE digest = ?1 AND expires_ms > ?2");
        st.bind(1, digestHex(token)).bind(2, nowMillis());
        if (st.step())
            user = st.text(0);
    });
    return user;
}

// Resolves the token to a user id, then loads that user's profile in a second read. The result is
// empty if either step finds nothing, so a token whose user has no row is treated like a bad one.
std::optional<ProviderProfile> SocialStandin::inspect(const std::string& accessToken)
{
    const auto user = userOfToken(accessToken);
    if (!user)
        return std::nullopt;
    std::optional<ProviderProfile> profile;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT name, email FROM social_user WHERE id = ?1");
        st.bind(1, *user);
        // The select returns name before email, while the profile takes email first, hence text(1)
        // before text(0). The provider id is the one that the link queries of the invitation
        // rewards filter on.
        if (st.step())
            profile = ProviderProfile{"facebook.com", *user, st.text(1), st.text(0), pictureUrl(*user)};
    });
    return profile;
}

StandinResponse SocialStandin::debugToken(const StandinRequest& req)
{
    // Only the app's own servers inspect tokens: the app token is "APP_ID|APP_SECRET".
    const std::string appToken = m_options.appId + "|" + m_options.appSecret;
    // Without a configured secret the app token would be just the public id and a bar, so every
    // inspection is refused then.
    if (m_options.appSecret.empty() || req.bearer != appToken)
        return graphError(400, "An app access token is required");
    const std::string input = param(req.query, "input_token");
    // An invalid input token is not an error: the answer is still 200, with is_valid false and no
    // user_id.
    const auto user = userOfToken(input);
    Json data = {{"app_id", m_options.appId}, {"type", "USER"}, {"is_valid", user.has_value()}};
    if (user)
        data["user_id"] = *user;
    return StandinResponse::json(200, Json{{"data", data}}.dump());
}

// Loads one invitation by id, or nothing if the id is malformed or unknown. The selected columns
// follow the order of the SocialRequest initializer, so the two must change together.
std::optional<SocialRequest> SocialStandin::request(const std::string& id)
{
    if (!plainId(id))
        return std::nullopt;
    std::optional<SocialRequest> out;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT id, sender, recipient, message, data FROM social_request WHERE id = ?1");
        st.bind(1, id);
        if (st.step())
            out = SocialRequest{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
    });
    return out;
}

// An unknown user gives an empty name, not an error.
std::string SocialStandin::name(const std::string& userId)
{
    std::string out;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT name FROM social_user WHERE id = ?1");
        st.bind(1, userId);
        if (st.step())
            out = st.text(0);
    });
    return out;
}

// Answers graph calls for the user of the bearer token. The three "me" paths are matched first;
// whatever is left is taken as the id of an invitation, to be read or deleted.
StandinResponse SocialStandin::graph(const StandinRequest& req, const std::string& path)
{
    const auto user = userOfToken(req.bearer);
    if (!user)
        return graphError(400, "An active access token must be used to query information about the current user.");
    // Works on the view that is already open, where the member function name() would start a read
    // of its own. The handle ends with each call, so the cached statement is reset before
    // requestJson() uses it for the second person.
    auto name = [&](TreeView& v, const std::string& id) {
        auto st = v.sql().prepare("SELECT name FROM social_user WHERE id = ?1");
        st.bind(1, id);
        return st.step() ? st.text(0) : std::string();
    };
    // st must stand on a row whose columns are id, sender, recipient, message and data, in that
    // order. The queries that feed it keep to this.
    auto requestJson = [&](TreeView& v, Statement& st) {
        return Json{{"id", st.text(0)},
                    {"from", {{"id", st.text(1)}, {"name", name(v, st.text(1))}}},
                    {"to", {{"id", st.text(2)}, {"name", name(v, st.text(2))}}},
                    {"message", st.text(3)},
                    {"data", st.text(4)},
                    {"application", {{"id", m_options.appId}, {"name", "Orbitune"}}}};
    };
    Json answer;
    if (path == "me" && req.method == "GET") {
        m_store.read([&](TreeView& v) {
            auto st = v.sql().prepare("SELECT name, email FROM social_user WHERE id = ?1");
            st.bind(1, *user);
            // Leaves answer null, which becomes a 404 once the read is over.
            if (!st.step())
                return;
            answer = {{"id", *user}, {"name", st.text(0)}};
            // A plain substring search: "id,email" adds the address, and a call without fields
            // leaves it out.
            if (param(req.query, "fields").find("email") != std::string::npos)
                answer["email"] = st.text(1);
        });
        return answer.is_null() ? graphError(404, "Unknown user", "GraphMethodException", 100) : StandinResponse::json(200, answer.dump());
    }
    if (path == "me/friends" && req.method == "GET") {
        Json list = Json::array();
        m_store.read([&](TreeView& v) {
            // The join drops friends that have no social_user row, as seed() doesn't check that
            // both ids of a pair exist. total_count is the length of this list, so it stops at
            // 500.
            auto st = v.sql().prepare("SELECT f.b, u.name FROM social_friend f JOIN social_user u ON u.id = f.b WHERE f.a = ?1"
                                      " ORDER BY u.name LIMIT 500");
            st.bind(1, *user);
            while (st.step())
                list.push_back({{"id", st.text(0)}, {"name", st.text(1)}});
        });
        return StandinResponse::json(200, Json{{"data", list}, {"summary", {{"total_count", list.size()}}}}.dump());
    }
    if (path == "me/apprequests" && req.method == "GET") {
        Json list = Json::array();
        m_store.read([&](TreeView& v) {
            // Oldest first; the id settles the order of requests stored in the same millisecond.
            auto st = v.sql().prepare("SELECT id, sender, recipient, message, data FROM social_request WHERE recipient = ?1"
                                      " ORDER BY created_ms, id LIMIT 100");
            st.bind(1, *user);
            while (st.step())
                list.push_back(requestJson(v, st));
        });
        return StandinResponse::json(200, Json{{"data", list}}.dump());
    }
    // Unmatched paths such as "me/photos" stop here, because a slash is not allowed in an id.
    if (!plainId(path))
        return graphError(404, "Unknown path", "GraphMethodException", 100);
    const auto found = request(path);
    // A request is seen and removed only by the two people it joins.
    if (!found || (found->to != *user && found->from != *user))
        return graphError(404, "Unsupported request: the object does not exist", "GraphMethodException", 100);
    // Either of the two people may delete the request, and a second DELETE gets the 404 above. Any
    // other method reads it.
    if (req.method == "DELETE") {
        m_store.write([&](TreeWriter& w) { w.sql().prepare("DELETE FROM social_request WHERE id = ?1").bind(1, path).run(); });
        return StandinResponse::json(200, Json{{"success", true}}.dump());
    }
    m_store.read([&](TreeView& v) {
        // Read again through a statement because requestJson() takes its fields from a current row
        // and adds both people's names.
        auto st = v.sql().prepare("SELECT id, sender, recipient, message, data FROM social_request WHERE id = ?1");
        st.bind(1, path);
        if (st.step())
            answer = requestJson(v, st);
    });
    return StandinResponse::json(200, answer.dump());
}

StandinResponse SocialStandin::appRequestDialog(const StandinRequest& req)
{
    const auto& p = req.method == "POST" ? req.form : req.query;
    const std::string redirect = param(p, "redirect_uri");
    const std::string state = param(p, "state");
    if (param(p, "client_id") != m_options.appId || !isLoopbackRedirect(redirect) || state.empty() || state.size() > 256)
        return AuthorizationCodes::refusal("This dialog needs a registered application and a loopback answer address.");
    const std::string message = param(p, "message").substr(0, 300);
    const std::string data = param(p, "data").substr(0, 128);
    const std::string back = redirect + "?state=" + urlEncode(state);
    if (!param(p, "decline").empty())
        return StandinResponse::redirect(back + "&error=access_denied");
    auto hidden = [](const char* name, const std::string& value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + htmlEscape(value) + "\">";
    };
    const std::string keep = hidden("client_id", m_options.appId) + hidden("redirect_uri", redirect) + hidden("state", state) +
                             hidden("message", message) + hidden("data", data) + hidden("title", param(p, "title").substr(0, 100));
    // The sender is who holds a session of the network: a token the dialog handed out after his password (or
    // any of his live tokens), or, with automatic approval, the test account named.
    std::string sender, session = param(p, "session");
    if (auto holder = userOfToken(session)) {
        sender = *holder;
    } else {
        std::string notice;
        const auto who = m_codes.identify(req, kPasswordOf, notice);
        if (!who) {
            std::vector<std::pair<std::string, std::string>> people;
            m_store.read([&](TreeView& v) {
                auto st = v.sql().prepare("SELECT id, name FROM social_user ORDER BY name LIMIT 50");
                while (st.step())
                    people.emplace_back(st.text(0), st.text(1));
            });
            StandinResponse page = StandinResponse::html(
                "<!doctype html><html><body><h1>Who are you?</h1>" +
                m_codes.accountForm("/social/dialog/apprequests", keep, people, param(p, "user").empty() ? "" : notice,
                                    "Continue as") + "</body></html>");
            if (!param(p, "user").empty())
                page.status = 401;
            return page;
        }
        sender = *who;
        session = issueToken(sender, "dialog", kDialogSessionMs);
    }
    std::vector<std::pair<std::string, std::string>> friends;
    m_store.read([&](TreeView& v) {
        auto fs = v.sql().prepare("SELECT f.b, u.name FROM social_friend f JOIN social_user u ON u.id = f.b WHERE f.a = ?1"
                                  " ORDER BY u.name LIMIT 500");
        fs.bind(1, sender);
        while (fs.step())
            friends.emplace_back(fs.text(0), fs.text(1));
    });
    const std::vector<std::string> chosen = splitList(param(p, "to"));
    if (chosen.empty()) {
        std::string page = "<!doctype html><html><body><h1>" + htmlEscape(param(p, "title").substr(0, 100)) + "</h1><p>" +
                           htmlEscape(message) + "</p><form method=\"post\" action=\"/social/dialog/apprequests\">" + keep +
                           hidden("session", session);
        for (const auto& [id, name] : friends)
            page += "<p><label><input type=\"checkbox\" name=\"to\" value=\"" + htmlEscape(id) + "\"> " + htmlEscape(name) + "</label></p>";
        return StandinResponse::html(page + "<p><button>Send</button> <button name=\"decline\" value=\"1\">Cancel</button></p></form></body></html>");
    }
    // Only friends can be invited; a request goes to each at most once per dialog.
    std::vector<std::string> to;
    for (const std::string& id : chosen)
        if (to.size() < kMaxRecipients && std::any_of(friends.begin(), friends.end(), [&](const auto& f) { return f.first == id; }) &&
            std::find(to.begin(), to.end(), id) == to.end())
            to.push_back(id);
    std::string sent, firstId, refused;
    m_store.write([&](TreeWriter& w) {
        // All or nothing: a request that cannot be delivered is an error for the sender, never dropped silently.
        for (const std::string& id : to) {
            auto count = w.sql().prepare("SELECT count(*) FROM social_request WHERE recipient = ?1");
            count.bind(1, id);
            if (count.step() && count.integer(0) >= kMaxPendingPerRecipient) {
                refused = "recipient_has_too_many_requests";
                return;
            }
        }
        auto pending = w.sql().prepare("SELECT count(*) FROM social_request WHERE sender = ?1");
        pending.bind(1, sender);
        if (pending.step() && pending.integer(0) + int64_t(to.size()) > kMaxPendingPerSender) {
            refused = "too_many_pending_requests";
            return;
        }
        for (const std::string& id : to) {
            const std::string requestId = randomToken(12);
            w.sql().prepare("INSERT INTO social_request(id, sender, recipient, message, data, created_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
                .bind(1, requestId).bind(2, sender).bind(3, id).bind(4, message).bind(5, data).bind(6, nowMillis()).run();
            if (firstId.empty())
                firstId = requestId;
            sent += (sent.empty() ? "" : ",") + id;
        }
    });
    if (!refused.empty())
        return StandinResponse::redirect(back + "&error=" + refused);
    return StandinResponse::redirect(back + "&request=" + urlEncode(firstId) + "&to=" + urlEncode(sent));
}

// Redirects to the bitmap route after checking that the user exists. The bitmap is computed from
// the id alone, so this lookup is what gives unknown users a 404.
StandinResponse SocialStandin::picture(const std::string& id)
{
    bool known = false;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT 1 FROM social_user WHERE id = ?1");
        st.bind(1, id);
        known = st.step();
    });
    if (!known)
        return graphError(404, "Unknown user", "GraphMethodException", 100);
    return StandinResponse::redirect(m_publicBase + "/social/pictures/" + id + ".bmp");
}

} // namespace cloud
