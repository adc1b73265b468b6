#include "cloud_server.h"

#include "api_error.h"

#include <httpcore/http_server.h>
#include <sodium.h>

#include <algorithm>
#include <iostream>

namespace cloud {

namespace {

const char* const kJson = "application/json; charset=utf-8";
constexpr int kMaxDepth = 32;
// A service's token request or message: the message itself is at most 4 KiB.
constexpr size_t kMaxServiceBody = 16 * 1024;
constexpr size_t kMaxMessagePayload = 4096;
// Connections one address may hold beyond its event streams, for its ordinary requests.
constexpr size_t kSpareConnections = 32;

httpcore::Response jsonReply(int status, std::string body)
{
    return httpcore::Response::text(status, kJson, std::move(body));
}

// The auth parameter wins over the header whenever it is present, even when it is empty. An empty
// result makes callerOf treat the request as a guest's.
std::string idTokenOf(const httpcore::Request& req)
{
    if (req.hasParam("auth"))
        return req.param("auth");
    const std::string_view header = req.header("Authorization");
    if (header.rfind("Bearer ", 0) == 0)
        return std::string(header.substr(7));
    return {};
}

// The body as JSON, nesting at most kMaxDepth levels. The depth is checked while parsing, so hostile
// input can neither build a huge tree of empty arrays nor exhaust the stack in the code that walks values.
Json parseBody(const std::string& body)
{
    // The outermost object or array starts at depth 0, so 32 nested levels start at depths 0 to 31
    // and the 33rd, at depth 32, is refused. Throwing from the callback stops the parse at that
    // point.
    Json v = Json::parse(
        body,
        [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw ApiError(400, "Invalid data; nested too deeply");
            return true;
        },
        false);
    // With exceptions switched off in the parse call, a syntax error or an empty body comes back
    // as a discarded value, which has to be turned into a refusal here.
    if (v.is_discarded())
        throw ApiError(400, "Invalid data; couldn't parse JSON object, array, or value.");
    return v;
}

// The error body of the hosted services' Google-style APIs (the message-sending endpoint).
httpcore::Response apiErrorReply(int status, const std::string& message)
{
    const char* name = status == 400   ? "INVALID_ARGUMENT"
                       : status == 401 ? "UNAUTHENTICATED"
                       : status == 404 ? "NOT_FOUND"
                       : status == 413 ? "INVALID_ARGUMENT"
                       : status == 429 ? "RESOURCE_EXHAUSTED"
                                       : "INTERNAL";
    auto reply = jsonReply(status, jsonText(Json{{"error", {{"code", status}, {"message", message}, {"status", name}}}}));
    if (status == 401)
        reply.header("WWW-Authenticate", "Bearer");
    return reply;
}

// The OAuth2 token endpoint's error body: an ApiError's text is "error_code: description".
httpcore::Response oauthErrorReply(int status, const std::string& text)
{
    const size_t colon = text.find(": ");
    return jsonReply(status, jsonText(Json{{"error", text.substr(0, colon)},
                                           {"error_description", colon == std::string::npos ? "" : text.substr(colon + 2)}}));
}

// Runs a handler of a route whose refusals have their own body shape.
template <class Reply, class F>
httpcore::Response answered(Reply&& reply, F&& f)
{
    try {
        return f();
    } catch (const ApiError& e) {
        return reply(e.status(), e.what());
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: internal error: " << e.what() << std::endl;
        return reply(500, "internal error");
    }
}

// The identity endpoints nest code, message and an errors list under "error"; the other routes put
// the plain message there. The authStyle flag given when the route is registered picks the shape.
httpcore::Response errorReply(bool authStyle, int status, const std::string& message)
{
    if (!authStyle)
        return jsonReply(status, jsonText(Json{{"error", message}}));
    Json err = {{"code", status},
                {"message", message},
                {"errors", Json::array({{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}})}};
    return jsonReply(status, jsonText(Json{{"error", err}}));
}

// Runs a handler, turning refusals into the protocol's error bodies.
template <class F>
httpcore::Response guarded(bool authStyle, F&& f)
{
    try {
        return f();
    } catch (const ApiError& e) {
        return errorReply(authStyle, e.status(), e.what());
    } catch (const std::exception& e) {
        // The text of an unexpected exception goes to the log alone; the client gets a fixed
        // message with status 500.
        std::cerr << "orbitune-cloud: internal error: " << e.what() << std::endl;
        return errorReply(authStyle, 500, authStyle ? "INTERNAL_ERROR" : "Internal error");
    }
}

// A check on the head: nullopt to go on, else the refusal.
template <class F>
std::optional<httpcore::Response> admitted(bool authStyle, F&& f)
{
    try {
        f();
        return std::nullopt;
    } catch (const ApiError& e) {
        return errorReply(authStyle, e.status(), e.what());
    }
}

// An event stream's sink: the HTTP answer being written, for as long as it lasts.
StreamSink sinkOf(const std::shared_ptr<httpcore::ResponseStream>& out)
{
    std::weak_ptr<httpcore::ResponseStream> weak = out;
    return {[weak](std::string piece) {
                auto s = weak.lock();
                return s && s->write(std::move(piece));
            },
            [weak] {
                if (auto s = weak.lock())
                    s->end();
            }};
}

// A node's ETag: a digest of its JSON text as the caller may read it, so that it tells nothing of what the
// caller may not see. Keys come sorted, so equal values always give equal tags.
std::string etagOf(const std::string& text)
{
    unsigned char digest[20];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    return base64url(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

TreePath pathOf(const httpcore::Request& req)
{
    auto parsed = TreePath::parse(req.match(1));
    if (!parsed)
        throw ApiError(400, "Invalid path: keys are 1 to 768 bytes of UTF-8 without . $ # [ ] / or control "
                            "characters");
    return *parsed;
}

} // namespace

// Works from the leaves up: a container whose children all vanish becomes null itself, so its
// parent drops it too. For example {"a":{"b":{}},"c":1} becomes {"c":1}, and {"a":[null]} becomes
// null, which as a PUT writes the same value as a DELETE.
Json normalized(const Json& value)
{
    if (value.is_array()) {
        Json out = Json::object();
        // Elements keep their original index when a neighbour is dropped: [5,null,7] becomes
        // {"0":5,"2":7}.
        for (size_t i = 0; i < value.size(); ++i)
            if (Json v = normalized(value[i]); !v.is_null())
                out[std::to_string(i)] = std::move(v);
        return out.empty() ? Json() : out;
    }
    if (!value.is_object())
        return value;
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
        if (Json v = normalized(it.value()); !v.is_null())
            out[it.key()] = std::move(v);
    return out.empty() ? Json() : out;
}

CloudServer::CloudServer(const std::string& dataDir, ServerOptions options)
    : m_options(options),
      m_folder(dataDir),
      m_store(m_folder.databaseFile()),
      m_rules(options.rules),
      m_hub(m_rules, options.streams),
      m_signer(m_folder.rsaKey("id-token-signing.pem"), options.project, options.tokenLifetime),
      m_verifier(m_folder.secretKey("provider-signing.key")),
      m_standins(m_store, m_folder, m_verifier),
      m_accounts(m_store, m_folder, m_signer, m_standins.verifier, &m_hub, options.accounts),
      m_inbox(m_store),
      m_crashes(m_store),
      m_push(m_store, options.streams),
      m_services(m_store, options.project, options.services),
      m_inboxPosts(options.inboxPerClient, std::chrono::hours(1)),
      m_reads(options.readBytesPerAddress, options.readBytes)
{
    if (auto key = m_folder.adminKey())
        m_adminKeyDigest = digestHex(*key);
    httpcore::ServerOptions http;
    http.threads = std::max(1u, options.threads);
    http.maxConnectionsPerAddress = options.streams.perAddress + kSpareConnections;
    http.errorResponse = [](int status, std::string_view message) {
        return errorReply(false, status, std::string(message));
    };
    m_http = std::make_unique<httpcore::Server>(http);
    m_store.setCommitListener([this](const std::vector<Change>& changes) { m_hub.publish(changes); });
    m_hub.setChangedNotifier([this] {
        {
            std::lock_guard lk(m_keeperMutex);
            m_keeperPending = true;
        }
        m_keeperWake.notify_one();
    });
    routes();
    m_keeper = std::thread([this] { keepStreams(); });
    m_push.start();
}

CloudServer::~CloudServer()
{
    {
        // Setting the flag under the mutex keeps the keeper from missing it between testing its
        // condition and going to sleep. The join must follow, as destroying a joinable std::thread
        // terminates the process.
        std::lock_guard lk(m_keeperMutex);
        m_stopping = true;
    }
    m_keeperWake.notify_one();
    m_keeper.join();
    // The hub is destroyed before the store, so the store must not keep a callback that publishes
    // into it.
    m_store.setCommitListener(nullptr);
}

int CloudServer::bind(const std::string& host, int port)
{
    try {
        const int bound = m_http->bind(host, port);
        // The social stand-in hands out picture addresses on this server.
        const std::string reachable = host == "0.0.0.0" || host == "::" || host == "[::]" ? "127.0.0.1" : host;
        const std::string base = "http://" + reachable + ":" + std::to_string(bound);
        m_standins.social.setPublicBase(base);
        // Where the service-account sub-command points a new account's token address.
        m_services.recordAddress(base);
        return bound;
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: " << e.what() << std::endl;
        return -1;
    }
}

void CloudServer::run()
{
    m_http->run();
}

void CloudServer::stop()
{
    m_hub.endAll();
    m_push.endAll();
    m_http->stop();
}

CloudServer::Caller CloudServer::callerOf(const Request& req)
{
    const std::string token = idTokenOf(req);
    if (token.empty())
        return {Viewer::guest(), 0};
    if (m_adminKeyDigest && sodium_memcmp(digestHex(token).data(), m_adminKeyDigest->data(), 64) == 0)
        return {Viewer::operatorKey(), 0};
    TokenClaims claims;
    switch (m_accounts.check(token, &claims)) {
    case Accounts::TokenState::Valid: {
        Viewer player = Viewer::player(claims.uid);
        player.address = req.remoteAddress();
        return {player, claims.expiresAt};
    }
    case Accounts::TokenState::Expired:
        throw ApiError(401, "Auth token is expired");
    case Accounts::TokenState::Gone:
        throw ApiError(401, "Auth token is no longer valid");
    case Accounts::TokenState::Invalid:
        break;
    }
    throw ApiError(401, "Could not parse auth token.");
}

void CloudServer::routes()
{
    using Handler = Response (CloudServer::*)(Request&);
    // Every endpoint: method, path pattern, the most body bytes it takes, the check on its head.
    auto on = [this](const char* method, const std::string& pattern, size_t limit, bool authStyle, Handler handler,
                     std::function<std::optional<Response>(const Request&)> admit = {}) {
        m_http->route({.method = method,
                       .pattern = pattern,
                       .bodyLimit = limit,
                       .admit = std::move(admit),
                       .handle = [this, authStyle, handler](Request& req) {
                           return guarded(authStyle, [&] { return (this->*handler)(req); });
                       }});
    };
    auto databaseHead = [this](const Request& req) { return admitDatabase(req); };
    // Guests may send analytics (with an installation id); everything else there needs a valid token. Each
    // post is stored, so a client address sends a bounded number per hour.
    auto inboxHead = [this](const Request& req) {
        return admitted(false, [&] {
            callerOf(req);
            if (!m_inboxPosts.take(req.remoteAddress()))
                throw ApiError(429, "Too many reports from this address; try again later");
        });
    };

    // The realtime database.
    for (const char* method : {"GET", "PUT", "PATCH", "POST", "DELETE"})
        on(method, R"(/(.*)\.json)", m_options.maxBody, false, &CloudServer::database, databaseHead);
    // The identity endpoints, also under the hosted services' host names, where the SDKs address an emulator.
    for (const std::string host : {"", R"(/identitytoolkit\.googleapis\.com)"})
        on("POST", host + R"(/v1/accounts:(\w+))", m_options.maxAccountBody, true, &CloudServer::accountsOp);
    for (const std::string host : {"", R"(/securetoken\.googleapis\.com)"})
        on("POST", host + "/v1/token", m_options.maxAccountBody, true, &CloudServer::refreshToken);
    // The id tokens' public keys, for any service that checks them; the same text for everyone, made once.
    m_http->route({.method = "GET",
                   .pattern = R"(/service_accounts/v1/jwk/securetoken@system\.gserviceaccount\.com)",
                   .bodyLimit = 0,
                   .handle = [this](Request&) {
                       return jsonReply(200, m_signer.keySet()).header("Cache-Control", "public, max-age=3600");
                   }});
    // Service accounts: the token endpoint of the JWT-bearer grant and the messages they send. A send's
    // token is checked (and counted) from the head, before its body is read.
    m_http->route({.method = "POST",
                   .pattern = "/token",
                   .bodyLimit = kMaxServiceBody,
                   .handle = [this](Request& req) {
                       return answered(oauthErrorReply, [&] { return serviceToken(req); });
                   }});
    m_http->route({.method = "POST",
                   .pattern = R"(/v1/projects/([a-z0-9-]{1,64})/messages:send)",
                   .bodyLimit = kMaxServiceBody,
                   .admit = [this](const Request& req) -> std::optional<Response> {
                       try {
                           const std::string_view header = req.header("Authorization");
                           m_services.authorizeSend(header.rfind("Bearer ", 0) == 0 ? std::string(header.substr(7))
                                                                                    : std::string(),
                                                   req.remoteAddress());
                           return std::nullopt;
                       } catch (const ApiError& e) {
                           return apiErrorReply(e.status(), e.what());
                       }
                   },
                   .handle = [this](Request& req) {
                       return answered(apiErrorReply, [&] { return sendMessage(req); });
                   }});
    // Analytics, crash reports, push registrations.
    on("POST", "/v1/analytics/events", m_options.maxAccountBody, false, &CloudServer::analytics, inboxHead);
    on("POST", "/v1/crash/reports", m_options.maxAccountBody, false, &CloudServer::crashReport, inboxHead);
    on("POST", "/v1/messaging/tokens", m_options.maxAccountBody, false, &CloudServer::pushToken, inboxHead);
    on("GET", "/v1/messaging/stream", 0, false, &CloudServer::pushStream, [this](const Request& req) {
        return admitted(false, [&] {
            if (!callerOf(req).viewer.isPlayer())
                throw ApiError(401, "Permission denied");
        });
    });
    // The stand-ins of the social network and of Sign in with Apple, and invitation redemption.
    registerStandinRoutes(*m_http, m_standins, m_options.maxAccountBody, [this](const Request& req) {
        const Caller caller = callerOf(req);
        return caller.viewer.isPlayer() ? caller.viewer.uid : std::string();
    });
    // The file storage's artist pictures.
    registerArtistStorage(*m_http, m_options.artistNames);
}

// Handles the refusals that need no body. For GET it checks just path and token, as database()
// tests the read permission; for writes this is a first test, and write() applies the full rules
// to the actual values.
std::optional<CloudServer::Response> CloudServer::admitDatabase(const Request& req)
{
    return admitted(false, [&] {
        const TreePath path = pathOf(req);
        const Caller caller = callerOf(req);
        // Refused from the head alone, before any of the body is read.
        if (req.method() != "GET" && !m_rules.mayTryWrite(caller.viewer, path, req.method() == "PATCH"))
            throw ApiError(403, "Permission denied");
    });
}

CloudServer::Response CloudServer::accountsOp(Request& req)
{
    const std::string& op = req.match(1);
    const Json json = parseBody(req.body().empty() ? "{}" : req.body());
    if (!json.is_object())
        throw ApiError(400, "INVALID_JSON");
    Json reply;
    if (op == "signUp")
        reply = m_accounts.signUp(json, req.remoteAddress());
    else if (op == "signInWithPassword")
        reply = m_accounts.signInWithPassword(json, req.remoteAddress());
    else if (op == "signInWithIdp")
        reply = m_accounts.signInWithIdp(json);
    else if (op == "sendOobCode")
        reply = m_accounts.sendOobCode(json, req.remoteAddress());
    else if (op == "resetPassword")
        reply = m_accounts.resetPassword(json, req.remoteAddress());
    else if (op == "createAuthUri")
        reply = m_accounts.createAuthUri(json);
    else if (op == "lookup")
        reply = m_accounts.lookup(json);
    else if (op == "update")
        reply = m_accounts.update(json, req.remoteAddress());
    else if (op == "delete")
        reply = m_accounts.remove(json);
    else
        throw ApiError(404, "NOT_FOUND");
    return jsonReply(200, jsonText(reply));
}

CloudServer::Response CloudServer::refreshToken(Request& req)
{
    const std::string& text = req.body();
    std::string grant, refresh;
    // The first byte alone selects the format: an opening brace means JSON, and everything else,
    // including an empty body, is read as form fields.
    if (!text.empty() && text.front() == '{') {
        Json json = parseBody(text);
        if (!json.is_object())
            throw ApiError(400, "INVALID_JSON");
        grant = json.value("grant_type", "");
        refresh = json.value("refresh_token", "");
    } else {
        grant = formField(text, "grant_type");
        refresh = formField(text, "refresh_token");
    }
    return jsonReply(200, jsonText(m_accounts.refresh(grant, refresh)));
}

CloudServer::Response CloudServer::analytics(Request& req)
{
    const Caller caller = callerOf(req);
    const Json json = parseBody(req.body());
    if (!json.is_object())
        throw ApiError(400, "Invalid data; expected an object");
    const std::string instance = json.value("appInstanceId", "");
    if (!caller.viewer.isPlayer() && instance.empty())
        throw ApiError(401, "Sign in or give an appInstanceId");
    const bool hasEvents = json.contains("events") && json["events"].is_array();
    const bool hasProperties = json.contains("userProperties") && json["userProperties"].is_object();
    if (!hasEvents && !hasProperties)
        throw ApiError(400, "Nothing to store: send \"events\" or \"userProperties\"");
    if (hasEvents) {
        for (const auto& e : json["events"]) {
            const std::string name = e.is_object() ? e.value("name", "") : "";
            if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0])) ||
                !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
                throw ApiError(400, "Invalid event name");
        }
    }
    m_inbox.store("analytics", caller.viewer.uid, instance, req.body());
    return jsonReply(200, "{}");
}

