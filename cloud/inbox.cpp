#include "inbox.h"

#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_store.h"

namespace cloud {

Inbox::Inbox(TreeStore& store) : m_store(store)
{
    m_store.write([](TreeWriter& w) {
        w.sql().exec(R"(
CREATE TABLE IF NOT EXISTS inbox(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, uid TEXT NOT NULL,
  app_instance TEXT NOT NULL, received_ms INTEGER NOT NULL, body TEXT NOT NULL);
)");
    });
}

void Inbox::store(const std::string& kind, const std::string& uid, const std::string& appInstance,
                  const std::string& text)
{
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO inbox(kind, uid, app_instance, received_ms, body) VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, kind).bind(2, uid).bind(3, appInstance).bind(4, nowMillis()).bind(5, text).run();
    });
}

nlohmann::ordered_json Inbox::list()
{
    auto items = nlohmann::ordered_json::array();
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT kind, uid, app_instance, received_ms, body FROM inbox ORDER BY id");
        while (st.step())
            items.push_back({{"kind", st.text(0)},
                             {"uid", st.text(1)},
                             {"appInstanceId", st.text(2)},
                             {"receivedAt", st.integer(3)},
                             {"body", nlohmann::ordered_json::parse(st.text(4))}});
    });
    return items;
}

} // namespace cloud
