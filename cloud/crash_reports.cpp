#include "crash_reports.h"

#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_store.h"

namespace cloud {

CrashReports::CrashReports(TreeStore& store) : m_store(store)
{
    m_store.write([](TreeWriter& w) {
        w.sql().exec(R"(
CREATE TABLE IF NOT EXISTS crash_report(id INTEGER PRIMARY KEY, client TEXT NOT NULL, address TEXT NOT NULL,
  received_ms INTEGER NOT NULL, body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS crash_report_client ON crash_report(client, id);
CREATE INDEX IF NOT EXISTS crash_report_address ON crash_report(address, id);
)");
    });
}

void CrashReports::store(const std::string& client, const std::string& address, const Json& report)
{
    const std::string text = report.dump();
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO crash_report(client, address, received_ms, body) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, client).bind(2, address).bind(3, nowMillis()).bind(4, text).run();
        w.sql().prepare("DELETE FROM crash_report WHERE client = ?1 AND id NOT IN (SELECT id FROM crash_report"
                        " WHERE client = ?1 ORDER BY id DESC LIMIT ?2)")
            .bind(1, client).bind(2, int64_t(kPerClient)).run();
        w.sql().prepare("DELETE FROM crash_report WHERE address = ?1 AND id NOT IN (SELECT id FROM crash_report"
                        " WHERE address = ?1 ORDER BY id DESC LIMIT ?2)")
            .bind(1, address).bind(2, int64_t(kPerAddress)).run();
    });
}

Json CrashReports::list()
{
    Json items = Json::array();
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT client, received_ms, body FROM crash_report ORDER BY id");
        while (st.step())
            items.push_back({{"client", st.text(0)}, {"receivedAt", st.integer(1)}, {"report", Json::parse(st.text(2))}});
    });
    return items;
}

} // namespace cloud
