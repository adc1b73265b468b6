#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_bank.h"

namespace orbitune::web::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orbitune-web-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string Reply::header(const std::string &name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string basicHeader(const std::string &userColonPassword) {
    // The length counts the closing NUL: "a:b" is three bytes, so four characters and the NUL make
    // five. The resize below cuts at that NUL, which would otherwise end up inside the header
    // value.
    std::string encoded(sodium_base64_encoded_len(userColonPassword.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char *>(userColonPassword.data()),
                      userColonPassword.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.find('\0'));
    return "Basic " + encoded;
}

namespace {

// Set (to a file holding the server's address) when the suite runs against PostgreSQL.
std::optional<std::string> postgresAddress() {
    const char *file = std::getenv("ORBITUNE_TEST_POSTGRES_FILE");
    // Unset and empty both select SQLite. Once a file is named, an unreadable or empty one throws,
    // so a broken PostgreSQL setup cannot pass as a SQLite run.
    if (!file || !*file) return std::nullopt;
    std::ifstream in(file);
    std::string address;
    if (!std::getline(in, address) || address.empty())
        throw std::runtime_error(std::string("no PostgreSQL address in ") + file);
    return address;
}

// One database per data folder, so that a sub-command and a server given the same folder share it
// just as they share its SQLite file.
std::string databaseFor(const fs::path &dataDir) {
    std::uint64_t h = 1469598103934665603ull;
    // Every call for a folder must give the same name, so the path is made absolute and normal
    // first: "x/../data" and "data" give one database. The multiplication wraps around, as
    // unsigned arithmetic allows.
    for (unsigned char c : fs::absolute(dataDir).lexically_normal().string()) h = (h ^ c) * 1099511628211ull;
    char name[32];
    // Lowercase hex matters: PostgreSQL folds an unquoted name in CREATE DATABASE to lowercase,
    // while the connection address keeps its case. Two characters, sixteen digits and the NUL take
    // 19 of the 32 bytes.
    std::snprintf(name, sizeof name, "t_%016llx", static_cast<unsigned long long>(h));
    return name;
}

std::string postgresStoreFor(const std::string &address, const fs::path &dataDir) {
    const std::string database = databaseFor(dataDir);
    PGconn *admin = PQconnectdb(("postgresql:///postgres?" + address).c_str());
    if (PQstatus(admin) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(admin);
        PQfinish(admin);
        throw std::runtime_error("cannot reach the test PostgreSQL server: " + message);
    }
    // The name is made here from hex digits, never from outside text.
    PGresult *r = PQexec(admin, ("CREATE DATABASE " + database).c_str());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // 42P04 means that the database already exists, the normal result when a server follows an
    // import on the same folder. The state has to be read before PQclear frees the result it
    // points into.
    const bool existed = state && std::string(state) == "42P04";
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(admin);
    if (!made && !existed) throw std::runtime_error("cannot make a test database: " + message);
    return "postgresql:///" + database + "?" + address;
}

// Adds --store to a command that names a data folder, when the suite runs against PostgreSQL.
std::vector<std::string> withTestStore(std::vector<std::string> args) {
    const auto address = postgresAddress();
    if (!address || std::find(args.begin(), args.end(), "--store") != args.end()) return args;
    auto data = std::find(args.begin(), args.end(), "--data");
    if (data == args.end() || data + 1 == args.end()) return args;
    const std::string store = postgresStoreFor(*address, *(data + 1));
    args.insert(args.end(), {"--store", store});
    return args;
}

// Forks orbitune-web with its stdout on a pipe and stderr on another; the environment is the
// test's own without ORBITUNE_WEB_CREDENTIALS, plus `env`.
pid_t spawn(const std::vector<std::string> &args, const std::map<std::string, std::string> &env, int &outFd,
            int &errFd) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        // Credentials in the tester's own shell must not reach the child, or a test of a refused
        // start would fail; the loop then lets `env` set them again on purpose.
        unsetenv("ORBITUNE_WEB_CREDENTIALS");
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char *> argv;
        std::string bin = ORBITUNE_WEB_BIN;
        argv.push_back(bin.data());
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output the
        // child inherited from the test program.
        _exit(127);
    }
    // The parent must give up its write ends, or drain would never see the end of the child's
    // output.
    close(out[1]);
    close(err[1]);
    outFd = out[0];
    errFd = err[0];
    return pid;
}

std::string drain(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Polls every 10 ms and reaps the child when it has ended. A normal exit gives its code, death by
// a signal gives 128 plus its number (SIGTERM is 15, so 143), and -1 means no result within the
// timeout.
int waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace

std::unique_ptr<Store> openTestStore(const fs::path &dataDir) {
    if (const auto address = postgresAddress()) return openPostgresStore(postgresStoreFor(*address, dataDir), 1);
    return openSqliteStore(dataDir / "orbitune-web.sqlite");
}

std::optional<Rows> storeQuery(const fs::path &dataDir, const std::string &sql) {
    Rows out;
    if (const auto address = postgresAddress()) {
        PGconn *c = PQconnectdb(postgresStoreFor(*address, dataDir).c_str());
        PGresult *r = PQexec(c, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        for (int i = 0; status == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int col = 0; col < PQnfields(r); ++col) row.push_back(PQgetvalue(r, i, col));
            out.push_back(row);
        }
        PQclear(r);
        PQfinish(c);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) return std::nullopt;
        return out;
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2((dataDir / "orbitune-web.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
            row.push_back(text ? text : "");
        }
        out.push_back(row);
    }
    // A step that fails after some rows leaves rc at an error code, and the rows read so far are
    // dropped.
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!ok) return std::nullopt;
    return out;
}

RunResult runWeb(const std::vector<std::string> &args, const std::map<std::string, std::string> &env) {
    int outFd = -1, errFd = -1;
    const pid_t pid = spawn(withTestStore(args), env, outFd, errFd);
    RunResult r;
    // Both pipes are read at the same time: a child that fills the stderr pipe would block and
    // never close stdout. The join makes r.err complete before r is returned.
    std::thread errReader([&] { r.err = drain(errFd); });
    r.out = drain(outFd);
    errReader.join();
    r.exitCode = waitExit(pid, 30000);
    return r;
}

ServerProcess::ServerProcess(const std::vector<std::string> &extraArgs, const std::map<std::string, std::string> &env) {
    std::vector<std::string> args{"--listen", "127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args = withTestStore(std::move(args));
    int errFd = -1;
    pid_ = spawn(args, env, stdoutFd_, errFd);
    // stderr is not read by the tests; let it go.
    std::thread([errFd] { drain(errFd); }).detach();
    // The 30 seconds apply to each byte, and single bytes are read so that nothing after the
    // newline is taken. A child that refuses to start closes the pipe, which ends the loop and
    // leaves port_ at 0.
    pollfd p{stdoutFd_, POLLIN, 0};
    std::string line;
    char c;
    while (poll(&p, 1, 30000) > 0 && read(stdoutFd_, &c, 1) == 1 && c != '\n') line += c;
    firstLine_ = line;
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.starts_with(prefix) && line.size() > prefix.size() &&
        line.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        port_ = std::stoi(line.substr(prefix.size()));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0 && stop(SIGTERM) < 0) {
        kill(pid_, SIGKILL);
        waitExit(pid_, 5000);
    }
    if (stdoutFd_ >= 0) close(stdoutFd_);
}

int ServerProcess::stop(int signal, int timeoutMs) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int code = waitExit(pid_, timeoutMs);
    // Once the child is reaped, its number may go to another process, so it is forgotten and the
    // destructor sends no signal. After a timeout it is kept, and the destructor tries again, with
    // SIGKILL as its last step.
    if (code >= 0) pid_ = -1;
    return code;
}

Reply ServerProcess::get(const std::string &path, bool withCredentials, const httplib::Headers &headers) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    httplib::Headers h = headers;
    if (withCredentials) h.emplace("AUTHORIZATION", basicHeader(kCredentials));
    Reply r;
    if (auto res = cli.Get(path, h)) r = {res->status, res->body, res->headers};
    return r;
}

void bindClientTo(httplib::Client &cli, const std::string &from) {
    // Any loopback address is this machine: binding to one makes the server see that client.
    cli.set_socket_options([from](int sock) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        ::bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local);
    });
}

Reply ServerProcess::post(const std::string &path, const std::string &body, bool withCredentials,
                          const std::string &from, const httplib::Headers &headers) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    bindClientTo(cli, from);
    httplib::Headers h = headers;
    if (withCredentials) h.emplace("AUTHORIZATION", basicHeader(kCredentials));
    Reply r;
    if (auto res = cli.Post(path, h, body, "application/json")) r = {res->status, res->body, res->headers};
    return r;
}

}  // namespace orbitune::web::testing
