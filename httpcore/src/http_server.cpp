// The event loops, the accept loop and one coroutine per connection.
#include "httpcore/http_server.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <iostream>
#include <strings.h>
#include <mutex>
#include <regex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "internal.h"

namespace httpcore {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// The first read of a request: most heads fit, and an idle connection holds no more than this.
constexpr std::size_t kReadChunk = 1024;
// The unit in which writeFile() reads and sends a file: a file of 100000 bytes goes out as 65536
// and then 34464, so the memory held for an answer does not grow with the file.
constexpr std::size_t kFileChunk = 64 * 1024;
// What is read and dropped from a client whose request body was refused, so that the answer
// reaches it before the connection is reset.
constexpr std::size_t kDrainBytes = 4 * 1024 * 1024;
// Set once before drain() starts its loop, so it bounds the whole drain and not a single read.
constexpr std::chrono::seconds kDrainTime{2};

std::string jsonEscape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char *hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Where the request head in the buffer ends (just past its empty line), or 0 while it is incomplete.
std::size_t findHeadEnd(const beast::flat_buffer &buffer) {
    const std::string_view data(static_cast<const char *>(buffer.data().data()), buffer.size());
    for (std::size_t at = data.find('\n'); at != std::string_view::npos; at = data.find('\n', at + 1)) {
        if (at + 1 < data.size() && data[at + 1] == '\n') return at + 2;
        if (at + 2 < data.size() && data[at + 1] == '\r' && data[at + 2] == '\n') return at + 3;
    }
    return 0;
}

// An obsolete line folding: a head line that starts with a space or a tab.
bool hasFoldedLine(const beast::flat_buffer &buffer, std::size_t headEnd) {
    const std::string_view head(static_cast<const char *>(buffer.data().data()), headEnd);
    for (std::size_t at = head.find('\n'); at != std::string_view::npos && at + 1 < head.size();
         at = head.find('\n', at + 1))
        if (head[at + 1] == ' ' || head[at + 1] == '\t') return true;
    return false;
}

// A body is framed by exactly one Content-Length or by one Transfer-Encoding that is "chunked".
template <class Head>
bool plainFraming(const Head &head) {
    const std::size_t codings = head.count(http::field::transfer_encoding);
    if (codings == 0) return true;
    if (codings > 1 || head.count(http::field::content_length) > 0) return false;
    const auto value = head[http::field::transfer_encoding];
    std::string_view coding(value.data(), value.size());
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
    return coding.size() == 7 && strncasecmp(coding.data(), "chunked", 7) == 0;
}

// Uses the largest unit that divides the size exactly, so the text never rounds a limit: 2097152
// gives "2 MiB", 1536 gives "1536 bytes", and 0 gives "0 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The literal start of a pattern, so that most routes are passed over without running the regex.
std::string literalPrefix(const std::string &pattern) {
    // Copies characters up to the first one with a meaning in a regex: "/users/([0-9]+)" gives
    // "/users/". In "/ab?" the b may be absent, so the prefix shrinks to "/a"; a "+" needs no such
    // step, because its character must occur at least once.
    std::string prefix;
    for (char c : pattern) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) break;
        prefix += c;
    }
    // A quantifier applies to the character before it, which is then not certain.
    if (!prefix.empty() && prefix.size() < pattern.size() && std::string_view("?*{").find(pattern[prefix.size()]) !=
                                                                  std::string_view::npos)
        prefix.pop_back();
    return prefix;
}

// A route with the work done once at registration. find() tests the prefix first and runs the
// regex only on paths that begin with it.
struct CompiledRoute {
    Route route;
    std::regex regex;
    std::string prefix;
};

// Errors after which no answer is worth sending: the deadline passed, the peer closed or reset, or
// the socket was closed on this side, as Connection::stop() does. serve() ends the connection
// quietly on these and answers other parse errors with a 4xx.
bool isTimeoutOrGone(const error_code &ec) {
    return ec == beast::error::timeout || ec == asio::error::operation_aborted || ec == http::error::end_of_stream ||
           ec == asio::error::eof || ec == asio::error::connection_reset || ec == http::error::partial_message ||
           ec == asio::error::bad_descriptor || ec == asio::error::broken_pipe;
}

