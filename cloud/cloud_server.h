#pragma once
// The HTTP face of the stand-in: the realtime database ("<path>.json" with GET/PUT/PATCH/POST/DELETE,
// queries and event streams), the identity endpoints under /v1/accounts:* and /v1/token, the analytics,
// crash-report and push endpoints (registration and the message stream), and the stand-ins of the social
// network and of Sign in with Apple (standin_routes.h), the service accounts' token and message-sending
// endpoints (service_accounts.h), served by the shared asynchronous HTTP core. Every
// route is registered in routes(). Reads may ask for the node's ETag and PUT/DELETE may be made conditional on it. A request's path and token are checked from its head, before its body is read;
// bodies over the route's limit get 413. Event streams hold no thread: the commit publisher writes their
// events, and one keeper thread sends keep-alives, checks tokens and refreshes queried streams.
#include "access_rules.h"
#include "accounts.h"
#include "artist_storage.h"
#include "crash_reports.h"
#include "data_folder.h"
#include "event_hub.h"
#include "id_tokens.h"
#include "identity_providers.h"
#include "inbox.h"
#include "push_center.h"
#include "rate_limiter.h"
#include "service_accounts.h"
#include "read_budget.h"
#include "standin_routes.h"
#include "tree_store.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

namespace httpcore {
class Server;
class Request;
class Response;
}

namespace cloud {

struct ServerOptions {
    AccessRules::Limits rules;                // board size, a player's node quota
    size_t maxBody = 1024 * 1024;             // bytes of a database write's body
    size_t maxAccountBody = 64 * 1024;        // bytes of an accounts, analytics, crash or push body
    size_t maxReadLeaves = 200000;            // stored values one read, query or first stream event gathers
    size_t readBytesPerAddress = 64 << 20;    // memory the reads of one client address may hold at once
    size_t readBytes = 384 << 20;             // memory all reads may hold at once
    int inboxPerClient = 1000;                // analytics, crash and push posts per client address and hour
    std::string project = "orbitune-local";  // the hosted project the id tokens name (the game's ProjectID)
    std::chrono::seconds tokenLifetime{3600};
    std::chrono::seconds keepAlive{30};
    unsigned threads = 64;                    // event loops (handlers wait for the database on them)
    EventHub::Limits streams;
    Accounts::Limits accounts;
    ServiceAccounts::Limits services;
    std::shared_ptr<const ArtistNames> artistNames;   // names on the generated artist pictures
};

class CloudServer {
public:
    CloudServer(const std::string& dataDir, ServerOptions options);
    ~CloudServer();

    int bind(const std::string& host, int port);   // the bound port (port 0 picks a free one); -1 on failure
    void run();                                     // serves until stop()
    void stop();

    TreeStore& store() { return m_store; }
    Accounts& accounts() { return m_accounts; }
    Standins& standins() { return m_standins; }
    const DataFolder& folder() const { return m_folder; }

private:
    struct Caller {
        Viewer viewer;
        int64_t expiresAt = 0;   // players: when the id token runs out
    };
    // One open event stream and what the keeper needs to serve it.
    struct OpenStream {
        std::shared_ptr<Listener> listener;
        TreeQuery query;
        Caller caller;
        std::string idToken;
        std::string lastSent;   // queried streams: the result last sent
        std::chrono::steady_clock::time_point nextKeepAlive;
    };
    using Response = httpcore::Response;
    using Request = httpcore::Request;

    void routes();
    Caller callerOf(const Request& req);
    std::optional<Response> admitDatabase(const Request& req);
    Response database(Request& req);
    Response accountsOp(Request& req);
    Response refreshToken(Request& req);
    Response analytics(Request& req);
    Response crashReport(Request& req);
    Response pushToken(Request& req);
    Response pushStream(Request& req);
    Response serviceToken(Request& req);   // the JWT-bearer grant of service accounts
    Response sendMessage(Request& req);    // a service account's push message to a player
    Response stream(const TreePath& path, const TreeQuery& query, const Caller& caller, const std::string& idToken,
                    const std::string& address);
    void keepStreams();                  // the keeper thread
    void serviceStream(OpenStream& s);   // keep-alive, expiry, revocation, queried refresh
    // The node or query result as JSON text, with what the viewer may not read left out. The read's memory
    // is reserved in `hold` as it goes.
    std::string readNode(TreeView& view, const TreePath& path, const TreeQuery& query, const Viewer& viewer,
                         ReadBudget::Hold& hold);
    // False when `precondition` (run in the write's transaction) held the write back: nothing changed.
    bool write(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts, Change change,
               const std::function<bool(TreeWriter&)>& precondition = {});
    // A PUT or DELETE with "if-match": applied only while the node's ETag still matches, else 412 with the
    // node's current value and ETag.
    Response conditionalWrite(const Caller& caller, const TreePath& path, const Json& value, const std::string& etag,
                              bool silent);

    ServerOptions m_options;
    DataFolder m_folder;
    TreeStore m_store;
    AccessRules m_rules;
    EventHub m_hub;
    TokenSigner m_signer;
    LocalProviderVerifier m_verifier;
    Standins m_standins;   // the social network and Sign in with Apple, and invitation redemption
    Accounts m_accounts;
    Inbox m_inbox;
    CrashReports m_crashes;
    PushCenter m_push;
    ServiceAccounts m_services;
    RateLimiter m_inboxPosts;
    ReadBudget m_reads;
    std::optional<std::string> m_adminKeyDigest;

    std::mutex m_streamsMutex;
    std::unordered_set<std::shared_ptr<OpenStream>> m_streams;
    std::mutex m_keeperMutex;
    std::condition_variable m_keeperWake;
    bool m_keeperPending = false;
    bool m_stopping = false;
    std::thread m_keeper;
    // Last, so that it goes first: streams it finishes on the way out still find everything above.
    std::unique_ptr<httpcore::Server> m_http;
};

// A JSON body for the store: nulls and empty objects dropped, arrays turned into index-keyed objects.
Json normalized(const Json& value);

} // namespace cloud
