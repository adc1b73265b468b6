#pragma once
// An asynchronous HTTP/1.1 server core shared by the project's services (Boost.Beast on Boost.Asio
// with C++20 coroutines, hidden behind this header). A few threads each run one event loop; every
// connection is a coroutine on one of them, so there is no thread per connection or per stream.
//
// What a client can hold is bounded: the request head must arrive within `headTimeout` of its
// first byte (or of the connection's start), the body within `bodyTimeout`, a kept-alive
// connection may sit idle for `idleTimeout`, each write must progress within `writeTimeout`; the
// head is at most `maxHeaderBytes`, the body at most the route's `bodyLimit` whatever the transfer
// encoding (chunked included), and one client address (for IPv6, one /64 network) holds at most
// `maxConnectionsPerAddress` connections (more get 503 and are closed). Keep-alive and pipelined requests are answered in
// order. A body is framed by one Content-Length or by Transfer-Encoding "chunked" alone: both at once, any other
// coding, or a folded header line get 400 and the connection closed.
//
// Use:
//
//     httpcore::Server server(options);
//     server.route({.method = "POST", .pattern = "/api/items/([a-z]+)", .bodyLimit = 64 * 1024,
//                   .admit = [](const httpcore::Request &r) -> std::optional<httpcore::Response> {
//                       if (!allowed(r.header("Authorization"))) return httpcore::Response::json(401, ...);
//                       return std::nullopt;                   // runs on the head, before any body byte
//                   },
//                   .handle = [](httpcore::Request &r) { return httpcore::Response::json(200, r.body()); }});
//     const int port = server.bind("127.0.0.1", 0);
//     server.run();                                            // until server.stop() from any thread
//
// A refused request (an `admit` answer, no route, a body over the limit, a malformed head) is
// answered and, when a body was announced but not read, its connection is closed after the answer.
// Handlers run on the connection's event-loop thread: keep them short (a database write is fine,
// waiting on a peer is not). A handler that throws gets 500 and a log line.
//
// Long-lived answers (server-sent events and the like) return Response::stream(...) with a
// ResponseStream the application keeps and feeds later from any thread (see response_stream.h).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "httpcore/response_stream.h"

namespace httpcore {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request: its head, the route's captures, and (in `handle`) its body.
class Request {
public:
    const std::string &method() const { return method_; }  // as sent ("GET", "POST", …)
    const std::string &target() const { return target_; }  // the raw request target
    const std::string &path() const { return path_; }      // target before '?', percent-decoded
    int version() const { return version_; }               // 10 or 11

    // First value of a header (names in any case); empty when absent.
    std::string_view header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    const Headers &headers() const { return headers_; }

    // Query parameters, percent-decoded ('+' is a space), repeated keys kept in order.
    bool hasParam(std::string_view key) const;
    std::size_t paramCount(std::string_view key) const;
    std::string param(std::string_view key, std::size_t index = 0) const;  // empty when absent
    const Headers &params() const { return params_; }

    // Capture groups of the route's pattern (0: the whole path).
    const std::string &match(std::size_t index) const;
    std::size_t matchCount() const { return matches_.size(); }

    // The body; empty before `handle` runs.
    const std::string &body() const { return body_; }
    // The client's address ("127.0.0.1", "::1").
    const std::string &remoteAddress() const { return remoteAddress_; }

private:
    friend struct RequestAccess;
    std::string method_, target_, path_, body_, remoteAddress_;
    int version_ = 11;
    Headers headers_, params_;
    std::vector<std::string> matches_;
};

// One answer. Built with the factories; headers may be added after.
class Response {
public:
    Response() = default;
    static Response text(int status, std::string contentType, std::string body);
    static Response json(int status, std::string body) { return text(status, "application/json", std::move(body)); }
    // A file, read in pieces while it is written. With `request`, a "Range" header is honoured:
    // one range (or several that overlap or touch) gets 206 with Content-Range; disjoint ranges,
    // more than 16 of them, or one that starts past the end get 416 with "Content-Range: bytes
    // */SIZE". Never more bytes than the file. `errorBody` makes the body of a 416.
    // A file that cannot be opened gives nullopt.
    static std::optional<Response> file(const std::filesystem::path &file, std::string contentType,
                                        const Request *request,
                                        const std::function<Response(int status)> &errorBody);
    // A body written piece by piece as the application feeds `stream`; the connection closes
    // when the stream ends.
    static Response stream(int status, std::string contentType, std::shared_ptr<ResponseStream> stream);

    Response &header(std::string name, std::string value);
    // Close the connection after this answer.
    Response &closeAfter() {
        close_ = true;
        return *this;
    }

    int status() const { return status_; }
    const Headers &headers() const { return headers_; }
    const std::string &body() const { return body_; }
    bool closesConnection() const { return close_; }

private:
    friend struct ResponseAccess;
    int status_ = 200;
    Headers headers_;
    std::string body_;
    bool close_ = false;
    // A file part [fileOffset, fileOffset + fileLength) instead of body_.
    std::filesystem::path file_;
    std::uint64_t fileOffset_ = 0, fileLength_ = 0;
    bool hasFile_ = false;
    std::shared_ptr<ResponseStream> stream_;
};

struct Route {
    std::string method{};  // "GET" also answers HEAD (without the body)
    std::string pattern{};  // ECMAScript regular expression, matched against the whole decoded path
    std::size_t bodyLimit = 64 * 1024;  // bodies over this many bytes get 413
    // Runs on the head before any body byte is read; an answer refuses the request. Optional.
    std::function<std::optional<Response>(const Request &)> admit{};
    // Runs once the body is read.
    std::function<Response(Request &)> handle{};
};

struct ServerOptions {
    unsigned threads = 2;  // event loops, one thread each
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds bodyTimeout{30'000};
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds writeTimeout{30'000};
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxConnectionsPerAddress = 128;
    std::size_t maxConnections = 50'000;
    // Makes the core's own refusals (400, 404, 405, 413, 431, 500, 503) in the service's format.
    // Default: {"error": message} as application/json.
    std::function<Response(int status, std::string_view message)> errorResponse;
    // Log lines (handler failures, accept trouble). Default: stderr.
    std::function<void(std::string_view)> log;
};

class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Routes are tried in the order they were added; add them all before run().
    void route(Route route);

    // Listens on host:port (port 0 picks a free one); returns the bound port. Throws
    // std::runtime_error when it cannot. Call once, before run().
    int bind(const std::string &host, int port);
    // "HOST:PORT" as bound ("[::1]:8080" for IPv6; a wildcard address shows as loopback).
    std::string boundAuthority() const;

    // Serves until stop(); the calling thread runs one of the event loops.
    void run();
    // Safe from any thread, also before run(): stops accepting, closes idle connections and those
    // still sending a request, ends every stream; a response being written still goes out while
    // its client reads it (within writeTimeout). run() returns once every connection is gone.
    void stop();

    // Open connections now (for tests and monitoring).
    std::size_t connectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Parses "bytes=a-b,c-,-d" against a size: nullopt when the header is not a byte-range set we
// understand (then the whole file is served); otherwise the ranges clamped to the file, merged
// where they overlap or touch, in order. An empty list means nothing is satisfiable.
struct ByteRange {
    std::uint64_t first = 0, last = 0;  // inclusive
    bool operator==(const ByteRange &) const = default;
};
std::optional<std::vector<ByteRange>> parseByteRanges(std::string_view header, std::uint64_t size,
                                                      std::size_t maxRanges = 16);

// Percent-decodes text (invalid escapes are kept as they are); `plusIsSpace` for query parts.
std::string percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace httpcore