// Lifts the soft limit on open descriptors to the hard one, which an unprivileged process may do.
// Failure is ignored and leaves the old limit in force.
void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

// Declared ahead because Loop keeps pointers to connections, while Connection in turn needs the
// full Loop and Core.
class Connection;

// One event loop and the connections it serves; `connections` is touched only on its thread.
// The context is declared after what its pending coroutines touch, so that it goes first.
struct Loop {
    // Plain pointers that own nothing: a Connection enters in its constructor and leaves in its
    // destructor, so an entry is never stale as long as both run on this loop's thread.
    std::unordered_set<Connection *> connections;
    // This loop's own flag, set by the task that Server::stop() posts. It catches a socket that
    // was accepted earlier but whose startConnection() runs after that task has already walked the
    // set.
    bool stopping = false;
    // One array can serve every connection of the loop, even with several reads pending at once,
    // because its contents are never looked at.
    std::array<char, 16 * 1024> scratch{};  // bytes read only to be dropped
    asio::io_context context{1};
    // Keeps context.run() from returning while the loop has no connections. Server::stop() resets
    // it, after which run() returns once the remaining work is done.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
};

// Everything the server shares with its connections.
struct Core {
    // The order of the steps matters: the defaults must be in place before error() is called
    // below, and there must be at least one loop for the acceptor to attach to. Both callbacks in
    // the options are called from the loop threads, possibly at the same time, so a replacement
    // must tolerate concurrent calls.
    explicit Core(ServerOptions o) : options(std::move(o)) {
        if (options.threads == 0) options.threads = 1;
        if (!options.errorResponse)
            options.errorResponse = [](int status, std::string_view message) {
                return Response::json(status, "{\"error\": \"" + jsonEscape(message) + "\"}");
            };
        if (!options.log) options.log = [](std::string_view line) { std::cerr << line << std::endl; };
        for (unsigned i = 0; i < options.threads; ++i) loops.push_back(std::make_unique<Loop>());
        acceptor.emplace(loops[0]->context);
        // Built once, here, so that turning a client away costs no application call. A custom
        // errorResponse is therefore asked for its 503 during construction, and that text stays
        // the same for the life of the server.
        const Response r = error(503, "too many connections");
        busyAnswer = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n";
        for (const auto &[k, v] : r.headers()) busyAnswer += k + ": " + v + "\r\n";
        busyAnswer += "Content-Length: " + std::to_string(r.body().size()) + "\r\n\r\n" + r.body();
    }

    ServerOptions options;
    // Filled by Server::route() and read by the loop threads without a lock, so it must not change
    // once run() has started. find() also hands out pointers into it, which a growing vector would
    // invalidate.
    std::vector<CompiledRoute> routes;
    std::vector<std::unique_ptr<Loop>> loops;
    std::optional<tcp::acceptor> acceptor;
    // Empty until bind() succeeds.
    std::string authority;
    std::atomic<bool> stopping{false};
    // Changed only while addressMutex is held, so that it agrees with perAddress; atomic so that
    // connectionCount() can read it without the lock.
    std::atomic<std::size_t> total{0};
    std::mutex addressMutex;
    // Holds only keys with at least one open connection, since an entry is erased when its count
    // falls to zero. Without that the map would grow with every address ever seen.
    std::unordered_map<std::string, std::size_t> perAddress;
    std::size_t nextLoop = 0;
    bool acceptTrouble = false;  // accepting failed lately (logged once)
    std::string busyAnswer;  // the whole 503 for a connection over a cap

    Response error(int status, std::string_view message) const { return options.errorResponse(status, message); }

    // Counts a new connection in; false when the address or the server is at its cap.
    bool admitConnection(const std::string &address) {
        std::lock_guard lock(addressMutex);
        // Tested before the map is touched, so a full server adds no entry for the newcomer.
        if (total.load() >= options.maxConnections) return false;
        std::size_t &n = perAddress[address];
        if (n >= options.maxConnectionsPerAddress) {
            // The lookup above creates a missing entry with a count of 0. With a cap of 0 the
            // refusal would leave that entry behind, so it is removed again.
            if (n == 0) perAddress.erase(address);
            return false;
        }
        ++n;
        ++total;
        return true;
    }
    // The counterpart of a successful admitConnection(), due exactly once for each: from the
    // Connection destructor, or from startConnection() when no Connection is made. It must get the
    // same key, or the count would stay with the wrong client.
    void releaseConnection(const std::string &address) {
        std::lock_guard lock(addressMutex);
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        --total;
    }