CloudServer::Response CloudServer::crashReport(Request& req)
{
    const Caller caller = callerOf(req);
    const Json json = parseBody(req.body());
    if (!json.is_object() || !json.contains("message") || !json["message"].is_string())
        throw ApiError(400, "A crash report needs a \"message\"");
    // A guest's game crashes too: it reports by its installation, as analytics does.
    const std::string instance = json.contains("appInstanceId") && json["appInstanceId"].is_string()
                                     ? json["appInstanceId"].get<std::string>().substr(0, 64)
                                     : std::string();
    if (!caller.viewer.isPlayer() && instance.empty())
        throw ApiError(401, "Sign in or give an appInstanceId");
    m_crashes.store(caller.viewer.isPlayer() ? "player:" + caller.viewer.uid : "instance:" + instance,
                    req.remoteAddress(), json);
    return jsonReply(200, "{}");
}

CloudServer::Response CloudServer::pushToken(Request& req)
{
    const Caller caller = callerOf(req);
    if (!caller.viewer.isPlayer())
        throw ApiError(401, "Permission denied");
    const Json json = parseBody(req.body().empty() ? "{}" : req.body());
    if (!json.is_object())
        throw ApiError(400, "Invalid data; expected an object");
    auto text = [&](const char* name) {
        return json.contains(name) && json[name].is_string() ? json[name].get<std::string>() : std::string();
    };
    // The token is the server's to issue: a client may only present the one it was given before.
    const std::string token = m_push.registerDevice(caller.viewer.uid, text("platform"), text("token"));
    return jsonReply(200, jsonText(Json{{"token", token}}));
}

