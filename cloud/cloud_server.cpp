#include "cloud_server.h"

#include "artist_cards.h"

#include "api_error.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <iostream>
#include <sys/socket.h>

namespace cloud {

namespace {

const char* const kJson = "application/json; charset=utf-8";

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

// Whether `v` nests no deeper than `levels`; the walk stops at the limit, so hostile input cannot
// exhaust the stack here or in the recursive code that handles values later.
bool withinDepth(const Json& v, int levels)
{
    if (!v.is_structured())
        return true;
    if (levels == 0)
        return false;
    for (const auto& child : v)
        if (!withinDepth(child, levels - 1))
            return false;
    return true;
}

Json parseBody(const std::string& body)
{
    Json v = Json::parse(body, nullptr, false);
    if (v.is_discarded())
        throw ApiError(400, "Invalid data; couldn't parse JSON object, array, or value.");
    if (!withinDepth(v, 32))
        throw ApiError(400, "Invalid data; nested too deeply");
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
            sendJson(res, e.status(), Json{{"error", err}}.dump());
        } else {
            sendJson(res, e.status(), Json{{"error", e.what()}}.dump());
        }
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: internal error: " << e.what() << std::endl;
        sendJson(res, 500, authStyle ? R"({"error":{"code":500,"message":"INTERNAL_ERROR"}})"
                                     : R"({"error":"Internal error"})");
    }
}

} // namespace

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
      m_rules(options.maxLeaders),
      m_hub(m_rules),
      m_signer(m_folder.secretKey("token-signing.key"), options.tokenLifetime),
      m_verifier(m_folder.secretKey("provider-signing.key")),
      m_accounts(m_store, m_folder, m_signer, m_verifier, &m_hub, options.throttle),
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
    m_http->set_payload_max_length(16 * 1024 * 1024);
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
    auto& http = *m_http;
    for (auto method : {&httplib::Server::Get, &httplib::Server::Put, &httplib::Server::Patch,
                        &httplib::Server::Post, &httplib::Server::Delete})
        (http.*method)(R"(/(.*)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, false, [&] { database(req, res); });
        });

    registerArtistCards(http, m_options.artistNames);

    http.Post(R"(/v1/accounts:(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, true, [&] {
            const std::string op = req.matches[1];
            const Json body = parseBody(req.body.empty() ? "{}" : req.body);
            if (!body.is_object())
                throw ApiError(400, "INVALID_JSON");
            Json reply;
            if (op == "signUp")
                reply = m_accounts.signUp(body);
            else if (op == "signInWithPassword")
                reply = m_accounts.signInWithPassword(body);
            else if (op == "signInWithIdp")
                reply = m_accounts.signInWithIdp(body);
            else if (op == "sendOobCode")
                reply = m_accounts.sendOobCode(body);
            else if (op == "resetPassword")
                reply = m_accounts.resetPassword(body);
            else if (op == "createAuthUri")
                reply = m_accounts.createAuthUri(body);
            else if (op == "lookup")
                reply = m_accounts.lookup(body);
            else if (op == "update")
                reply = m_accounts.update(body);
            else if (op == "delete")
                reply = m_accounts.remove(body);
            else
                throw ApiError(404, "NOT_FOUND");
            sendJson(res, 200, reply.dump());
        });
    });

    http.Post("/v1/token", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, true, [&] {
            std::string grant, refresh;
            if (!req.body.empty() && req.body.front() == '{') {
                Json body = parseBody(req.body);
                grant = body.value("grant_type", "");
                refresh = body.value("refresh_token", "");
            } else {
                grant = formField(req.body, "grant_type");
                refresh = formField(req.body, "refresh_token");
            }
            sendJson(res, 200, m_accounts.refresh(grant, refresh).dump());
        });
    });

    http.Post("/v1/analytics/events", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, false, [&] {
            const Caller caller = callerOf(req);
            const Json body = parseBody(req.body);
            if (!body.is_object())
                throw ApiError(400, "Invalid data; expected an object");
            const std::string instance = body.value("appInstanceId", "");
            if (!caller.viewer.isPlayer() && instance.empty())
                throw ApiError(401, "Sign in or give an appInstanceId");
            const bool hasEvents = body.contains("events") && body["events"].is_array();
            const bool hasProperties = body.contains("userProperties") && body["userProperties"].is_object();
            if (!hasEvents && !hasProperties)
                throw ApiError(400, "Nothing to store: send \"events\" or \"userProperties\"");
            if (hasEvents) {
                for (const auto& e : body["events"]) {
                    const std::string name = e.is_object() ? e.value("name", "") : "";
                    if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0])) ||
                        !std::all_of(name.begin(), name.end(),
                                     [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
                        throw ApiError(400, "Invalid event name");
                }
            }
            m_inbox.store("analytics", caller.viewer.uid, instance, body);
            sendJson(res, 200, "{}");
        });
    });

    http.Post("/v1/crash/reports", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, false, [&] {
            const Caller caller = callerOf(req);
            if (!caller.viewer.isPlayer())
                throw ApiError(401, "Permission denied");
            const Json body = parseBody(req.body);
            if (!body.is_object() || !body.contains("message") || !body["message"].is_string())
                throw ApiError(400, "A crash report needs a \"message\"");
            m_inbox.store("crash", caller.viewer.uid, body.value("appInstanceId", ""), body);
            sendJson(res, 200, "{}");
        });
    });

    http.Post("/v1/messaging/tokens", [this](const httplib::Request& req, httplib::Response& res) {
        guarded(res, false, [&] {
            const Caller caller = callerOf(req);
            if (!caller.viewer.isPlayer())
                throw ApiError(401, "Permission denied");
            const Json body = parseBody(req.body);
            const std::string token = body.is_object() ? body.value("token", "") : "";
            if (token.empty() || token.size() > 4096)
                throw ApiError(400, "A registration needs a \"token\"");
            m_inbox.registerPushToken(caller.viewer.uid, token, body.value("platform", ""));
            sendJson(res, 200, "{}");
        });
    });

    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            sendJson(res, res.status, res.status == 404 ? R"({"error":"Not found"})" : R"({"error":"Bad request"})");
    });
}

