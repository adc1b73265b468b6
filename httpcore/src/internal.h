#pragma once
// The core's access to the private parts of its public types.
#include <deque>
#include <string>

#include "httpcore/http_server.h"

namespace httpcore {

struct RequestAccess {
    // Sets the target and derives the decoded path and the query parameters from it.
    static void setTarget(Request &r, std::string target);
    static std::string &method(Request &r) { return r.method_; }
    static int &version(Request &r) { return r.version_; }
    static Headers &headers(Request &r) { return r.headers_; }
    static std::vector<std::string> &matches(Request &r) { return r.matches_; }
    static std::string &body(Request &r) { return r.body_; }
    static std::string &remoteAddress(Request &r) { return r.remoteAddress_; }
};

struct ResponseAccess {
    static bool hasFile(const Response &r) { return r.hasFile_; }
    static const std::filesystem::path &file(const Response &r) { return r.file_; }
    static std::uint64_t fileOffset(const Response &r) { return r.fileOffset_; }
    static std::uint64_t fileLength(const Response &r) { return r.fileLength_; }
    static const std::shared_ptr<ResponseStream> &stream(const Response &r) { return r.stream_; }
};

struct StreamAccess {
    // The core's wake-up, called (from any thread) when a piece is queued or the stream ends.
    static void attach(ResponseStream &s, std::function<void()> wake);
    // Moves the queued pieces into out; returns whether the stream has ended.
    static bool take(ResponseStream &s, std::deque<std::string> &out);
    // The stream is over: no more wake-ups, queue dropped, the finished callback called once.
    static void finish(ResponseStream &s);
};

}  // namespace httpcore