CloudServer::Response CloudServer::pushStream(Request& req)
{
    const Caller caller = callerOf(req);
    auto out = std::make_shared<httpcore::ResponseStream>(m_options.streams.backlogBytes);
    auto open = std::make_shared<OpenStream>();
    open->caller = caller;
    open->idToken = idTokenOf(req);
    open->listener = m_push.open(caller.viewer.uid, req.param("token"), req.remoteAddress(), sinkOf(out));
    open->nextKeepAlive = std::chrono::steady_clock::now() + m_options.keepAlive;
    // The first event says the stream is open: messages sent from then on reach this game.
    open->listener->start({"ready", "null"});
    out->onFinished([this, open] {
        m_push.close(open->listener);
        std::lock_guard lk(m_streamsMutex);
        m_streams.erase(open);
    });
    {
        std::lock_guard lk(m_streamsMutex);
        m_streams.insert(open);
    }
    return httpcore::Response::stream(200, "text/event-stream", out).header("Cache-Control", "no-cache");
}

CloudServer::Response CloudServer::serviceToken(Request& req)
{
    const std::string& form = req.body();
    if (formField(form, "grant_type") != "urn:ietf:params:oauth:grant-type:jwt-bearer")
        throw ApiError(400, "unsupported_grant_type: only urn:ietf:params:oauth:grant-type:jwt-bearer is granted");
    return jsonReply(200, jsonText(m_services.grant(formField(form, "assertion"), req.remoteAddress())));
}

