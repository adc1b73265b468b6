#include "internal/stoppable_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace orbitune::web::internal {
namespace {

int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

enum class Ready { Socket, Wake, Timeout };

// One client connection: buffered reads (the library reads request lines a byte at a time),
// and every wait also ends when the server disconnects its clients.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, int wakeFd, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), wakeFd_(wakeFd), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    // Waits for the start of the next request; false on timeout or once clients are disconnected.
    bool awaitRequest(int timeoutMs) const { return buffered() || wait(POLLIN, timeoutMs, true) == Ready::Socket; }

    bool is_readable() const override { return buffered() || wait(POLLIN, readTimeoutMs_, false) == Ready::Socket; }

    bool is_writable() const override { return wait(POLLOUT, writeTimeoutMs_, false) == Ready::Socket && alive(); }

    ssize_t read(char *ptr, size_t size) override {
        if (!buffered()) {
            if (!is_readable()) return -1;
            if (size >= buffer_.size()) return receive(ptr, size);
            const ssize_t n = receive(buffer_.data(), buffer_.size());
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    bool buffered() const { return begin_ < end_; }

    ssize_t receive(char *ptr, size_t size) const {
        ssize_t n;
        do n = ::recv(sock_, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    // wakeFirst: a pending disconnect wins over a ready socket (no new request is started);
    // otherwise a ready socket wins, so that work under way finishes while the client keeps up.
    Ready wait(short events, int timeoutMs, bool wakeFirst) const {
        std::array<pollfd, 2> fds{pollfd{sock_, events, 0}, pollfd{wakeFd_, POLLIN, 0}};
        int n;
        do n = ::poll(fds.data(), fds.size(), timeoutMs);
        while (n < 0 && errno == EINTR);
        if (n < 0) return Ready::Wake;  // nothing sensible to wait for any more
        if (n == 0) return Ready::Timeout;
        const bool woken = fds[1].revents != 0, socketReady = fds[0].revents != 0;
        if (woken && (wakeFirst || !socketReady)) return Ready::Wake;
        return Ready::Socket;
    }

    // Like the library: a peer that has closed its side is not written to.
    bool alive() const {
        pollfd fd{sock_, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return true;
        char byte;
        return ::recv(sock_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    using NameFunction = int (*)(int, sockaddr *, socklen_t *);
    void address(NameFunction name, std::string &ip, int &port) const {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        if (name(sock_, reinterpret_cast<sockaddr *>(&addr), &length) != 0) return;
        std::array<char, NI_MAXHOST> host{};
        std::array<char, NI_MAXSERV> service{};
        if (getnameinfo(reinterpret_cast<sockaddr *>(&addr), length, host.data(), host.size(), service.data(),
                        service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host.data();
        port = std::atoi(service.data());
    }

    int sock_, wakeFd_, readTimeoutMs_, writeTimeoutMs_;
    std::array<char, 4096> buffer_{};
    size_t begin_ = 0, end_ = 0;
};

}  // namespace

StoppableServer::StoppableServer() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

StoppableServer::~StoppableServer() { ::close(wakeFd_); }

void StoppableServer::disconnectClients() {
    // Never read back, so the descriptor stays readable for every later wait as well.
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool StoppableServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, wakeFd_, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!stream.awaitRequest(milliseconds(keep_alive_timeout_sec_, 0))) break;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace orbitune::web::internal
