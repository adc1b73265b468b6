#include "cloud_server.h"

#include "api_error.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <iostream>
#include <sys/socket.h>

namespace cloud {

namespace {

const char* const kJson = "application/json; charset=utf-8";
constexpr int kMaxDepth = 32;

void sendJson(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, kJson);
}

std::string idTokenOf(const httplib::Request& req)
{
    if (req.has_param("auth"))
        return req.get_param_value("auth");
    const std::string header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) == 0)
        return header.substr(7);
    return {};
}

// The body as JSON, nesting at most kMaxDepth levels. The depth is checked while parsing, so hostile
// input can neither build a huge tree of empty arrays nor exhaust the stack in the code that walks values.
Json parseBody(const std::string& body)
{
    Json v = Json::parse(
        body,
        [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw ApiError(400, "Invalid data; nested too deeply");
            return true;
        },
        false);
    if (v.is_discarded())
        throw ApiError(400, "Invalid data; couldn't parse JSON object, array, or value.");
    return v;
}

std::string sseEvent(const StreamEvent& e)
{
    return "event: " + e.name + "\ndata: " + e.data + "\n\n";
}

// Runs a handler, turning refusals into the protocol's error bodies.
template <class F>
void guarded(httplib::Response& res, bool authStyle, F&& f)
{
    try {
        f();
    } catch (const ApiError& e) {
        if (authStyle) {
            Json err = {{"code", e.status()},
                        {"message", e.what()},
                        {"errors", Json::array({{{"message", e.what()}, {"domain", "global"}, {"reason", "invalid"}}})}};
            sendJson(res, e.status(), jsonText(Json{{"error", err}}));
        } else {
            sendJson(res, e.status(), jsonText(Json{{"error", e.what()}}));
        }
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: internal error: " << e.what() << std::endl;
        sendJson(res, 500, authStyle ? R"({"error":{"code":500,"message":"INTERNAL_ERROR"}})"
                                     : R"({"error":"Internal error"})");
    }
}

} // namespace

// A request's body, read only when a handler asks for it (after the checks it can make from the head),
// and never more than the route's limit: a larger body is answered 413 and its connection closed.
class CloudServer::Body {
public:
    Body(const httplib::ContentReader* reader, const httplib::Request& req, httplib::Response& res, size_t limit)
        : m_reader(reader), m_req(req), m_res(res), m_limit(limit) {}

    const std::string& text()
    {
        if (m_read)
            return m_text;
        m_read = true;
        bool over = false, complete = true;
        if (m_reader) {
            complete = (*m_reader)([&](const char* data, size_t n) {
                if (m_text.size() + n > m_limit) {
                    over = true;
                    return false;
                }
                m_text.append(data, n);
                return true;
            });
            // The library refuses a declared length over its own limit before handing over any bytes.
            over = over || m_res.status == 413;
        } else {
            m_text = m_req.body;
            over = m_text.size() > m_limit;
        }
        if (!over && !complete)
            throw ApiError(400, "The request body could not be read");
        if (over) {
            m_text.clear();
            m_res.set_header("Connection", "close");
            throw ApiError(413, "Payload too large: a request body holds at most " + std::to_string(m_limit) +
                                    " bytes");
        }
        return m_text;
    }
    Json json() { return parseBody(text()); }

private:
    const httplib::ContentReader* m_reader;
    const httplib::Request& m_req;
    httplib::Response& m_res;
    size_t m_limit;
    bool m_read = false;
    std::string m_text;
};