CloudServer::Response CloudServer::sendMessage(Request& req)
{
    if (req.match(1) != m_services.project())
        throw ApiError(404, "Requested entity was not found.");
    const Json json = parseBody(req.body());
    const auto message = json.is_object() ? json.find("message") : json.end();
    if (!json.is_object() || message == json.end() || !message->is_object())
        throw ApiError(400, "Invalid JSON payload: \"message\" must be an object");
    if (message->contains("token") || message->contains("condition"))
        throw ApiError(400, "Only messages to a player's topic \"user-UID\" are delivered");
    const std::string topic = message->contains("topic") && (*message)["topic"].is_string()
                                  ? (*message)["topic"].get<std::string>() : std::string();
    const std::string uid = topic.rfind("user-", 0) == 0 ? topic.substr(5) : std::string();
    if (uid.empty() || uid.size() > 128 ||
        !std::all_of(uid.begin(), uid.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }))
        throw ApiError(400, "Invalid topic: a player's topic is \"user-UID\"");
    auto texts = [&](const char* name) {
        const auto it = message->find(name);
        if (it == message->end())
            return Json::object();
        if (!it->is_object() || !std::all_of(it->begin(), it->end(), [](const Json& v) { return v.is_string(); }))
            throw ApiError(400, std::string("Invalid JSON payload: \"") + name + "\" must be an object of texts");
        return *it;
    };
    const Json notification = texts("notification"), data = texts("data");
    const std::string title = notification.value("title", ""), body = notification.value("body", "");
    // The hosted service's bound on what a message carries: its texts and the data's keys and values.
    size_t payload = title.size() + body.size();
    for (auto it = data.begin(); it != data.end(); ++it)
        payload += it.key().size() + it.value().get<std::string>().size();
    if (payload > kMaxMessagePayload)
        throw ApiError(400, "Message is too big: at most 4096 bytes of notification and data");
    Json ready;
    try {
        ready = PushCenter::message(title, body, data.empty() ? std::string() : data.dump());
    } catch (const std::invalid_argument& e) {
        throw ApiError(400, e.what());
    }
    m_push.deliver(uid, ready.dump());
    return jsonReply(200, jsonText(Json{{"name", "projects/" + m_services.project() + "/messages/" +
                                                     std::to_string(nowMillis()) + randomToken(6)}}));
}

