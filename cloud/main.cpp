// orbitune-cloud: serves the stand-in backend, or runs an operator sub-command on a data folder.
//
//   orbitune-cloud --listen HOST:PORT --data DIR [--max-leaders N] [--token-lifetime SECONDS]
//                  [--keep-alive SECONDS] [--threads N] [--node-limit BYTES] [--max-body BYTES]
//                  [--streams-per-address N] [--streams-per-account N] [--stream-backlog BYTES]
//                  [--reset-mails-per-address N] [--reset-mails-per-client N] [--max-read LEAVES]
//                  [--inbox-per-client N] [--sign-ups-per-address N] [--read-bytes-per-address BYTES]
//                  [--read-bytes BYTES] [--password-work-per-address N] [--evictions-per-address N]
//                  [--artists BANK.json] [--project ID] [--auto-approve]
//   orbitune-cloud set PATH JSON --data DIR
//   orbitune-cloud get PATH --data DIR
//   orbitune-cloud users --data DIR
//   orbitune-cloud events --data DIR
//   orbitune-cloud crashes --data DIR
//   orbitune-cloud push --data DIR (--to UID | --all) --title T --body B [--data-json J]
//   orbitune-cloud revoke UID --data DIR
//   orbitune-cloud service-account --data DIR --out FILE [--base URL] [--project ID]
//   orbitune-cloud social-seed JSON --data DIR
//   orbitune-cloud apple-seed JSON --data DIR
#include "accounts.h"
#include "apple_standin.h"
#include "artist_cards.h"
#include "cloud_server.h"
#include "crash_reports.h"
#include "data_folder.h"
#include "inbox.h"
#include "push_center.h"
#include "service_accounts.h"
#include "social_standin.h"
#include "tree_store.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>
#include <map>
#include <pthread.h>
#include <sys/resource.h>
#include <type_traits>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: orbitune-cloud --listen HOST:PORT --data DIR [--max-leaders N] [--token-lifetime SECONDS]\n"
                 "                      [--keep-alive SECONDS] [--threads N] [--node-limit BYTES] [--max-body BYTES]\n"
                 "                      [--streams-per-address N] [--streams-per-account N] [--stream-backlog BYTES]\n"
                 "                      [--reset-mails-per-address N] [--reset-mails-per-client N] [--max-read LEAVES]\n"
                 "                      [--inbox-per-client N] [--sign-ups-per-address N] [--read-bytes-per-address BYTES]\n"
                 "                      [--read-bytes BYTES] [--password-work-per-address N] [--evictions-per-address N]\n"
                 "                      [--artists BANK.json] [--project ID] [--auto-approve]\n"
                 "       orbitune-cloud set PATH JSON --data DIR\n"
                 "       orbitune-cloud get PATH --data DIR\n"
                 "       orbitune-cloud users --data DIR\n"
                 "       orbitune-cloud events --data DIR\n"
                 "       orbitune-cloud crashes --data DIR             # the crash reports kept\n"
                 "       orbitune-cloud push --data DIR (--to UID | --all) --title T --body B [--data-json J]\n"
                 "       orbitune-cloud revoke UID --data DIR\n"
                 "       orbitune-cloud service-account --data DIR --out FILE [--base URL] [--project ID]\n"
                 "       orbitune-cloud social-seed JSON --data DIR   # social test users and friendships\n"
                 "       orbitune-cloud apple-seed JSON --data DIR    # Sign in with Apple test accounts\n";
    return 2;
}

// stol stops at the first character it can't use, so the count of consumed characters must equal
// the length: "12x" gives 12 with used = 2 and is refused. Negative, empty and out-of-range texts
// end in the same exception, which main() prints.
long number(const std::string& text, const char* what)
{
    try {
        size_t used = 0;
        long v = std::stol(text, &used);
        if (used == text.size() && v >= 0)
            return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(std::string("bad ") + what + ": " + text);
}

// A project id as the hosted service makes them: it is part of the tokens' issuer and of addresses.
std::string projectId(const std::string& id)
{
    if (id.empty() || id.size() > 64 ||
        !std::all_of(id.begin(), id.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
        }))
        throw std::invalid_argument("bad --project: 1 to 64 of a-z 0-9 -");
    return id;
}