Json normalized(const Json& value)
{
    if (value.is_array()) {
        Json out = Json::object();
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
      m_signer(m_folder.secretKey("token-signing.key"), options.tokenLifetime),
      m_verifier(m_folder.secretKey("provider-signing.key")),
      m_accounts(m_store, m_folder, m_signer, m_verifier, &m_hub, options.accounts),
      m_inbox(m_store),
      m_http(std::make_unique<httplib::Server>())
{
    if (auto key = m_folder.adminKey())
        m_adminKeyDigest = digestHex(*key);
    m_store.setCommitListener([this](const std::vector<Change>& changes) { m_hub.publish(changes); });
    const size_t threads = options.threads;
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Replies on kept-alive connections must not wait for the client's delayed acknowledgement.
    m_http->set_tcp_nodelay(true);
    m_http->set_payload_max_length(std::max(options.maxBody, options.maxAccountBody));
    // Our own socket options: SO_REUSEADDR only (a second server must not share the port), and the
    // listening socket is remembered so its backlog can be raised for bursts of stream connections.
    m_http->set_socket_options([this](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    routes();
}

CloudServer::~CloudServer()
{
    m_store.setCommitListener(nullptr);
}

int CloudServer::bind(const std::string& host, int port)
{
    const int bound = port == 0 ? m_http->bind_to_any_port(host) : m_http->bind_to_port(host, port) ? port : -1;
    // The library listens with a backlog of 5; hundreds of listeners reconnecting at once need more.
    if (bound >= 0 && m_listenSocket >= 0)
        ::listen(m_listenSocket, SOMAXCONN);
    return bound;
}

void CloudServer::run()
{
    m_http->listen_after_bind();
}

void CloudServer::stop()
{
    m_hub.endAll();
    m_http->stop();
}

CloudServer::Caller CloudServer::callerOf(const httplib::Request& req)
{
    const std::string token = idTokenOf(req);
    if (token.empty())
        return {Viewer::guest(), 0};
    if (m_adminKeyDigest && sodium_memcmp(digestHex(token).data(), m_adminKeyDigest->data(), 64) == 0)
        return {Viewer::operatorKey(), 0};
    TokenClaims claims;
    switch (m_accounts.check(token, &claims)) {
    case Accounts::TokenState::Valid:
        return {Viewer::player(claims.uid), claims.expiresAt};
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
    using Handler = void (CloudServer::*)(const httplib::Request&, httplib::Response&, Body&);
    auto& http = *m_http;
    // Each handler checks what it can from the head, then asks its Body for at most `limit` bytes.
    auto on = [&](const char* method, const std::string& pattern, size_t limit, bool authStyle, Handler handler) {
        const std::string m = method;
        auto withReader = [this, limit, authStyle, handler](const httplib::Request& req, httplib::Response& res,
                                                            const httplib::ContentReader& reader) {
            Body body(&reader, req, res, limit);
            guarded(res, authStyle, [&] { (this->*handler)(req, res, body); });
        };
        auto plain = [this, limit, authStyle, handler](const httplib::Request& req, httplib::Response& res) {
            Body body(nullptr, req, res, limit);
            guarded(res, authStyle, [&] { (this->*handler)(req, res, body); });
        };
        if (m == "GET")
            http.Get(pattern, plain);
        else if (m == "DELETE")
            http.Delete(pattern, plain);
        else if (m == "PUT")
            http.Put(pattern, withReader);
        else if (m == "PATCH")
            http.Patch(pattern, withReader);
        else
            http.Post(pattern, withReader);
    };

    // The realtime database.
    for (const char* method : {"GET", "PUT", "PATCH", "POST", "DELETE"})
        on(method, R"(/(.*)\.json)", m_options.maxBody, false, &CloudServer::database);
    // The identity endpoints.
    on("POST", R"(/v1/accounts:(\w+))", m_options.maxAccountBody, true, &CloudServer::accountsOp);
    on("POST", "/v1/token", m_options.maxAccountBody, true, &CloudServer::refreshToken);
    // Analytics, crash reports, push registrations.
    on("POST", "/v1/analytics/events", m_options.maxAccountBody, false, &CloudServer::analytics);
    on("POST", "/v1/crash/reports", m_options.maxAccountBody, false, &CloudServer::crashReport);
    on("POST", "/v1/messaging/tokens", m_options.maxAccountBody, false, &CloudServer::pushToken);

    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            sendJson(res, res.status,
                     res.status == 404   ? R"({"error":"Not found"})"
                     : res.status == 413 ? R"({"error":"Payload too large"})"
                                         : R"({"error":"Bad request"})");
    });
}

void CloudServer::accountsOp(const httplib::Request& req, httplib::Response& res, Body& body)
{
    const std::string op = req.matches[1];
    const std::string& text = body.text();
    const Json json = parseBody(text.empty() ? "{}" : text);
    if (!json.is_object())
        throw ApiError(400, "INVALID_JSON");
    Json reply;
    if (op == "signUp")
        reply = m_accounts.signUp(json);
    else if (op == "signInWithPassword")
        reply = m_accounts.signInWithPassword(json);
    else if (op == "signInWithIdp")
        reply = m_accounts.signInWithIdp(json);
    else if (op == "sendOobCode")
        reply = m_accounts.sendOobCode(json, req.remote_addr);
    else if (op == "resetPassword")
        reply = m_accounts.resetPassword(json);
    else if (op == "createAuthUri")
        reply = m_accounts.createAuthUri(json);
    else if (op == "lookup")
        reply = m_accounts.lookup(json);
    else if (op == "update")
        reply = m_accounts.update(json);
    else if (op == "delete")
        reply = m_accounts.remove(json);
    else
        throw ApiError(404, "NOT_FOUND");
    sendJson(res, 200, jsonText(reply));
}

void CloudServer::refreshToken(const httplib::Request&, httplib::Response& res, Body& body)
{
    const std::string& text = body.text();
    std::string grant, refresh;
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
    sendJson(res, 200, jsonText(m_accounts.refresh(grant, refresh)));
}

void CloudServer::analytics(const httplib::Request& req, httplib::Response& res, Body& body)
{
    const Caller caller = callerOf(req);
    const Json json = body.json();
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
    m_inbox.store("analytics", caller.viewer.uid, instance, json);
    sendJson(res, 200, "{}");
}

void CloudServer::crashReport(const httplib::Request& req, httplib::Response& res, Body& body)
{
    const Caller caller = callerOf(req);
    if (!caller.viewer.isPlayer())
        throw ApiError(401, "Permission denied");
    const Json json = body.json();
    if (!json.is_object() || !json.contains("message") || !json["message"].is_string())
        throw ApiError(400, "A crash report needs a \"message\"");
    m_inbox.store("crash", caller.viewer.uid, json.value("appInstanceId", ""), json);
    sendJson(res, 200, "{}");
}

void CloudServer::pushToken(const httplib::Request& req, httplib::Response& res, Body& body)
{
    const Caller caller = callerOf(req);
    if (!caller.viewer.isPlayer())
        throw ApiError(401, "Permission denied");
    const Json json = body.json();
    const std::string token = json.is_object() ? json.value("token", "") : "";
    if (token.empty() || token.size() > 4096)
        throw ApiError(400, "A registration needs a \"token\"");
    m_inbox.registerPushToken(caller.viewer.uid, token, json.value("platform", ""));
    sendJson(res, 200, "{}");
}

std::string CloudServer::readNode(TreeView& view, const TreePath& path, const TreeQuery& query,
                                  const Viewer& viewer)
{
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
            // Otherwise what the viewer may not see goes first, so it cannot steer the order or the filters.
            Json node = view.get(path);
            m_rules.redact(viewer, path, node);
            children = query.apply(node);
        }
        return children.empty() ? "null" : dumpChildren(children);
    }
    Json v = query.shallow ? view.shallow(path) : view.get(path);
    m_rules.redact(viewer, path, v);
    return jsonText(v);
}

void CloudServer::write(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts, Change change)
{
    m_store.write([&](TreeWriter& w) {
        const auto check = m_rules.beforeWrite(viewer, parts, w);
        for (const auto& [path, value] : parts)
            w.set(path, value);
        check.afterApplied(w);
        w.announce(change);
    });
}

void CloudServer::database(const httplib::Request& req, httplib::Response& res, Body& body)
{
    auto parsed = TreePath::parse(req.matches[1].str());
    if (!parsed)
        throw ApiError(400, "Invalid path: keys are 1 to 768 bytes of UTF-8 without . $ # [ ] / or control "
                            "characters");
    const TreePath path = *parsed;
    const Caller caller = callerOf(req);
    const Viewer& viewer = caller.viewer;
    const bool silent = req.get_param_value("print") == "silent";
    auto answer = [&](const std::string& text) {
        if (silent) {
            res.status = 204;
            return;
        }
        sendJson(res, 200, text);
    };

    if (req.method == "GET") {
        const TreeQuery query = TreeQuery::fromParams([&](const char* name) -> std::optional<std::string> {
            if (!req.has_param(name))
                return std::nullopt;
            return req.get_param_value(name);
        });
        if (!m_rules.mayRead(viewer, path))
            throw ApiError(403, "Permission denied");
        if (req.get_header_value("Accept").find("text/event-stream") != std::string::npos)
            return stream(path, query, caller, idTokenOf(req), req.remote_addr, res);
        std::string text;
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, viewer); });
        return answer(text);
    }
    // Refused from the head alone, before any of the body is read.
    if (!m_rules.mayTryWrite(viewer, path, req.method == "PATCH"))
        throw ApiError(403, "Permission denied");
    if (req.method == "DELETE") {
        write(viewer, {{path, nullptr}}, {path, nullptr, false});
        return answer("null");
    }
    const Json json = body.json();
    if (req.method == "PUT") {
        const Json value = normalized(json);
        write(viewer, {{path, value}}, {path, value, false});
        return answer(jsonText(value));
    }
    if (req.method == "POST") {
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
    answer(jsonText(json));
}

