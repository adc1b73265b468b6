#pragma once
// The HTTP face of the stand-in: the realtime database ("<path>.json" with GET/PUT/PATCH/POST/DELETE,
// queries and event streams), the identity endpoints under /v1/accounts:* and /v1/token, and the analytics,
// crash-report and push-registration endpoints. Each open event stream holds one worker thread, so the
// worker pool is sized for the expected listeners (ServerOptions::threads).
#include "access_rules.h"
#include "accounts.h"
#include "artist_cards.h"
#include "data_folder.h"
#include "event_hub.h"
#include "id_tokens.h"
#include "identity_providers.h"
#include "inbox.h"
#include "tree_store.h"

#include <chrono>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace cloud {

struct ServerOptions {
    size_t maxLeaders = 100;
    std::chrono::seconds tokenLifetime{3600};
    std::chrono::seconds keepAlive{30};
    size_t threads = 640;
    SignInThrottle::Policy throttle;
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
    const DataFolder& folder() const { return m_folder; }

private:
    struct Caller {
        Viewer viewer;
        int64_t expiresAt = 0;   // players: when the id token runs out
    };
    Caller callerOf(const httplib::Request& req);
    void routes();
    void database(const httplib::Request& req, httplib::Response& res);
    void stream(const TreePath& path, const TreeQuery& query, const Caller& caller, const std::string& idToken,
                httplib::Response& res);
    // The node or query result as JSON text, with what the viewer may not read left out.
    std::string readNode(TreeView& view, const TreePath& path, const TreeQuery& query, const Viewer& viewer);
    void write(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts, Change change);

    ServerOptions m_options;
    DataFolder m_folder;
    TreeStore m_store;
    AccessRules m_rules;
    EventHub m_hub;
    TokenSigner m_signer;
    LocalProviderVerifier m_verifier;
    Accounts m_accounts;
    Inbox m_inbox;
    std::optional<std::string> m_adminKeyDigest;
    std::unique_ptr<httplib::Server> m_http;
    int m_listenSocket = -1;
};

// A JSON body for the store: nulls and empty objects dropped, arrays turned into index-keyed objects.
Json normalized(const Json& value);

} // namespace cloud
