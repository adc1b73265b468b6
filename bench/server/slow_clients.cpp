// Holds many hostile or idle connections open against a server on loopback while a probe asks
// one question a second, and reports how long each probe took and how much memory the server
// used. Slow clients send a request head one header line every few seconds and reconnect when
// cut; idle clients send one request and then keep the connection open without a word.
//
//   orbitune-bench-slowclients --port P --path PATH [--header "Name: value"] [--slow N] [--idle N]
//                              [--seconds S] [--pids "PID …"] [--per-address N]
//
// Connections come from many loopback addresses (127.0.x.y), at most --per-address each, so
// that a server's cap on connections per client address does not refuse them; the probe comes
// from 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    int port = 0;
    std::string path = "/";
    std::string header;
    int slow = 1000;
    int idle = 10000;
    int seconds = 30;
    int perAddress = 200;
    std::vector<int> pids;
};

struct Conn {
    int fd = -1;
    bool slow = false;
    bool connected = false;
    bool answered = false;  // idle clients: the answer to their one request has come
    int address = 0;
    Clock::time_point nextLine{};
    std::string in;
};

sockaddr_in loopback(int index, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // 127.0.1.1, 127.0.1.2, … (index 0 is 127.0.0.1, the probe's)
    const int n = index == 0 ? 1 : 256 + index;
    a.sin_addr.s_addr = htonl((127u << 24) | (static_cast<unsigned>(n / 256) << 8) | static_cast<unsigned>(n % 256));
    return a;
}

std::string request(const Options &o, bool whole) {
    std::string r = "GET " + o.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!o.header.empty()) r += o.header + "\r\n";
    return whole ? r + "\r\n" : r;
}

long rssKiB(const std::vector<int> &pids) {
    long total = 0;
    for (int pid : pids) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
    }
    return total;
}

// One question on a fresh connection; milliseconds until the whole answer, or -1.
double probe(const Options &o) {
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(0, o.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double ms = -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
        const std::string r = request(o, true);
        if (::send(fd, r.data(), r.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(r.size())) {
            std::string in;
            char buf[16384];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, static_cast<size_t>(n));
                const size_t head = in.find("\r\n\r\n");
                if (head == std::string::npos) continue;
                const size_t cl = in.find("Content-Length: ");
                if (cl == std::string::npos || cl > head) break;
                const size_t length = std::strtoul(in.c_str() + cl + 16, nullptr, 10);
                if (in.size() >= head + 4 + length) {
                    if (in.compare(9, 3, "200") == 0)
                        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    break;
                }
            }
        }
    }
    ::close(fd);
    return ms;
}

class Crowd {
public:
    explicit Crowd(const Options &o) : o_(o), epoll_(::epoll_create1(EPOLL_CLOEXEC)), conns_(static_cast<size_t>(o.slow + o.idle)) {
        for (size_t i = 0; i < conns_.size(); ++i) {
            conns_[i].slow = static_cast<int>(i) < o.slow;
            conns_[i].address = 1 + static_cast<int>(i) / o.perAddress;
        }
    }

    // Opens connections in batches so that the listen queue is not flooded.
    void open(Clock::time_point until) {
        size_t next = 0;
        while (Clock::now() < until && (next < conns_.size() || established() < conns_.size())) {
            for (int k = 0; k < 200 && next < conns_.size(); ++k) start(next++);
            step(20);
        }
    }

    void run(Clock::time_point until) {
        while (Clock::now() < until) step(50);
    }

