#pragma once
// Test harness for orbitune-cloud: a server process on a free loopback port with its own data folder, a
// small HTTP client for the database and identity endpoints, and an event-stream reader.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cloudtest {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A temporary folder removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The orbitune-cloud binary running as a child process.
class CloudProcess {
public:
    CloudProcess(std::string dataDir, std::vector<std::string> extraArgs = {}, int port = 0,
                 std::vector<std::string> env = {});
    ~CloudProcess();
    int port() const { return m_port; }
    void kill9();
    void terminate();   // SIGTERM and wait
    const std::string& stderrFile() const { return m_stderr; }

private:
    int m_pid = -1;
    int m_port = 0;
    std::string m_stderr;
};

// Runs an operator sub-command; returns its standard output.
std::string runCommand(const std::vector<std::string>& args, int* exitCode = nullptr);

struct Reply {
    int status = 0;
    Json body;
    std::string raw;
    std::string location;   // a redirect's target
};

struct Session {
    std::string uid, idToken, refreshToken, email;
};

class CloudClient {
public:
    explicit CloudClient(int port);
    Reply get(const std::string& path, const std::string& token = {}, const std::string& query = {});
    Reply put(const std::string& path, const Json& value, const std::string& token = {});
    Reply patch(const std::string& path, const Json& value, const std::string& token = {});
    Reply post(const std::string& path, const Json& value, const std::string& token = {});
    Reply del(const std::string& path, const std::string& token = {});
    Reply auth(const std::string& op, const Json& body);   // POST /v1/accounts:<op>
    Reply raw(const std::string& method, const std::string& target, const std::string& body,
              const std::string& contentType = "application/json");
    Session signUp(const std::string& email, const std::string& password = "correct horse 1");
    static std::string errorCode(const Reply& r);   // the identity endpoints' error message

private:
    Reply send(const std::string& method, const std::string& path, const std::string& token,
               const std::string& query, const std::string& body);
    httplib::Client m_http;
};

// One event-stream listener on its own thread: a database path ("users/x"), or an endpoint when the path
// starts with "/".
class EventStream {
public:
    struct Event {
        std::string name;
        Json data;
    };
    EventStream(int port, const std::string& path, const std::string& token = {}, const std::string& query = {},
                const httplib::Headers& headers = {});
    ~EventStream();
    // Waits until an event satisfying `match` has arrived (consuming events up to it).
    bool waitFor(const std::function<bool(const Event&)>& match, std::chrono::milliseconds timeout,
                 Event* found = nullptr);
    bool ended();   // the server closed the stream
    int status();   // the HTTP status once known, else 0

private:
    httplib::Client m_http;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Event> m_events;
    std::string m_buffer;
    bool m_ended = false;
    int m_status = 0;
    std::thread m_thread;
};

} // namespace cloudtest
