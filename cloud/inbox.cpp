/*
 * Keeps received items in two tables inside the tree store's database: inbox gains a row per item,
 * while push_token has one row per token. Changes run in the store's write callback, and list
 * gathers both tables into one array in a single read callback. The constructor makes the tables
 * the other methods rely on.
 */
#include "inbox.h"

#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_store.h"

namespace cloud {

Inbox::Inbox(TreeStore& store) : m_store(store)
{
    m_store.write([](TreeWriter& w) {
        // Repeating this on later starts does nothing. A table that exists keeps its columns, so a
        // column added here does not reach it.
        w.sql().exec(R"(
CREATE TABLE IF NOT EXISTS inbox(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, uid TEXT NOT NULL,
  app_instance TEXT NOT NULL, received_ms INTEGER NOT NULL, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS push_token(token TEXT PRIMARY KEY, uid TEXT NOT NULL, platform TEXT NOT NULL,
  updated_ms INTEGER NOT NULL);
)");
    });
}

void Inbox::store(const std::string& kind, const std::string& uid, const std::string& appInstance, const Json& body)
{
    // Done before the write begins, so text that is not valid UTF-8, on which dump throws, fails
    // before the store is touched.
    const std::string text = body.dump();
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO inbox(kind, uid, app_instance, received_ms, body) VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, kind).bind(2, uid).bind(3, appInstance).bind(4, nowMillis()).bind(5, text).run();
    });
}

void Inbox::registerPushToken(const std::string& uid, const std::string& token, const std::string& platform)
{
    m_store.write([&](TreeWriter& w) {
        // The token is the primary key, so registering it again replaces its row: it moves to the
        // new uid with a fresh time.
        w.sql().prepare("INSERT OR REPLACE INTO push_token(token, uid, platform, updated_ms) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, token).bind(2, uid).bind(3, platform).bind(4, nowMillis()).run();
    });
}

Json Inbox::list()
{
    Json items = Json::array();
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT kind, uid, app_instance, received_ms, body FROM inbox ORDER BY id");
        while (st.step())
            items.push_back({{"kind", st.text(0)},
                             {"uid", st.text(1)},
                             {"appInstanceId", st.text(2)},
                             {"receivedAt", st.integer(3)},
                             {"body", Json::parse(st.text(4))}});
        // Tokens follow all inbox rows, ordered by time among themselves; the two groups are not
        // interleaved.
        auto tokens = v.sql().prepare("SELECT token, uid, platform, updated_ms FROM push_token ORDER BY updated_ms");
        while (tokens.step()) {
            const std::string token = tokens.text(0);
            items.push_back({{"kind", "push_token"},
                             {"uid", tokens.text(1)},
                             {"platform", tokens.text(2)},
                             {"receivedAt", tokens.integer(3)},
                             {"token", token.substr(0, 6) + "... (" + std::to_string(token.size()) + " characters)"}});
        }
    });
    return items;
}

} // namespace cloud