    // The route for a request; nullptr with the refusal in `refusal` when none takes it.
    const CompiledRoute *find(Request &request, std::optional<Response> &refusal) const {
        const std::string &method = request.method();
        const std::string &path = request.path();
        std::string allowed;
        std::smatch m;
        // Routes are tried in the order they were registered, and the first that fits both method
        // and path wins. Routes whose path fits but whose method does not are collected on the
        // way: a DELETE on a path that has GET and POST routes ends as a 405 with "Allow: GET,
        // POST", while a path that fits no route ends as a 404.
        for (const CompiledRoute &r : routes) {
            if (!path.starts_with(r.prefix)) continue;
            // A GET route also takes HEAD requests; answer() then leaves out the body but still
            // sends the headers.
            const bool methodFits = r.route.method == method || (method == "HEAD" && r.route.method == "GET");
            // A method already listed in the Allow value would add nothing, so the regex is not
            // run for it.
            if (!methodFits && allowed.find(r.route.method) != std::string::npos) continue;
            if (!std::regex_match(path, m, r.regex)) continue;
            if (!methodFits) {
                allowed += (allowed.empty() ? "" : ", ") + r.route.method;
                continue;
            }
            auto &matches = RequestAccess::matches(request);
            matches.clear();
            // Entry 0 is the whole path and the groups follow from 1; a group that took no part
            // becomes an empty string. The text is copied, because the match results only point
            // into the path.
            for (const auto &sub : m) matches.push_back(sub.str());
            return &r;
        }
        if (allowed.empty()) {
            refusal = error(404, "not found");
        } else {
            refusal = error(405, "method not allowed");
            refusal->header("Allow", allowed);
        }
        return nullptr;
    }

    asio::awaitable<void> acceptLoop();
    void startConnection(Loop &loop, tcp::socket socket, std::string capKey, std::string address);

    // What the per-address cap counts: the address, or for IPv6 its /64 network, which one
    // client usually holds whole.
    static std::string capKey(const asio::ip::address &address) {
        // An IPv4 client seen through an IPv6 socket arrives as a mapped address. Cutting that to
        // its first 8 bytes would put all IPv4 clients under one key, so it is counted by its full
        // address instead.
        if (!address.is_v6() || address.to_v6().is_v4_mapped()) return address.to_string();
        auto bytes = address.to_v6().to_bytes();
        // Clears the lower 64 of the 128 bits, so that addresses differing only in their last 8
        // bytes share one key.
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Core &server, Loop &loop, tcp::socket socket, std::string capKey, std::string address)
        : server_(server), loop_(loop), stream_(std::move(socket)), capKey_(std::move(capKey)),
          address_(std::move(address)), wake_(loop.context.get_executor()) {
        // Makes the connection reachable for Server::stop(). The constructor must therefore run on
        // the loop's own thread, which acceptLoop() arranges by posting.
        loop_.connections.insert(this);
    }
    ~Connection() {
        loop_.connections.erase(this);
        server_.releaseConnection(capKey_);
    }

    // On the loop's thread: ends the connection unless an answer is being written.
    void stop() {
        // Remembered in every phase. While an answer is being written the socket is left alone,
        // and the flag is read when that answer is done; in the Reading phase closing the socket
        // makes the pending read fail, which ends serve().
        stopRequested_ = true;
        if (phase_ == Phase::Reading) {
            error_code ec;
            stream_.socket().close(ec);
        }
        // Wakes a writeStream() that waits for pieces, so that it sees the stop request. In the
        // other phases nothing waits on the timer.
        signal();
    }

