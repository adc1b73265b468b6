#pragma once
// A thin SQLite connection with cached prepared statements; a Statement handle resets its statement when
// it goes out of scope, so a cached statement never stays half-stepped.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cloud {

class Sql;

class Statement {
public:
    Statement(Sql& sql, sqlite3_stmt* stmt) : m_sql(sql), m_stmt(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::string_view text);
    Statement& bind(int i, int64_t v);
    Statement& bind(int i, double v);
    Statement& bindNull(int i);
    bool step();   // true while a row is available; throws on error
    void run();    // steps to completion

    int type(int col) const { return sqlite3_column_type(m_stmt, col); }
    std::string text(int col) const;
    int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }

private:
    Sql& m_sql;
    sqlite3_stmt* m_stmt;
};

class Sql {
public:
    explicit Sql(const std::string& file);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const char* sql);
    Statement prepare(const char* sql);   // cached by the text's address: pass string literals
    int64_t changes() const { return sqlite3_changes64(m_db); }
    [[noreturn]] void fail(const char* what) const;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_cache;
};

} // namespace cloud