int serve(const std::map<std::string, std::string>& opts)
{
    const std::string listen = opts.at("--listen");
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos)
        return usage();
    const std::string host = listen.substr(0, colon);
    const int port = static_cast<int>(number(listen.substr(colon + 1), "port"));

    cloud::ServerOptions options;
    // Sets `target` from the option when it is given, never below `least`.
    auto setting = [&](const char* name, auto& target, long least) {
        if (opts.count(name))
            target = static_cast<std::remove_reference_t<decltype(target)>>(std::max(least, number(opts.at(name), name)));
    };
    setting("--max-leaders", options.rules.maxLeaders, 0);
    setting("--node-limit", options.rules.nodeLimit, 1024);
    setting("--max-body", options.maxBody, 1024);
    setting("--max-read", options.maxReadLeaves, 1000);
    setting("--read-bytes-per-address", options.readBytesPerAddress, 1 << 20);
    setting("--read-bytes", options.readBytes, 1 << 20);
    setting("--inbox-per-client", options.inboxPerClient, 1);
    setting("--threads", options.threads, 4);
    setting("--streams-per-address", options.streams.perAddress, 1);
    setting("--streams-per-account", options.streams.perAccount, 1);
    setting("--stream-backlog", options.streams.backlogBytes, 4096);
    setting("--reset-mails-per-address", options.accounts.resetMailsPerAddress, 0);
    setting("--reset-mails-per-client", options.accounts.resetMailsPerClient, 0);
    setting("--sign-ups-per-address", options.accounts.signUpsPerClient, 1);
    setting("--password-work-per-address", options.accounts.hashStepsPerClient, 1);
    setting("--evictions-per-address", options.rules.evictionsPerHour, 1);
    if (opts.count("--project"))
        options.project = projectId(opts.at("--project"));
    if (opts.count("--token-lifetime"))
        options.tokenLifetime = std::chrono::seconds(number(opts.at("--token-lifetime"), "--token-lifetime"));
    if (opts.count("--keep-alive"))
        options.keepAlive = std::chrono::seconds(std::max(1L, number(opts.at("--keep-alive"), "--keep-alive")));
    if (opts.count("--artists"))
        options.artistNames = std::make_shared<const cloud::ArtistNames>(cloud::loadArtistNames(opts.at("--artists")));
    // Every listener holds a socket: take the whole allowance the system grants.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by one thread so that stopping is an orderly server stop.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    cloud::CloudServer server(opts.at("--data"), options);
    if (opts.count("--auto-approve")) {
        // For tests and ./dev run only: anyone who reaches the port signs in as any test account.
        server.standins().social.setAutoApprove(true);
        server.standins().apple.setAutoApprove(true);
        std::cerr << "orbitune-cloud: --auto-approve: the social and Apple stand-ins approve test accounts without "
                     "their password (for tests only)" << std::endl;
    }
    const int bound = server.bind(host, port);
    if (bound < 0) {
        std::cerr << "orbitune-cloud: cannot listen on " << listen << std::endl;
        return 1;
    }
    std::cout << "listening on http://" << host << ":" << bound << std::endl;
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    server.run();
    // run() also returns when the listening socket fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

// Sends a message to the running games of one player or of everyone, through the running server.
int push(const std::map<std::string, std::string>& opts, cloud::TreeStore& store)
{
    const bool all = opts.count("--all") > 0;
    if (all == (opts.count("--to") > 0) || !opts.count("--title") || !opts.count("--body"))
        return usage();
    const std::string uid = all ? std::string() : opts.at("--to");
    if (!all) {
        cloud::Accounts::createTables(store);
        bool known = false;
        for (const auto& u : cloud::Accounts::listUsers(store))
            known = known || u.value("localId", "") == uid;
        if (!known) {
            std::cerr << "orbitune-cloud: no such account: " << uid.substr(0, 128) << std::endl;
            return 1;
        }
    }
    const cloud::Json message = cloud::PushCenter::message(opts.at("--title"), opts.at("--body"),
                                                           opts.count("--data-json") ? opts.at("--data-json") : "");
    cloud::PushCenter tables(store, {});   // in case this folder was never served by this build
    const auto reached = cloud::PushCenter::send(store, uid, message, std::chrono::seconds(5));
    if (!reached) {
        std::cerr << "orbitune-cloud: no running server on this data folder took the message" << std::endl;
        return 1;
    }
    std::cout << "delivered to " << *reached << (*reached == 1 ? " running game" : " running games") << std::endl;
    return 0;
}

