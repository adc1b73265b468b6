#pragma once
// What the SQLite and PostgreSQL stores share: how a question's answers sit in one column, and a
// transaction that rolls back unless it was committed.
#include <string>
#include <vector>

#include "store.h"

namespace orbitune::web::storage {

// A duel's players, questions and turns travel in one JSON column; the columns beside it are
// what the queries select on.
std::string duelBody(const DuelRecord &duel);
// Fills the fields kept in the body; throws std::runtime_error on a malformed one.
void readDuelBody(const std::string &body, DuelRecord &duel);

std::string joinAnswers(const std::vector<std::string> &answers);
std::vector<std::string> splitAnswers(const std::string &joined);

// Connection needs exec(const char *) that throws on failure.
template <class Connection>
class Transaction {
public:
    Transaction(Connection &c, const char *begin) : c_(c) { c_.exec(begin); }
    Transaction(const Transaction &) = delete;
    ~Transaction() {
        if (!done_) {
            try {
                c_.exec("ROLLBACK");
            } catch (...) {
            }
        }
    }
    void commit() {
        c_.exec("COMMIT");
        done_ = true;
    }

private:
    Connection &c_;
    bool done_ = false;
};

}  // namespace orbitune::web::storage