    size_t established() const {
        return static_cast<size_t>(std::count_if(conns_.begin(), conns_.end(), [](const Conn &c) {
            return c.connected && (c.slow || c.answered);
        }));
    }
    size_t slowHeld() const {
        return static_cast<size_t>(std::count_if(conns_.begin(), conns_.end(), [](const Conn &c) { return c.slow && c.connected; }));
    }
    size_t idleHeld() const {
        return static_cast<size_t>(
            std::count_if(conns_.begin(), conns_.end(), [](const Conn &c) { return !c.slow && c.connected && c.answered; }));
    }
    long cut() const { return cut_; }

private:
    void start(size_t i) {
        Conn &c = conns_[i];
        c = Conn{-1, c.slow, false, false, c.address, {}, {}};
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) return;
        sockaddr_in from = loopback(c.address, 0);
        ::bind(c.fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to = loopback(0, o_.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c.fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        epoll_event ev{};
        ev.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = i;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
    }

    void drop(size_t i) {
        Conn &c = conns_[i];
        if (c.connected) ++cut_;
        ::close(c.fd);
        c.fd = -1;
        start(i);  // back at once, as an attacker would be
    }

    void step(int timeoutMs) {
        epoll_event events[1024];
        const int n = ::epoll_wait(epoll_, events, 1024, timeoutMs);
        for (int k = 0; k < n; ++k) {
            const size_t i = events[k].data.u64;
            Conn &c = conns_[i];
            if (events[k].events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
                drop(i);
                continue;
            }
            if ((events[k].events & EPOLLOUT) && !c.connected) {
                c.connected = true;
                const std::string r = request(o_, !c.slow);
                ::send(c.fd, r.data(), r.size(), MSG_NOSIGNAL);
                c.nextLine = Clock::now() + 5s;
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.u64 = i;
                ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
            }
            if (events[k].events & EPOLLIN) {
                char buf[16384];
                const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
                if (got <= 0) {
                    drop(i);
                    continue;
                }
                if (!c.slow && !c.answered) {
                    c.in.append(buf, static_cast<size_t>(got));
                    const size_t head = c.in.find("\r\n\r\n");
                    const size_t cl = c.in.find("Content-Length: ");
                    if (head != std::string::npos && cl != std::string::npos &&
                        c.in.size() >= head + 4 + std::strtoul(c.in.c_str() + cl + 16, nullptr, 10)) {
                        c.answered = true;
                        std::string().swap(c.in);
                    }
                }
            }
        }
        // Slow clients add one header line every five seconds and never finish the head.
        const auto now = Clock::now();
        if (now >= nextScan_) {
            nextScan_ = now + 250ms;
            for (Conn &c : conns_)
                if (c.slow && c.connected && now >= c.nextLine) {
                    static const char line[] = "X-Slow: still-typing\r\n";
                    ::send(c.fd, line, sizeof line - 1, MSG_NOSIGNAL);
                    c.nextLine = now + 5s;
                }
        }
    }

    const Options &o_;
    int epoll_;
    std::vector<Conn> conns_;
    long cut_ = 0;
    Clock::time_point nextScan_{};
};

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") o.port = std::atoi(v.c_str());
        else if (a == "--path") o.path = v;
        else if (a == "--header") o.header = v;
        else if (a == "--slow") o.slow = std::atoi(v.c_str());
        else if (a == "--idle") o.idle = std::atoi(v.c_str());
        else if (a == "--seconds") o.seconds = std::clamp(std::atoi(v.c_str()), 1, 600);
        else if (a == "--per-address") o.perAddress = std::max(1, std::atoi(v.c_str()));
        else if (a == "--pids") {
            std::istringstream in(v);
            for (int pid; in >> pid;) o.pids.push_back(pid);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    const Options o = parse(argc, argv);
    if (o.port <= 0) {
        std::fprintf(stderr, "usage: orbitune-bench-slowclients --port P --path PATH [--header H] [--slow N] "
                             "[--idle N] [--seconds S] [--pids \"PID …\"] [--per-address N]\n");
        return 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    Crowd crowd(o);
    crowd.open(Clock::now() + 60s);
    const size_t openedSlow = crowd.slowHeld(), openedIdle = crowd.idleHeld();

    std::atomic<bool> done{false};
    std::vector<double> probes;
    long rssMax = rssKiB(o.pids);
    std::thread prober([&] {
        auto next = Clock::now();
        for (int i = 0; i < o.seconds; ++i) {
            probes.push_back(probe(o));
            rssMax = std::max(rssMax, rssKiB(o.pids));
            next += 1s;
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    while (!done) crowd.run(Clock::now() + 200ms);
    prober.join();

    std::vector<double> ok;
    int failed = 0;
    for (double p : probes) p < 0 ? ++failed : (ok.push_back(p), 0);
    std::sort(ok.begin(), ok.end());
    const double worst = failed ? -1 : (ok.empty() ? -1 : ok.back());
    const double median = ok.empty() ? -1 : ok[ok.size() / 2];
    const long over = std::count_if(ok.begin(), ok.end(), [](double p) { return p > 100; });
    // One line for the script to read, then the same in words.
    std::printf("%zu %zu %zu %zu %d %.1f %.1f %ld %ld %ld\n", openedSlow, openedIdle, crowd.slowHeld(), crowd.idleHeld(),
                failed, median, worst, over, crowd.cut(), rssMax / 1024);
    std::fprintf(stderr,
                 "held at start: %zu slow, %zu idle; at the end: %zu slow, %zu idle; slow clients cut %ld times\n"
                 "probes: %zu, failed %d, median %.1f ms, worst %.1f ms, over 100 ms: %ld; server RSS max %ld MB\n",
                 openedSlow, openedIdle, crowd.slowHeld(), crowd.idleHeld(), crowd.cut(), probes.size(), failed, median,
                 worst, over, rssMax / 1024);
    return 0;
}
