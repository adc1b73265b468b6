#pragma once
// A blocking HTTP/1.1 client on a plain socket, for tests that must control every byte a client
// sends (slow heads, pipelined requests, oversized bodies) and see how the server answers and
// when it closes. Every wait has a generous limit so that a fault fails the test instead of
// hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rawhttp {

struct RawResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const {
        for (const auto &[k, v] : headers)
            if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
        return {};
    }
};

class RawConnection {
public:
    // Connects to 127.0.0.1:port from `from` (any loopback address; the server sees it as the
    // client's address).
    explicit RawConnection(int port, const char *from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return connected_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // False when the server has closed or reset the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // One whole response (Content-Length, chunked, or up to the close); nullopt when the
    // connection ended first or nothing came within the limit.
    std::optional<RawResponse> readResponse(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline)) return std::nullopt;
        RawResponse r;
        const std::string head = buffer_.substr(0, headEnd);
        buffer_.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        if (statusLine.size() < 12) return std::nullopt;
        r.status = std::atoi(statusLine.c_str() + 9);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            r.headers.emplace_back(line.substr(0, colon), line.substr(v));
        }
        if (r.status == 100 || headOnly_) {
            headOnly_ = false;
            return r;
        }
        if (strcasecmp(r.header("Transfer-Encoding").c_str(), "chunked") == 0) {
            for (;;) {
                size_t sizeEnd;
                while ((sizeEnd = buffer_.find("\r\n")) == std::string::npos)
                    if (!fill(deadline)) return std::nullopt;
                const size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
                while (buffer_.size() < sizeEnd + 2 + size + 2)
                    if (!fill(deadline)) return std::nullopt;
                r.body += buffer_.substr(sizeEnd + 2, size);
                buffer_.erase(0, sizeEnd + 2 + size + 2);
                if (size == 0) return r;
            }
        }
        const std::string length = r.header("Content-Length");
        if (!length.empty()) {
            const size_t n = std::strtoul(length.c_str(), nullptr, 10);
            while (buffer_.size() < n)
                if (!fill(deadline)) return std::nullopt;
            r.body = buffer_.substr(0, n);
            buffer_.erase(0, n);
            return r;
        }
        while (fill(deadline)) {
        }
        r.body = std::move(buffer_);
        buffer_.clear();
        return r;
    }

    // The next response answers a HEAD request: it has no body whatever its headers say.
    void expectHeadOnly() { headOnly_ = true; }

    // True when the server ends the connection (close or reset) within the limit; whatever
    // arrives before is dropped.
    bool waitClosed(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fill(deadline)) buffer_.clear();
        return ended_;
    }

    // Waits up to timeoutMs for bytes or the end; true when the connection has ended.
    bool endedWithin(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
        buffer_.append(buf, static_cast<size_t>(n));
        return false;
    }

private:
    // Reads more bytes; false at the end of the connection or the deadline.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[16384];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    bool headOnly_ = false;
    std::string buffer_;
};

}  // namespace rawhttp
