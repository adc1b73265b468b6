/*
 * Wraps one SQLite connection and a cache of its prepared statements. prepare compiles at first
 * use and lends the cached handle to a Statement, whose destructor readies it for the next
 * borrower. Two live Statements on one cache entry would therefore share a cursor and bindings,
 * and none may outlive its Sql. The connection is opened without SQLite's own mutex, so only one
 * thread may use it at a time.
 */
#include "internal/sql.h"

#include <stdexcept>

namespace cloud {

Statement::~Statement()
{
    // Resetting does not clear bindings, so that is a second step; old values would otherwise
    // carry over.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

Statement& Statement::bind(int i, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not last until step().
    // Parameters count from 1, columns from 0.
    sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int i, int64_t v)
{
    sqlite3_bind_int64(m_stmt, i, v);
    return *this;
}

Statement& Statement::bind(int i, double v)
{
    sqlite3_bind_double(m_stmt, i, v);
    return *this;
}

Statement& Statement::bindNull(int i)
{
    sqlite3_bind_null(m_stmt, i);
    return *this;
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_sql.fail("step");
}

void Statement::run()
{
    while (step()) {
    }
}

std::string Statement::text(int col) const
{
    // The text is fetched before its byte count because fetching may convert the value. SQL NULL
    // becomes an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

Sql::Sql(const std::string& file)
{
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle; it owns the message, so the text is copied
        // before closing.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database: " + msg);
    }
    // Waits up to ten seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(m_db, 10000);
}

Sql::~Sql()
{
    // Finalized first, since sqlite3_close refuses while statements remain.
    for (auto& [_, stmt] : m_cache)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

void Sql::exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(std::string("sqlite: ") + msg);
    }
}

Statement Sql::prepare(const char* sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail("prepare");
        // Stored only after compiling succeeds, and kept until the Sql is destroyed.
        it = m_cache.emplace(sql, stmt).first;
    }
    return Statement(*this, it->second);
}

void Sql::fail(const char* what) const
{
    throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(m_db));
}

} // namespace cloud
