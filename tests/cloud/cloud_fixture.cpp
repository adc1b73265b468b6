#include "cloud_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace cloudtest {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "orbitune-cloud-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

CloudProcess::CloudProcess(std::string dataDir, std::vector<std::string> extraArgs, int port,
                           std::vector<std::string> env)
{
    m_stderr = dataDir + ".stderr";
    // A few event loops keep parallel test servers light.
    std::vector<std::string> args = {ORBITUNE_CLOUD_BIN, "--listen", "127.0.0.1:" + std::to_string(port),
                                     "--data", dataDir, "--threads", "4"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        int err = open(m_stderr.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(err, STDERR_FILENO);
        close(out[0]);
        // putenv keeps the pointer it is given, so the strings must live until execv. This runs in
        // the child, so the test process keeps its own environment.
        for (const auto& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and stdio
        // flushes copied from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early gives end of file,
    // and the loop below ends instead of waiting forever.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        // The destructor does not run for a constructor that throws, so the child has to be killed
        // and reaped here.
        kill9();
        throw std::runtime_error("orbitune-cloud did not start: '" + line + "'");
    }
    m_port = std::stoi(line.substr(prefix.size()));
}

CloudProcess::~CloudProcess()
{
    terminate();
    std::remove(m_stderr.c_str());
}

void CloudProcess::kill9()
{
    // After a stop m_pid is -1, and kill with -1 would signal every process the user may reach.
    // The guard also makes a second stop, or the destructor after one, do nothing.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void CloudProcess::terminate()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string runCommand(const std::vector<std::string>& args, int* exitCode)
{
    std::string cmd = std::string("'") + ORBITUNE_CLOUD_BIN + "'";
    for (const auto& a : args) {
        // Single quotes stop the shell from interpreting the argument. A quote inside closes the
        // string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
        std::string quoted = "'";
        for (char c : a)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " " + quoted + "'";
    }
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (exitCode)
        *exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

CloudClient::CloudClient(int port) : m_http("127.0.0.1", port)
{
    m_http.set_read_timeout(std::chrono::seconds(30));
}

Reply CloudClient::send(const std::string& method, const std::string& path, const std::string& token,
                        const std::string& query, const std::string& body)
{
    std::string target = path.rfind('/', 0) == 0 ? path : "/" + path + ".json";
    std::string q = query;
    if (!token.empty())
        q += (q.empty() ? "" : "&") + std::string("auth=") + httplib::detail::encode_query_param(token);
    if (!q.empty())
        target += "?" + q;
    return raw(method, target, body);
}

Reply CloudClient::raw(const std::string& method, const std::string& target, const std::string& body,
                       const std::string& contentType)
{
    auto r = method == "GET"     ? m_http.Get(target)
             : method == "PUT"   ? m_http.Put(target, body, contentType)
             : method == "PATCH" ? m_http.Patch(target, body, contentType)
             : method == "POST"  ? m_http.Post(target, body, contentType)
                                 : m_http.Delete(target);
    Reply reply;
    if (!r)
        return reply;
    reply.status = r->status;
    reply.raw = r->body;
    reply.body = Json::parse(r->body, nullptr, false);
    reply.location = r->get_header_value("Location");
    return reply;
}

Reply CloudClient::get(const std::string& path, const std::string& token, const std::string& query)
{
    return send("GET", path, token, query, {});
}
Reply CloudClient::put(const std::string& path, const Json& value, const std::string& token)
{
    return send("PUT", path, token, {}, value.dump());
}
Reply CloudClient::patch(const std::string& path, const Json& value, const std::string& token)
{
    return send("PATCH", path, token, {}, value.dump());
}
Reply CloudClient::post(const std::string& path, const Json& value, const std::string& token)
{
    return send("POST", path, token, {}, value.dump());
}
Reply CloudClient::del(const std::string& path, const std::string& token)
{
    return send("DELETE", path, token, {}, {});
}

Reply CloudClient::auth(const std::string& op, const Json& body)
{
    return raw("POST", "/v1/accounts:" + op + "?key=test-key", body.dump());
}

Session CloudClient::signUp(const std::string& email, const std::string& password)
{
    Reply r = auth("signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    if (r.status != 200)
        throw std::runtime_error("sign-up failed: " + r.raw);
    return {r.body["localId"], r.body["idToken"], r.body["refreshToken"], email};
}

std::string CloudClient::errorCode(const Reply& r)
{
    // Any other shape, such as an error given as plain text, yields an empty string, so a
    // comparison in a test fails instead of throwing.
    if (!r.body.is_object() || !r.body.contains("error") || !r.body["error"].is_object())
        return {};
    return r.body["error"].value("message", "");
}

EventStream::EventStream(int port, const std::string& path, const std::string& token, const std::string& query,
                         const httplib::Headers& headers)
    : m_http("127.0.0.1", port)
{
    m_http.set_read_timeout(std::chrono::seconds(120));
    std::string target = path.rfind('/', 0) == 0 ? path : "/" + path + ".json";
    std::string q = query;
    if (!token.empty())
        q += (q.empty() ? "" : "&") + std::string("auth=") + httplib::detail::encode_query_param(token);
    if (!q.empty())
        target += (target.find('?') == std::string::npos ? "?" : "&") + q;
    m_thread = std::thread([this, target, headers] {
        httplib::Headers sent = headers;
        sent.emplace("Accept", "text/event-stream");
        auto r = m_http.Get(
            target, sent,
            [this](const httplib::Response& res) {
                std::lock_guard lk(m_mutex);
                m_status = res.status;
                m_cv.notify_all();
                return true;
            },
            [this](const char* data, size_t len) {
                std::lock_guard lk(m_mutex);
                m_buffer.append(data, len);
                size_t end;
                while ((end = m_buffer.find("\n\n")) != std::string::npos) {
                    std::string block = m_buffer.substr(0, end);
                    m_buffer.erase(0, end + 2);
                    Event e;
                    size_t i = 0;
                    while (i < block.size()) {
                        size_t j = block.find('\n', i);
                        if (j == std::string::npos)
                            j = block.size();
                        std::string line = block.substr(i, j - i);
                        if (line.rfind("event: ", 0) == 0)
                            e.name = line.substr(7);
                        else if (line.rfind("data: ", 0) == 0)
                            e.data = Json::parse(line.substr(6), nullptr, false);
                        i = j + 1;
                    }
                    m_events.push_back(std::move(e));
                }
                m_cv.notify_all();
                return true;
            });
        std::lock_guard lk(m_mutex);
        if (r && m_status == 0)
            m_status = r->status;
        m_ended = true;
        m_cv.notify_all();
    });
}

EventStream::~EventStream()
{
    // stop ends the request that the thread is blocked in; joining first could wait until the
    // server closes the stream or the read times out.
    m_http.stop();
    m_thread.join();
}

// The match function runs with the mutex held, so it must not call ended or status on the same
// stream. Events it rejects are dropped, and a later call won't see them.
bool EventStream::waitFor(const std::function<bool(const Event&)>& match, std::chrono::milliseconds timeout,
                          Event* found)
{
    std::unique_lock lk(m_mutex);
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (!m_events.empty()) {
            Event e = std::move(m_events.front());
            m_events.pop_front();
            if (match(e)) {
                if (found)
                    *found = std::move(e);
                return true;
            }
        }
        // Even after the end or the timeout, events still queued are examined before the answer is
        // false.
        if (m_ended || m_cv.wait_until(lk, until) == std::cv_status::timeout) {
            if (m_events.empty())
                return false;
        }
    }
}

bool EventStream::ended()
{
    std::lock_guard lk(m_mutex);
    return m_ended;
}

int EventStream::status()
{
    std::lock_guard lk(m_mutex);
    return m_status;
}

} // namespace cloudtest