std::string CloudServer::readNode(TreeView& view, const TreePath& path, const TreeQuery& query,
                                  const Viewer& viewer)
{
    if (query.ordered()) {
        Children children = view.query(path, query);
        for (auto& [key, child] : children) {
            const TreePath at = path.child(key);
            if (m_rules.mayRead(viewer, at))
                m_rules.redact(viewer, at, child);
            else
                child = nullptr;
        }
        std::erase_if(children, [](const auto& c) { return c.second.is_null(); });
        return children.empty() ? "null" : dumpChildren(children);
    }
    Json v = query.shallow ? view.shallow(path) : view.get(path);
    m_rules.redact(viewer, path, v);
    return v.dump();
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

void CloudServer::database(const httplib::Request& req, httplib::Response& res)
{
    auto parsed = TreePath::parse(req.matches[1].str());
    if (!parsed)
        throw ApiError(400, "Invalid path: keys must not hold . $ # [ ] / or control characters");
    const TreePath path = *parsed;
    const Caller caller = callerOf(req);
    const Viewer& viewer = caller.viewer;
    const bool silent = req.get_param_value("print") == "silent";
    auto answer = [&](const std::string& body) {
        if (silent) {
            res.status = 204;
            return;
        }
        sendJson(res, 200, body);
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
            return stream(path, query, caller, idTokenOf(req), res);
        std::string text;
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, viewer); });
        return answer(text);
    }
    if (req.method == "DELETE") {
        write(viewer, {{path, nullptr}}, {path, nullptr, false});
        return answer("null");
    }
    const Json body = parseBody(req.body);
    if (req.method == "PUT") {
        const Json value = normalized(body);
        write(viewer, {{path, value}}, {path, value, false});
        return answer(value.dump());
    }
    if (req.method == "POST") {
        const Json value = normalized(body);
        const std::string key = m_store.newPushKey();
        write(viewer, {{path.child(key), value}}, {path.child(key), value, false});
        return answer(Json{{"name", key}}.dump());
    }
    // PATCH: each key names a child path; all of them change in one transaction.
    if (!body.is_object())
        throw ApiError(400, "Invalid data; couldn't parse JSON object.");
    std::vector<std::pair<TreePath, Json>> parts;
    Json patch = Json::object();
    for (auto it = body.begin(); it != body.end(); ++it) {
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
    answer(body.dump());
}

void CloudServer::stream(const TreePath& path, const TreeQuery& query, const Caller& caller,
                         const std::string& idToken, httplib::Response& res)
{
    struct State {
        std::shared_ptr<Listener> listener;
        std::string pending;   // the first put, sent by the first call
        std::chrono::steady_clock::time_point nextKeepAlive;
    };
    auto state = std::make_shared<State>();
    // Subscribing before reading means no commit can fall between the snapshot and the first event.
    state->listener = m_hub.subscribe(path, caller.viewer, query.ordered());
    std::string text;
    try {
        m_store.read([&](TreeView& view) { text = readNode(view, path, query, caller.viewer); });
    } catch (...) {
        m_hub.unsubscribe(state->listener);
        throw;
    }
    state->pending = sseEvent({"put", eventData(TreePath(), text)});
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
                if (!send({"put", eventData(TreePath(), text)}))
                    return false;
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
        },
        [this, state](bool) { m_hub.unsubscribe(state->listener); });
}

} // namespace cloud
