#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    std::string encoded(sodium_base64_encoded_len(userColonPassword.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char *>(userColonPassword.data()),
                      userColonPassword.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.find('\0'));
    return "Basic " + encoded;
}

namespace {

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
        unsetenv("ORBITUNE_WEB_CREDENTIALS");
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char *> argv;
        std::string bin = ORBITUNE_WEB_BIN;
        argv.push_back(bin.data());
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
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

int waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace

RunResult runWeb(const std::vector<std::string> &args, const std::map<std::string, std::string> &env) {
    int outFd = -1, errFd = -1;
    const pid_t pid = spawn(args, env, outFd, errFd);
    RunResult r;
    std::thread errReader([&] { r.err = drain(errFd); });
    r.out = drain(outFd);
    errReader.join();
    r.exitCode = waitExit(pid, 30000);
    return r;
}

ServerProcess::ServerProcess(const std::vector<std::string> &extraArgs, const std::map<std::string, std::string> &env) {
    std::vector<std::string> args{"--listen", "127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int errFd = -1;
    pid_ = spawn(args, env, stdoutFd_, errFd);
    // stderr is not read by the tests; let it go.
    std::thread([errFd] { drain(errFd); }).detach();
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

Reply ServerProcess::post(const std::string &path, const std::string &body, bool withCredentials) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    httplib::Headers h;
    if (withCredentials) h.emplace("AUTHORIZATION", basicHeader(kCredentials));
    Reply r;
    if (auto res = cli.Post(path, h, body, "application/json")) r = {res->status, res->body, res->headers};
    return r;
}

}  // namespace orbitune::web::testing