std::string CloudServer::readNode(TreeView& view, const TreePath& path, const TreeQuery& query,
                                  const Viewer& viewer, ReadBudget::Hold& hold)
{
    view.limitLeaves(m_options.maxReadLeaves);
    view.chargeTo(&hold);
    if (query.ordered()) {
        if (!m_rules.mayOrderBy(viewer, path, query))
            throw ApiError(403, "Permission denied: the query orders by a value this account may not read");
        Children children;
        if (view.indexed(path, query)) {
            // Indexed children (board entries, players by experience) are all readable and ordered by a
            // public value, so hiding what the viewer may not see afterwards changes no order or limit.
            children = view.query(path, query);
            for (auto& [key, child] : children)
                m_rules.redact(viewer, path.child(key), child);
            std::erase_if(children, [](const auto& c) { return c.second.is_null(); });
        } else {
            // Ordering by a child (or a value) without an index reads the node whole: only small ones.
            if (query.order != TreeQuery::Order::Key && view.childCount(path) > kMostUnindexedChildren)
                throw ApiError(400, "Index not defined, add \".indexOn\": \"" +
                                        (query.order == TreeQuery::Order::Value ? std::string(".value") : query.childPath.text().substr(1)) +
                                        "\", for path \"" + path.text() + "\", to the rules");
            // Otherwise what the viewer may not see goes first, so it cannot steer the order or the filters.
            view.reserveWhole(path);
            Json node = view.get(path);
            m_rules.redact(viewer, path, node);
            children = query.apply(node);
        }
        return children.empty() ? "null" : dumpChildren(children);
    }
    if (!query.shallow)
        view.reserveWhole(path);
    Json v = query.shallow ? view.shallow(path) : view.get(path);
    m_rules.redact(viewer, path, v);
    return jsonText(v);
}