    // The body of the connection's coroutine. Whichever way serve() ends, the socket is closed
    // here. That close also fails the read pending in watchClient(), which holds a reference to
    // the connection; without it the object, and its slot in the caps, could outlive the
    // conversation.
    asio::awaitable<void> run() {
        try {
            co_await serve();
        } catch (const std::exception &e) {
            server_.options.log(std::string("connection failed: ") + e.what());
        }
        error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

private:
    enum class Phase { Reading, Writing, Streaming };

    const ServerOptions &options() const { return server_.options; }

    // Sets the flag before cancelling the timer. A signal that arrives while writeStream() is busy
    // with a write finds no wait to cancel, and the flag then makes the next wait return at once.
    void signal() {
        signalled_ = true;
        wake_.cancel();
    }

    asio::awaitable<void> serve() {
        bool first = true;
        beast::flat_buffer buffer;
        for (;;) {
            phase_ = Phase::Reading;
            if (stopRequested_) co_return;
            error_code ec;
            if (buffer.size() == 0) {
                // A connection that went quiet keeps only a small buffer while it waits.
                if (buffer.capacity() > kReadChunk) buffer.shrink_to_fit();
                stream_.expires_after(first ? options().headTimeout : options().idleTimeout);
                const std::size_t n = co_await stream_.async_read_some(
                    buffer.prepare(kReadChunk), asio::redirect_error(asio::use_awaitable, ec));
                if (ec) co_return;
                buffer.commit(n);
            }
            first = false;

            // The raw head is looked at before it is parsed: a folded line cannot be told apart
            // from its unfolded value afterwards.
            stream_.expires_after(options().headTimeout);
            std::size_t headEnd = findHeadEnd(buffer);
            while (headEnd == 0 && buffer.size() <= options().maxHeaderBytes) {
                const std::size_t n = co_await stream_.async_read_some(
                    buffer.prepare(kReadChunk), asio::redirect_error(asio::use_awaitable, ec));
                if (ec) co_return;
                buffer.commit(n);
                headEnd = findHeadEnd(buffer);
            }
            if (headEnd && hasFoldedLine(buffer, headEnd)) {
                if (co_await answer(server_.error(400, "folded header lines are not accepted"), false, 11, false))
                    co_await drain();
                co_return;
            }

            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(
                std::min<std::size_t>(options().maxHeaderBytes, std::numeric_limits<std::uint32_t>::max())));
            // The route's limit is set once the head is known; the default would refuse a large
            // Content-Length before the route could.
            parser.body_limit(std::numeric_limits<std::uint64_t>::max());
            co_await http::async_read_header(stream_, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                if (isTimeoutOrGone(ec) || stopRequested_) co_return;
                const bool tooLarge = ec == http::error::header_limit;
                if (co_await answer(server_.error(tooLarge ? 431 : 400, tooLarge ? "request head too large"
                                                                                  : "malformed request"),
                                    false, 11, false))
                    co_await drain();
                co_return;
            }

            Request request;
            const auto &head = parser.get();
            // A body framed two ways, or by a coding we do not speak, could be read differently by
            // a proxy in front: refuse rather than guess.
            if (!plainFraming(head)) {
                if (co_await answer(server_.error(400, "ambiguous or unsupported message framing"), false,
                                    head.version() == 10 ? 10 : 11, false))
                    co_await drain();
                co_return;
            }
            RequestAccess::method(request) = std::string(head.method_string());
            RequestAccess::version(request) = head.version() == 10 ? 10 : 11;
            RequestAccess::setTarget(request, std::string(head.target()));
            RequestAccess::remoteAddress(request) = address_;
            auto &headers = RequestAccess::headers(request);
            for (const auto &field : head) headers.emplace_back(std::string(field.name_string()), std::string(field.value()));

            const bool bodyAnnounced = parser.chunked() || (parser.content_length() && *parser.content_length() > 0);
            bool bodyRead = !bodyAnnounced;
            std::optional<Response> response;
            const CompiledRoute *route = server_.find(request, response);
            if (route && route->route.admit) response = guarded([&] { return route->route.admit(request); });

            if (!response && bodyAnnounced) {
                const std::size_t limit = route->route.bodyLimit;
                const std::string tooLarge = "request body larger than " + sizeText(limit);
                if (parser.content_length() && *parser.content_length() > limit) {
                    response = server_.error(413, tooLarge);
                } else {
                    parser.body_limit(limit);
                    const std::string_view expect = request.header("Expect");
                    if (request.version() == 11 && expect.size() == 12 &&
                        strncasecmp(expect.data(), "100-continue", 12) == 0) {
                        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                        stream_.expires_after(options().writeTimeout);
                        co_await asio::async_write(stream_, asio::buffer(kContinue),
                                                   asio::redirect_error(asio::use_awaitable, ec));
                        if (ec) co_return;
                    }
                    stream_.expires_after(options().bodyTimeout);
                    co_await http::async_read(stream_, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
                    if (ec == http::error::body_limit) {
                        response = server_.error(413, tooLarge);
                    } else if (ec) {
                        if (isTimeoutOrGone(ec) || stopRequested_) co_return;
                        response = server_.error(400, "malformed request body");
                    } else {
                        bodyRead = true;
                        RequestAccess::body(request) = std::move(parser.get().body());
                    }
                }
            }
            if (!response) response = guarded([&] { return std::optional<Response>(route->route.handle(request)); });

            const bool keepAlive =
                parser.keep_alive() && bodyRead && !response->closesConnection() && !stopRequested_ &&
                !server_.stopping && !ResponseAccess::stream(*response);
            const bool ok = co_await answer(std::move(*response), keepAlive, request.version(),
                                            request.method() == "HEAD");
            if (!ok || !keepAlive) {
                if (ok && !bodyRead) co_await drain();
                co_return;
            }
        }
    }

    // Runs application code; an exception becomes a 500 and a log line.
    template <typename F>
    std::optional<Response> guarded(F &&f) {
        try {
            return f();
        } catch (const std::exception &e) {
            server_.options.log(std::string("request handler failed: ") + e.what());
        } catch (...) {
            server_.options.log("request handler failed");
        }
        return server_.error(500, "internal error");
    }

    // Writes one answer; false when the client is gone.
    asio::awaitable<bool> answer(Response response, bool keepAlive, int version, bool headOnly) {
        // From here on stop() no longer closes the socket, so an answer that has been started can
        // be finished.
        phase_ = Phase::Writing;
        const auto &stream = ResponseAccess::stream(response);
        const bool hasFile = ResponseAccess::hasFile(response);
        const int status = response.status();
        // These answers end with the head. If they carried body bytes, a client that keeps the
        // connection would read them as the start of the next answer.
        const bool noBody = headOnly || status == 204 || status == 304 || (status >= 100 && status < 200);
        const std::uint64_t length = hasFile ? ResponseAccess::fileLength(response) : response.body().size();
        const bool chunked = stream && version == 11;

        std::string head = version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
        head += std::to_string(status);
        head += ' ';
        head += std::string(http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status))));
        head += "\r\n";
        for (const auto &[name, value] : response.headers()) {
            head += name;
            head += ": ";
            head += value;
            head += "\r\n";
        }
        // A stream has no known length. For HTTP/1.1 it is framed in chunks, while for HTTP/1.0,
        // which has none, the close marks the end. Other answers state their length, and a HEAD
        // answer states the length the body would have had.
        if (chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!stream && status != 204 && status != 304) {
            head += "Content-Length: ";
            head += std::to_string(length);
            head += "\r\n";
        }
        // Reuse is the default in HTTP/1.1 and closing is the default in 1.0, so the header
        // appears for 1.1 when closing and also for 1.0 when staying open.
        if (!keepAlive) head += "Connection: close\r\n";
        else if (version == 10) head += "Connection: keep-alive\r\n";
        head += "\r\n";

        error_code ec;
        stream_.expires_after(options().writeTimeout);
        if (noBody || (!hasFile && !stream)) {
            // Head and body go out in one gathered write, without first being copied together. The
            // buffers only point at `head` and `response`, which stay alive in this coroutine's
            // frame until the write is done.
            const std::array<asio::const_buffer, 2> pieces{asio::buffer(head),
                                                          noBody ? asio::const_buffer() : asio::buffer(response.body())};
            co_await asio::async_write(stream_, pieces, asio::redirect_error(asio::use_awaitable, ec));
            // A stream that gets no body, as for HEAD, is still finished here, because
            // writeStream() will not run for it.
            if (stream) StreamAccess::finish(*stream);
            co_return !ec;
        }
        co_await asio::async_write(stream_, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (stream) StreamAccess::finish(*stream);
            co_return false;
        }
        if (hasFile) co_return co_await writeFile(response);
        co_return co_await writeStream(stream, chunked);
    }

    asio::awaitable<bool> writeFile(const Response &response) {
        const int fd = ::open(ResponseAccess::file(response).c_str(), O_RDONLY | O_CLOEXEC);
        // The head with its Content-Length is already sent, so no error status can follow; false
        // makes the caller close the connection.
        if (fd < 0) co_return false;
        std::unique_ptr<char[]> chunk(new char[kFileChunk]);
        std::uint64_t offset = ResponseAccess::fileOffset(response), left = ResponseAccess::fileLength(response);
        bool ok = true;
        while (left > 0 && ok) {
            // Reads at an explicit offset, so a partial range needs no seek. A read may return
            // less than was asked; offset and left move by what really came.
            const ssize_t n = ::pread(fd, chunk.get(), std::min<std::uint64_t>(left, kFileChunk), static_cast<off_t>(offset));
            if (n <= 0) {
                ok = false;  // the file shrank under us: the client sees a short answer and the close
                break;
            }
            error_code ec;
            // The deadline is renewed for every chunk, so a large file may take longer than the
            // write timeout in total as long as each chunk gets through.
            stream_.expires_after(options().writeTimeout);
            co_await asio::async_write(stream_, asio::buffer(chunk.get(), static_cast<std::size_t>(n)),
                                       asio::redirect_error(asio::use_awaitable, ec));
            ok = !ec;
            offset += static_cast<std::uint64_t>(n);
            left -= static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        co_return ok;
    }

    asio::awaitable<bool> writeStream(std::shared_ptr<ResponseStream> stream, bool chunked) {
        // `stream` is a shared pointer taken by value, so the queue stays valid here even if the
        // application drops its own reference.
        phase_ = Phase::Streaming;
        auto self = shared_from_this();
        std::weak_ptr<Connection> weak = self;
        auto executor = loop_.context.get_executor();
        // The callback may run on any thread, so it touches no state itself and posts to the loop
        // instead. It holds the connection weakly: a stream that the application keeps for long
        // would otherwise keep the connection, and its slot in the caps, alive as well.
        StreamAccess::attach(*stream, [weak, executor] {
            asio::post(executor, [weak] {
                if (auto c = weak.lock()) c->signal();
            });
        });
        // The client sends nothing on a stream; a read that ends tells that it went away.
        asio::co_spawn(executor, watchClient(self), asio::detached);

        bool ok = true;
        std::deque<std::string> pieces;
        for (;;) {
            const bool ended = StreamAccess::take(*stream, pieces);
            if (!pieces.empty()) {
                std::string out;
                // The pieces taken in one pass are joined into a single write, each framed as its
                // own chunk: its size in hex, CRLF, the bytes, CRLF. A piece of 26 bytes starts
                // with "1a". A piece must not be empty here, because a chunk of size 0 ends the
                // body.
                for (const std::string &p : pieces) {
                    if (chunked) {
                        char size[20];
                        const int n = std::snprintf(size, sizeof size, "%zx\r\n", p.size());
                        out.append(size, static_cast<std::size_t>(n));
                    }
                    out += p;
                    if (chunked) out += "\r\n";
                }
                pieces.clear();
                error_code ec;
                stream_.expires_after(options().writeTimeout);
                co_await asio::async_write(stream_, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
                if (ec) {
                    ok = false;
                    break;
                }
                // Asks the queue again before looking at `ended`, so pieces that arrived during
                // the write, or together with the end, go out before the stream is closed.
                continue;
            }
            if (ended || clientGone_ || stopRequested_) break;
            // The timer is set never to expire and serves only as something signal() can cancel.
            // Flag and timer are used on one thread, so no signal can slip in between the test and
            // the wait. The flag is cleared before the queue is read again; cleared after it, a
            // piece queued in between could be missed.
            while (!signalled_) {
                error_code ec;
                wake_.expires_at(asio::steady_timer::time_point::max());
                co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            }
            signalled_ = false;
        }
        // The empty last chunk tells the client that the body is complete. It is left out after a
        // failed write or once the client is gone.
        if (ok && chunked && !clientGone_) {
            static const std::string kLast = "0\r\n\r\n";
            error_code ec;
            stream_.expires_after(options().writeTimeout);
            co_await asio::async_write(stream_, asio::buffer(kLast), asio::redirect_error(asio::use_awaitable, ec));
        }
        // Reached from every way out of the loop above, so the stream is finished whether it
        // ended, the write failed, the client left or the server stopped.
        StreamAccess::finish(*stream);
        co_return false;  // a stream always ends its connection
    }

    static asio::awaitable<void> watchClient(std::shared_ptr<Connection> self) {
        for (;;) {
            error_code ec;
            // Reads from the socket itself and not through stream_, so the write deadlines set on
            // stream_ do not apply to this read, which may stay pending for as long as the stream
            // lives.
            co_await self->stream_.socket().async_read_some(asio::buffer(self->loop_.scratch),
                                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
        }
        self->clientGone_ = true;
        self->signal();
    }

    // After refusing a body: stop sending, read and drop a bounded amount, then close.
    asio::awaitable<void> drain() {
        error_code ec;
        // Closes only the sending side: the client sees the end of the answer while its remaining
        // upload can still be read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.expires_after(kDrainTime);
        std::size_t dropped = 0;
        while (dropped < kDrainBytes && !stopRequested_) {
            // Back to Reading, so that stop() can close the socket and end the drain early.
            phase_ = Phase::Reading;
            const std::size_t n = co_await stream_.async_read_some(asio::buffer(loop_.scratch),
                                                                   asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            dropped += n;
        }
    }

    Core &server_;
    Loop &loop_;
    beast::tcp_stream stream_;
    std::string capKey_;   // what the per-address cap counted this connection under
    std::string address_;
    // Never used to measure time; writeStream() waits on it until signal() cancels it.
    asio::steady_timer wake_;
    bool signalled_ = false;
    bool stopRequested_ = false;
    bool clientGone_ = false;
    Phase phase_ = Phase::Reading;
};

void Core::startConnection(Loop &loop, tcp::socket socket, std::string capKey, std::string address) {
    if (loop.stopping) {
        // The slot was taken in acceptLoop(). No Connection will exist to give it back in its
        // destructor, so it is returned here.
        releaseConnection(capKey);
        return;
    }
    auto connection =
        std::make_shared<Connection>(*this, loop, std::move(socket), std::move(capKey), std::move(address));
    // The spawned coroutine keeps the lambda, and with it the shared pointer, until run() has
    // finished. That reference is what keeps the connection alive between its reads and writes.
    asio::co_spawn(loop.context, [connection]() { return connection->run(); }, asio::detached);
}

// Runs on loop 0 and deals the sockets out to the loops in turn: with three loops, attempts go to
// 0, 1, 2, 0 and so on. The socket is created on the context of its target loop, because a socket
// stays with the context it was made for.
asio::awaitable<void> Core::acceptLoop() {
    asio::steady_timer pause(loops[0]->context);
    for (;;) {
        Loop &target = *loops[nextLoop++ % loops.size()];
        error_code ec;
        tcp::socket socket = co_await acceptor->async_accept(target.context, asio::redirect_error(asio::use_awaitable, ec));
        // Server::stop() closes the acceptor, which aborts a pending accept and ends this
        // coroutine.
        if (stopping || ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of descriptors or memory: let connections end before taking more (told once a spell).
            if (!acceptTrouble) options.log("cannot accept connections: " + ec.message());
            acceptTrouble = true;
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        const auto remote = socket.remote_endpoint(ec);
        // The client can be gone before its address is asked for. It has not been counted yet, so
        // there is nothing to release, and the socket closes as it goes out of scope.
        if (ec) continue;
        acceptTrouble = false;
        // From here on `address` is the key for the cap, which for IPv6 is a network; the client's
        // real address travels separately as `shown`.
        std::string address = capKey(remote.address());
        if (!admitConnection(address)) {
            // Told in one write, without waiting for a client that may not read.
            socket.non_blocking(true, ec);
            // Errors and a partial write are ignored, because the accept loop must not be held up
            // by a client that is being turned away.
            socket.write_some(asio::buffer(busyAnswer), ec);
            socket.shutdown(tcp::socket::shutdown_both, ec);
            socket.close(ec);
            continue;
        }
        // Small writes, such as the pieces of a stream, go out at once and do not wait for earlier
        // data to be acknowledged.
        socket.set_option(tcp::no_delay(true), ec);
        // Construction is handed to the target loop, since the Connection constructor changes that
        // loop's set of connections.
        asio::post(target.context, [this, &target, s = std::make_shared<tcp::socket>(std::move(socket)),
                                    a = std::move(address), shown = remote.address().to_string()]() mutable {
            startConnection(target, std::move(*s), std::move(a), std::move(shown));
        });
    }
}

struct Server::Impl : Core {
    using Core::Core;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// run() must have returned before this, because the contexts its threads execute are destroyed
// here. The acceptor goes before the loops, as it refers to the context of loop 0, and the Core
// members that the Connection destructors use are still alive while the loops are cleared.
Server::~Server() {
    stop();
    // Connections still registered belong to loops that never ran; their frames go with the contexts.
    impl_->acceptor.reset();
    impl_->loops.clear();
}

// Call this before run(). Since find() takes the first fit, a specific pattern has to be
// registered ahead of a general one that also matches its paths. A pattern that is not a valid
// regex throws std::regex_error, and no route is added.
void Server::route(Route route) {
    CompiledRoute compiled{route, std::regex(route.pattern, std::regex::ECMAScript | std::regex::optimize),
                           literalPrefix(route.pattern)};
    impl_->routes.push_back(std::move(compiled));
}

// Each step runs only if the one before it succeeded, so `ec` still holds the first failure when
// it is reported. Returns the port really bound, which differs from the argument when that is 0
// and the system picks one.
int Server::bind(const std::string &host, int port) {
    raiseFileLimit();
    error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto &acceptor = *impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    const int bound = acceptor.local_endpoint().port();
    // The unspecified address means all interfaces and is no address to connect to, so loopback is
    // shown in its place. IPv6 gets brackets to keep its colons apart from the port: port 8080 on
    // "::" gives "[::1]:8080".
    std::string shown = address.is_unspecified() ? (address.is_v6() ? "::1" : "127.0.0.1") : address.to_string();
    impl_->authority = (address.is_v6() ? "[" + shown + "]" : shown) + ":" + std::to_string(bound);
    return bound;
}

std::string Server::boundAuthority() const { return impl_->authority; }

std::size_t Server::connectionCount() const { return impl_->total.load(); }

// Blocks until stop() has been called and the loops have run out of work. The calling thread
// serves loop 0, so with four threads configured three more are started.
void Server::run() {
    Impl &impl = *impl_;
    if (impl.acceptor->is_open() && !impl.stopping)
        asio::co_spawn(impl.loops[0]->context, impl.acceptLoop(), asio::detached);
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl.loops.size(); ++i)
        threads.emplace_back([loop = impl.loops[i].get()] { loop->context.run(); });
    impl.loops[0]->context.run();
    for (std::thread &t : threads) t.join();
}

void Server::stop() {
    Impl &impl = *impl_;
    // Only the first call does the work; later ones, including that of the destructor, return at
    // once.
    if (impl.stopping.exchange(true)) return;
    // The acceptor and the connection sets belong to the loop threads, so they are changed by
    // posted tasks. This lets stop() be called from any thread, and it returns without waiting for
    // the connections to end.
    asio::post(impl.loops[0]->context, [&impl] {
        error_code ec;
        impl.acceptor->close(ec);
    });
    for (auto &loop : impl.loops) {
        asio::post(loop->context, [l = loop.get()] {
            l->stopping = true;
            // stop() may end a connection, which leaves the set; walk a copy.
            const std::vector<Connection *> open(l->connections.begin(), l->connections.end());
            for (Connection *c : open) c->stop();
            // Lets context.run() return once the remaining coroutines are done, so answers still
            // being written can finish first.
            l->work.reset();
        });
    }
}

}  // namespace httpcore