void CloudServer::stream(const TreePath& path, const TreeQuery& query, const Caller& caller,
                         const std::string& idToken, const std::string& address, httplib::Response& res)
{
    struct State {
        std::shared_ptr<Listener> listener;
        std::string pending;    // the first put, sent by the first call
        std::string lastSent;   // queried streams: the result last sent
        std::chrono::steady_clock::time_point nextKeepAlive;
    };
    auto state = std::make_shared<State>();
    // Subscribing before reading means no commit can fall between the snapshot and the first event.
    state->listener = m_hub.subscribe(path, caller.viewer, query.ordered(), address);
    std::string text;
    try {
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, caller.viewer); });
    } catch (...) {
        m_hub.unsubscribe(state->listener);
        throw;
    }
    state->pending = sseEvent({"put", eventData(TreePath(), text)});
    state->lastSent = text;
    state->nextKeepAlive = std::chrono::steady_clock::now() + m_options.keepAlive;

    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, state, path, query, caller, idToken](size_t, httplib::DataSink& sink) {
            auto send = [&](const StreamEvent& e) {
                const std::string text = sseEvent(e);
                return sink.write(text.data(), text.size());
            };
            auto finish = [&](const std::optional<StreamEvent>& last) {
                if (last && !last->name.empty())
                    send(*last);
                sink.done();
                return true;
            };
            if (!state->pending.empty()) {
                std::string first;
                first.swap(state->pending);
                return sink.write(first.data(), first.size());
            }
            // Nothing may escape into the server's thread: a failure ends this stream only.
            try {
                using clock = std::chrono::steady_clock;
                auto until = state->nextKeepAlive;
                const bool player = caller.viewer.isPlayer();
                const auto expiry = clock::now() + std::chrono::seconds(caller.expiresAt - nowSeconds());
                if (player && expiry < until)
                    until = expiry;
                Listener::Batch batch = state->listener->wait(until);
                for (const auto& e : batch.events)
                    if (!send(e))
                        return false;
                if (batch.end)
                    return finish(batch.end);
                if (batch.changed) {
                    std::string text;
                    m_store.read([&](TreeView& view) { text = readNode(view, path, query, caller.viewer); });
                    // A change this viewer cannot see leaves the result as it was: nothing is sent.
                    if (text != state->lastSent) {
                        state->lastSent = text;
                        if (!send({"put", eventData(TreePath(), text)}))
                            return false;
                    }
                }
                if (player && nowSeconds() >= caller.expiresAt)
                    return finish(StreamEvent{"auth_revoked", "\"credential is no longer valid\""});
                if (clock::now() >= state->nextKeepAlive) {
                    state->nextKeepAlive = clock::now() + m_options.keepAlive;
                    if (player) {
                        // Sessions revoked from outside this process show up here.
                        switch (m_accounts.check(idToken)) {
                        case Accounts::TokenState::Valid:
                            break;
                        case Accounts::TokenState::Gone:
                            return finish(StreamEvent{"cancel", "\"Permission denied\""});
                        default:
                            return finish(StreamEvent{"auth_revoked", "\"credential is no longer valid\""});
                        }
                    }
                    if (!send({"keep-alive", "null"}))
                        return false;
                }
                return true;
            } catch (const std::exception& e) {
                std::cerr << "orbitune-cloud: an event stream failed: " << e.what() << std::endl;
                return finish(std::nullopt);
            }
        },
        [this, state](bool) { m_hub.unsubscribe(state->listener); });
}

} // namespace cloud