bool CloudServer::write(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts, Change change,
                        const std::function<bool(TreeWriter&)>& precondition)
{
    bool applied = true;
    m_store.write([&](TreeWriter& w) {
        const auto check = m_rules.beforeWrite(viewer, parts, w);
        // Checked in the write's own transaction, so that no other write falls between check and change.
        if (precondition && !(applied = precondition(w)))
            return;
        for (const auto& [path, value] : parts)
            w.set(path, value);
        check.afterApplied(w);
        w.announce(change);
    });
    return applied;
}

CloudServer::Response CloudServer::database(Request& req)
{
    const TreePath path = pathOf(req);
    const Caller caller = callerOf(req);
    const Viewer& viewer = caller.viewer;
    const bool silent = req.param("print") == "silent";
    auto answer = [&](const std::string& text) {
        return silent ? httpcore::Response::text(204, kJson, {}) : jsonReply(200, text);
    };
    const std::string& method = req.method();

    if (method == "GET") {
        const TreeQuery query = TreeQuery::fromParams([&](const char* name) -> std::optional<std::string> {
            if (!req.hasParam(name))
                return std::nullopt;
            return req.param(name);
        });
        if (!m_rules.mayRead(viewer, path))
            throw ApiError(403, "Permission denied");
        if (req.header("Accept").find("text/event-stream") != std::string_view::npos)
            return stream(path, query, caller, idTokenOf(req), req.remoteAddress());
        const bool withETag = req.header("X-Firebase-ETag") == "true";
        if (withETag && (query.ordered() || query.shallow))
            throw ApiError(400, "ETags are not supported with queries or shallow reads");
        auto hold = m_reads.open(req.remoteAddress());
        std::string text;
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, viewer, *hold); });
        const std::string etag = withETag ? etagOf(text) : std::string();
        auto tagged = [&](Response r) { return withETag ? std::move(r.header("ETag", etag)) : std::move(r); };
        // A large answer keeps its share of the budget until it is sent (a client that does not read
        // holds no more than that).
        constexpr size_t kHeldAnswer = 256 * 1024;
        if (silent || text.size() <= kHeldAnswer)
            return tagged(answer(text));
        hold->shrinkTo(text.size());
        auto out = std::make_shared<httpcore::ResponseStream>(text.size());
        out->onFinished([held = std::shared_ptr<ReadBudget::Hold>(std::move(hold))] {});
        out->write(std::move(text));
        out->end();
        return tagged(httpcore::Response::stream(200, kJson, out));
    }
    if (const std::string etag(req.header("if-match")); !etag.empty()) {
        if (method != "PUT" && method != "DELETE")
            throw ApiError(400, "if-match is supported only with PUT and DELETE");
        if (!m_rules.mayRead(viewer, path))
            throw ApiError(403, "Permission denied");
        if (method == "DELETE")
            return conditionalWrite(caller, path, nullptr, etag, silent);
    }
    if (method == "DELETE") {
        write(viewer, {{path, nullptr}}, {path, nullptr, false});
        return answer("null");
    }
    // A player's write lands in nodes of at most nodeLimit bytes: a body far larger can only be refused,
    // so it is, before the writer spends time storing and undoing it.
    if (!viewer.isOperator() && req.body().size() > 2 * m_options.rules.nodeLimit)
        throw ApiError(413, "Payload too large for a player's node");
    const Json json = parseBody(req.body());
    if (method == "PUT") {
        const Json value = normalized(json);
        if (const std::string etag(req.header("if-match")); !etag.empty())
            return conditionalWrite(caller, path, value, etag, silent);
        write(viewer, {{path, value}}, {path, value, false});
        return answer(jsonText(value));
    }
    if (method == "POST") {
        const Json value = normalized(json);
        const std::string key = m_store.newPushKey();
        write(viewer, {{path.child(key), value}}, {path.child(key), value, false});
        return answer(jsonText(Json{{"name", key}}));
    }
    // PATCH: each key names a child path; all of them change in one transaction.
    if (!json.is_object())
        throw ApiError(400, "Invalid data; couldn't parse JSON object.");
    std::vector<std::pair<TreePath, Json>> parts;
    Json patch = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it) {
        auto rel = TreePath::parse(it.key());
        if (!rel || rel->isRoot())
            throw ApiError(400, "Invalid data; couldn't parse key beginning at \"" + it.key().substr(0, 40) + "\"");
        parts.emplace_back(path.joined(*rel), normalized(it.value()));
        patch[it.key()] = parts.back().second;
    }
    // In segment order a path that lies below another comes right after it or after another of its kind.
    std::vector<const TreePath*> sorted;
    for (const auto& part : parts)
        sorted.push_back(&part.first);
    std::sort(sorted.begin(), sorted.end(), [](const TreePath* a, const TreePath* b) { return a->segments() < b->segments(); });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i - 1]->contains(*sorted[i]))
            throw ApiError(400, "Invalid data; a path in the update is an ancestor of another");
    if (!parts.empty())
        write(viewer, parts, {path, patch, true});
    return answer(jsonText(json));
}

