#pragma once
// Runs the real orbitune-web binary on a free loopback port for a test, and talks HTTP to it.
#include <httplib.h>

#include <memory>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

namespace orbitune::web::testing {

// A fresh directory under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Reply {
    int status = 0;  // 0: no answer at all
    std::string body;
    httplib::Headers headers;
    std::string header(const std::string &name) const;
};

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// A client whose connections leave from the loopback address `from`, so the server sees that client.
void bindClientTo(httplib::Client &cli, const std::string &from);

// Runs orbitune-web with arguments to completion (sub-commands, refused starts).
RunResult runWeb(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {});

class ServerProcess {
public:
    // Starts orbitune-web --listen 127.0.0.1:0 with extraArgs and waits for its first line.
    explicit ServerProcess(const std::vector<std::string> &extraArgs,
                           const std::map<std::string, std::string> &env = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;

    bool started() const { return port_ > 0; }
    const std::string &firstLine() const { return firstLine_; }
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    Reply get(const std::string &path, bool withCredentials = true, const httplib::Headers &headers = {}) const;
    // A POST from the client address `from` (any 127.x.y.z).
    Reply post(const std::string &path, const std::string &body, bool withCredentials = true,
               const std::string &from = "127.0.0.1", const httplib::Headers &headers = {}) const;

    // Sends the signal and returns the exit code (-1 when it did not end within the timeout).
    int stop(int signal, int timeoutMs = 5000);

private:
    int pid_ = -1;
    int stdoutFd_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

std::string basicHeader(const std::string &userColonPassword);

// The store a data folder's server uses: its SQLite file, or, when the suite runs against
// PostgreSQL, the database the harness made for that folder.
std::unique_ptr<Store> openTestStore(const std::filesystem::path &dataDir);
// Runs one statement on that store: its rows, every value as text, or nothing when it failed.
using Rows = std::vector<std::vector<std::string>>;
std::optional<Rows> storeQuery(const std::filesystem::path &dataDir, const std::string &sql);

}  // namespace orbitune::web::testing
