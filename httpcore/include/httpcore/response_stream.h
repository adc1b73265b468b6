#pragma once
// The body of a long-lived answer (server-sent events, for one), fed by the application from any
// thread while the core writes it out on the connection's event loop.
//
// The queue is bounded: write() refuses a piece that would take the queued bytes over the limit,
// so a client that reads too slowly cannot make the server hold memory without bound; the
// application decides what a refusal means (usually end() the stream). On HTTP/1.1 the pieces go
// out as chunks; the connection closes once the stream has ended and its pieces are written.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <deque>

namespace httpcore {

class ResponseStream {
public:
    explicit ResponseStream(std::size_t queueLimitBytes = 256 * 1024) : limit_(queueLimitBytes) {}
    ResponseStream(const ResponseStream &) = delete;
    ResponseStream &operator=(const ResponseStream &) = delete;

    // Queues a piece. False (nothing queued) when the queue would go over its limit or the stream
    // has ended; an empty piece is ignored.
    bool write(std::string piece);
    // Ends the stream: what is queued still goes out, then the answer is finished.
    void end();
    // True once end() was called, the client went away, or the server stopped.
    bool ended() const;
    // Called once, on the event loop, when the stream is finished for any reason (ended and
    // written, client gone, write timed out, server stopped). Set it before returning the stream.
    void onFinished(std::function<void()> callback);

    std::size_t queuedBytes() const;
    std::size_t queueLimit() const { return limit_; }

private:
    friend struct StreamAccess;
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0;
    bool ended_ = false;
    std::function<void()> wake_;      // set by the core while it writes this stream
    std::function<void()> finished_;
};

}  // namespace httpcore