CloudServer::Response CloudServer::conditionalWrite(const Caller& caller, const TreePath& path, const Json& value,
                                                    const std::string& etag, bool silent)
{
    std::string current;
    const bool applied = write(caller.viewer, {{path, value}}, {path, value, false}, [&](TreeWriter& w) {
        w.limitLeaves(m_options.maxReadLeaves);
        Json node = w.get(path);
        m_rules.redact(caller.viewer, path, node);
        current = jsonText(node);
        return etagOf(current) == etag;
    });
    if (!applied)
        return jsonReply(412, current).header("ETag", etagOf(current));
    const std::string stored = jsonText(value);
    return (silent ? httpcore::Response::text(204, kJson, {}) : jsonReply(200, stored)).header("ETag", etagOf(stored));
}

CloudServer::Response CloudServer::stream(const TreePath& path, const TreeQuery& query, const Caller& caller,
                                          const std::string& idToken, const std::string& address)
{
    auto out = std::make_shared<httpcore::ResponseStream>(m_options.streams.backlogBytes);
    auto open = std::make_shared<OpenStream>();
    open->query = query;
    open->caller = caller;
    open->idToken = idToken;
    // Subscribing before reading means no commit can fall between the snapshot and the first event.
    open->listener = m_hub.subscribe(path, caller.viewer, query.ordered(), address, sinkOf(out));
    std::string text;
    try {
        auto hold = m_reads.open(address);
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, caller.viewer, *hold); });
    } catch (...) {
        m_hub.unsubscribe(open->listener);
        throw;
    }
    open->lastSent = text;
    open->nextKeepAlive = std::chrono::steady_clock::now() + m_options.keepAlive;
    open->listener->start({"put", eventData(TreePath(), text)});
    out->onFinished([this, open] {
        m_hub.unsubscribe(open->listener);
        std::lock_guard lk(m_streamsMutex);
        m_streams.erase(open);
    });
    {
        std::lock_guard lk(m_streamsMutex);
        m_streams.insert(open);
    }
    return httpcore::Response::stream(200, "text/event-stream", out).header("Cache-Control", "no-cache");
}

