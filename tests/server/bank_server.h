#pragma once
// A server started on a fresh data folder holding the test bank (or the shared demo catalogue).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "server_process.h"
#include "store.h"
#include "test_bank.h"

namespace orbitune::web::testing {

struct BankServer {
    enum class Content { TestBank, DemoCatalogue };

    explicit BankServer(Content content = Content::TestBank, std::vector<std::string> extraArgs = {}) {
        data = dir.path() / "data";
        credentials = dir.path() / "credentials";
        std::ofstream(credentials) << kCredentials << '\n';
        if (content == Content::TestBank) {
            const RunResult imported = runWeb({"import", writeTestBank(dir.path()).string(), "--data", data.string()});
            EXPECT_EQ(imported.exitCode, 0) << imported.err;
        } else {
            extraArgs.insert(extraArgs.end(), {"--demo-source", ORBITUNE_DEMOCLIPS_DIR});
        }
        extraArgs.insert(extraArgs.end(), {"--data", data.string(), "--credentials-file", credentials.string()});
        server = std::make_unique<ServerProcess>(extraArgs);
        EXPECT_TRUE(server->started()) << server->firstLine();
    }

    StoreStats stats() const { return openTestStore(data)->stats(); }

    TempDir dir;
    std::filesystem::path data, credentials;
    std::unique_ptr<ServerProcess> server;
};

// A suite whose tests share one server on the test bank, started once before its first test. Each suite (the
// Derived class) has a server of its own.
template <class Derived, class Base = ::testing::Test>
class SharedBankSuite : public Base {
protected:
    static void SetUpTestSuite() { bank = std::make_unique<BankServer>(); }
    static void TearDownTestSuite() { bank.reset(); }
    static inline std::unique_ptr<BankServer> bank;
};

inline bool operator==(const StoreStats &a, const StoreStats &b) {
    return a.questionsPerGenre == b.questionsPerGenre && a.clips == b.clips && a.artists == b.artists &&
           a.tournaments == b.tournaments && a.errorReports == b.errorReports && a.feedback == b.feedback;
}

inline nlohmann::json parsed(const Reply &r) { return nlohmann::json::parse(r.body, nullptr, false); }

// An installation id the server issues to a game at the client address `from`; empty when refused.
inline std::string issuedInstallation(const ServerProcess &server, const std::string &from = "127.0.0.1") {
    const nlohmann::json reply = parsed(server.post("/api/installation", "", true, from));
    return reply.is_object() && reply.contains("installation") ? reply["installation"].get<std::string>() : "";
}

}  // namespace orbitune::web::testing