// A service account for another server: its key file (with the private key) goes to --out, 0600; only the
// public key stays in the data folder.
int serviceAccount(const std::map<std::string, std::string>& opts, cloud::TreeStore& store)
{
    if (!opts.count("--out"))
        return usage();
    const auto served = cloud::ServiceAccounts::recorded(store);
    const std::string base = opts.count("--base") ? opts.at("--base") : served ? served->base : std::string();
    if (base.empty()) {
        std::cerr << "orbitune-cloud: this data folder has not been served yet: give the cloud's address with --base"
                  << std::endl;
        return 1;
    }
    const std::string project = opts.count("--project") ? projectId(opts.at("--project"))
                                : served                 ? served->project
                                                         : cloud::ServerOptions{}.project;
    const std::string text = cloud::ServiceAccounts::create(store, project, base).dump(2) + "\n";
    const std::string& file = opts.at("--out");
    const std::string tmp = file + ".new";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    const bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                    ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        std::cerr << "orbitune-cloud: cannot write " << file << std::endl;
        return 1;
    }
    std::cout << "service account written to " << file << " (token address " << base << "/token)" << std::endl;
    return 0;
}

int operatorCommand(const std::vector<std::string>& args, const std::map<std::string, std::string>& opts)
{
    const std::string& cmd = args[0];
    const std::string& dataDir = opts.at("--data");
    cloud::DataFolder folder(dataDir);
    cloud::TreeStore store(folder.databaseFile());
    auto pathArg = [&](size_t i) {
        auto p = cloud::TreePath::parse(args.at(i));
        if (!p)
            throw std::invalid_argument("invalid path: " + args.at(i));
        return *p;
    };
    if (cmd == "get" && args.size() == 2) {
        cloud::Json value;
        store.read([&](cloud::TreeView& v) { value = v.get(pathArg(1)); });
        std::cout << value.dump(2) << std::endl;
        return 0;
    }
    if (cmd == "set" && args.size() == 3) {
        cloud::Json value = cloud::Json::parse(args[2], nullptr, false);
        if (value.is_discarded())
            throw std::invalid_argument("not JSON: " + args[2]);
        value = cloud::normalized(value);
        store.write([&](cloud::TreeWriter& w) { w.set(pathArg(1), value); });
        std::cout << value.dump() << std::endl;
        return 0;
    }
    if (cmd == "users" && args.size() == 1) {
        cloud::Accounts::createTables(store);
        for (const auto& u : cloud::Accounts::listUsers(store))
            std::cout << u.dump() << "\n";
        return 0;
    }
    if (cmd == "push" && args.size() == 1)
        return push(opts, store);
    if (cmd == "service-account" && args.size() == 1)
        return serviceAccount(opts, store);
    if (cmd == "crashes" && args.size() == 1) {
        cloud::CrashReports reports(store);
        for (const auto& r : reports.list())
            std::cout << r.dump() << "\n";
        return 0;
    }
    if (cmd == "events" && args.size() == 1) {
        cloud::Inbox inbox(store);
        for (const auto& e : inbox.list())
            std::cout << e.dump() << "\n";
        return 0;
    }
    if ((cmd == "social-seed" || cmd == "apple-seed") && args.size() == 2) {
        const cloud::Json seed = cloud::Json::parse(args[1], nullptr, false);
        if (seed.is_discarded())
            throw std::invalid_argument("not JSON: " + args[1]);
        if (cmd == "social-seed")
            cloud::SocialStandin::seed(store, seed);
        else
            cloud::AppleStandin::seed(store, seed);
        std::cout << "seeded" << std::endl;
        return 0;
    }
    if (cmd == "revoke" && args.size() == 2) {
        cloud::Accounts::createTables(store);
        if (!cloud::Accounts::revokeSessions(store, args[1])) {
            std::cerr << "no such account: " << args[1] << std::endl;
            return 1;
        }
        std::cout << "sessions of " << args[1] << " revoked" << std::endl;
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words;
    std::map<std::string, std::string> opts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--all" || a == "--auto-approve") {
            opts[a] = "";   // the switches without a value
        } else if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                return usage();
            opts[a] = argv[++i];
        } else {
            words.push_back(a);
        }
    }
    if (!opts.count("--data"))
        return usage();
    try {
        if (words.empty() && opts.count("--listen"))
            return serve(opts);
        if (!words.empty())
            return operatorCommand(words, opts);
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: " << e.what() << std::endl;
        return 1;
    }
    return usage();
}