void CloudServer::keepStreams()
{
    std::unique_lock lk(m_keeperMutex);
    while (!m_stopping) {
        // Queried streams are refreshed when woken; keep-alives and expiries need a look every so often.
        m_keeperWake.wait_for(lk, std::chrono::milliseconds(250), [&] { return m_stopping || m_keeperPending; });
        // Cleared before the streams are serviced, not after: a change that arrives during the
        // pass sets it again and causes another pass.
        m_keeperPending = false;
        // The mutex is released during the pass, so the hub's notifier does not wait for database
        // reads.
        lk.unlock();
        std::vector<std::shared_ptr<OpenStream>> streams;
        {
            std::lock_guard slk(m_streamsMutex);
            // Works on a copy of the set, so m_streamsMutex is free while streams are serviced and
            // the finish callbacks can take it. The shared pointers keep a stream alive even if it
            // is erased meanwhile.
            streams.assign(m_streams.begin(), m_streams.end());
        }
        for (const auto& s : streams)
            serviceStream(*s);
        lk.lock();
    }
}

void CloudServer::serviceStream(OpenStream& s)
{
    Listener& l = *s.listener;
    if (l.ended())
        return;
    // Nothing may escape into the keeper: a failure ends this stream only.
    try {
        if (l.queried() && l.takeChanged()) {
            std::string text;
            auto hold = m_reads.open(l.address());
            m_store.read([&](TreeView& view) { text = readNode(view, l.path(), s.query, s.caller.viewer, *hold); });
            // A change this viewer cannot see leaves the result as it was: nothing is sent.
            if (text != s.lastSent) {
                s.lastSent = text;
                l.push({"put", eventData(TreePath(), text)});
            }
        }
        const bool player = s.caller.viewer.isPlayer();
        if (player && nowSeconds() >= s.caller.expiresAt)
            return l.end({"auth_revoked", "\"credential is no longer valid\""});
        const auto now = std::chrono::steady_clock::now();
        if (now < s.nextKeepAlive)
            return;
        s.nextKeepAlive = now + m_options.keepAlive;
        if (player) {
            // Sessions revoked from outside this process show up here.
            switch (m_accounts.check(s.idToken)) {
            case Accounts::TokenState::Valid:
                break;
            case Accounts::TokenState::Gone:
                return l.end({"cancel", "\"Permission denied\""});
            default:
                return l.end({"auth_revoked", "\"credential is no longer valid\""});
            }
        }
        l.push({"keep-alive", "null"});
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: an event stream failed: " << e.what() << std::endl;
        l.end({});
    }
}

} // namespace cloud
