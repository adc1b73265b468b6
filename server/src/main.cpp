// orbitune-web: the command line around the web service, and its import, stats and restore
// sub-commands.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bank_import.h"
#include "client_address.h"
#include "demo_catalogue.h"
#include "media_paths.h"
#include "vocabulary.h"
#include "web_service.h"

namespace fs = std::filesystem;
using namespace orbitune::web;

namespace {

constexpr const char *kUsage =
    "usage: orbitune-web --listen HOST:PORT --data DIR [--credentials-file FILE] [--country NAME]\n"
    "                    [--public-url URL] [--retire-after N] [--report-window-hours N]\n"
    "                    [--demo-source DIR] [--workers N] [--max-connections-per-address N]\n"
    "                    [--head-timeout S] [--body-timeout S] [--idle-timeout S] [--store postgresql://...]\n"
    "                    [--trusted-proxy ADDRESS]... [--installations-per-hour N] [--feedback-per-hour N]\n"
    "                    [--reports-per-hour N] [--feedback-cap-bytes N] [--report-cap-bytes N]\n"
    "                    [--id-token-keys URL --id-token-project ID] [--push-service-account FILE]\n"
    "       orbitune-web import FILE.json --data DIR [--store postgresql://...]\n"
    "       orbitune-web stats --data DIR [--store postgresql://...]\n"
    "       orbitune-web restore ID --data DIR [--store postgresql://...]\n";

// Thrown for a bad command line; main answers it with the usage text and exit code 2. An empty
// message comes from --help and prints the usage alone.
struct UsageError {
    std::string message;
};

struct Options {
    std::string command;  // empty: serve
    std::string subject;  // the bank file of import, the clip of restore
    std::optional<std::string> listen, data, credentialsFile, demoSource, publicUrl;
    std::optional<std::string> store;  // a PostgreSQL address; the data folder's SQLite file otherwise
    std::string country = "United States";
    int retireAfter = 3;
    int reportWindowHours = 24;
    int workers = 0;
    int maxConnectionsPerAddress = 256;
    int headTimeout = 10, bodyTimeout = 30, idleTimeout = 60;  // seconds
    std::vector<std::string> trustedProxies;
    int installationsPerHour = 10, feedbackPerHour = 10, reportsPerHour = 60;
    long feedbackCapBytes = 64L * 1024 * 1024, reportCapBytes = 64L * 1024 * 1024;
    std::string idTokenKeys, idTokenProject;
    std::optional<std::string> pushServiceAccount;
};

Options parseOptions(int argc, char **argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (!args.empty() && (args[0] == "import" || args[0] == "stats" || args[0] == "restore")) {
        o.command = args[i++];
        if (o.command != "stats") {
            if (i >= args.size() || args[i].starts_with("--"))
                throw UsageError{o.command == "import" ? "import needs a bank file" : "restore needs a clip id"};
            o.subject = args[i++];
        }
    }
    auto value = [&](const std::string &name) {
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        return args[++i];
    };
    auto wholeNumber = [&](const std::string &name, long min, long max) {
        const std::string text = value(name);
        auto n = parseInteger(text, min, max);
        if (!n) throw UsageError{name + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max)};
        return *n;
    };
    auto number = [&](const std::string &name, long min, long max) { return static_cast<int>(wholeNumber(name, min, max)); };
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--listen") o.listen = value(a);
        else if (a == "--data") o.data = value(a);
        else if (a == "--credentials-file") o.credentialsFile = value(a);
        else if (a == "--country") o.country = value(a);
        else if (a == "--retire-after") o.retireAfter = number(a, 1, 1000000);
        else if (a == "--report-window-hours") o.reportWindowHours = number(a, 1, 24 * 366);
        else if (a == "--public-url") {
            o.publicUrl = normalisePublicUrl(value(a));
            if (!o.publicUrl) throw UsageError{"--public-url must be an http:// or https:// address"};
        }
        else if (a == "--demo-source") o.demoSource = value(a);
        else if (a == "--workers") o.workers = number(a, 1, 256);
        else if (a == "--max-connections-per-address") o.maxConnectionsPerAddress = number(a, 1, 1000000);
        else if (a == "--head-timeout") o.headTimeout = number(a, 1, 3600);
        else if (a == "--body-timeout") o.bodyTimeout = number(a, 1, 3600);
        else if (a == "--idle-timeout") o.idleTimeout = number(a, 1, 3600);
        else if (a == "--trusted-proxy") {
            const std::string address = value(a);
            if (networkOf(address).empty()) throw UsageError{"--trusted-proxy must be an IP address"};
            o.trustedProxies.push_back(address);
        }
        else if (a == "--installations-per-hour") o.installationsPerHour = number(a, 1, 1000000);
        else if (a == "--feedback-per-hour") o.feedbackPerHour = number(a, 1, 1000000);
        else if (a == "--reports-per-hour") o.reportsPerHour = number(a, 1, 1000000);
        else if (a == "--feedback-cap-bytes") o.feedbackCapBytes = wholeNumber(a, 1024, 1L << 40);
        else if (a == "--report-cap-bytes") o.reportCapBytes = wholeNumber(a, 1024, 1L << 40);
        else if (a == "--store") {
            o.store = value(a);
            if (!o.store->starts_with("postgresql://") && !o.store->starts_with("postgres://"))
                throw UsageError{"--store must be a postgresql:// address"};
        }
        else if (a == "--id-token-keys") {
            o.idTokenKeys = value(a);
            const std::string &url = o.idTokenKeys;
            const size_t scheme = url.starts_with("http://") ? 7 : url.starts_with("https://") ? 8 : 0;
            if (scheme == 0 || url.size() == scheme || url.size() > 1024 ||
                std::any_of(url.begin(), url.end(), [](char c) { return c <= ' ' || c == 0x7f; }))
                throw UsageError{"--id-token-keys must be an http:// or https:// address"};
        }
        else if (a == "--id-token-project") {
            o.idTokenProject = value(a);
            if (o.idTokenProject.empty() || o.idTokenProject.size() > 128 ||
                o.idTokenProject.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
                throw UsageError{"--id-token-project must be a project id (a-z, 0-9 and -)"};
        }
        else if (a == "--push-service-account") o.pushServiceAccount = value(a);
        else if (a == "--help" || a == "-h") throw UsageError{};
        else throw UsageError{"unknown argument " + a};
    }
    if (!o.data) throw UsageError{"--data DIR is required"};
    if (o.command.empty() && !o.listen) throw UsageError{"--listen HOST:PORT is required"};
    if (o.idTokenKeys.empty() != o.idTokenProject.empty())
        throw UsageError{"--id-token-keys and --id-token-project go together"};
    if (o.pushServiceAccount && o.idTokenKeys.empty())
        throw UsageError{"--push-service-account needs --id-token-keys (push messages are for duels)"};
    return o;
}

// Splits at the last colon, since an IPv6 host holds colons itself: [::1]:8080 gives ::1 and 8080.
// An empty host is refused. Port 0 is let through, and runServer prints the port that bind returns
// rather than this one.
std::pair<std::string, int> parseListen(const std::string &text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError{"--listen must be HOST:PORT"};
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    auto port = parseInteger(text.substr(colon + 1), 0, 65535);
    if (!port) throw UsageError{"--listen port must be 0..65535"};
    return {host, static_cast<int>(*port)};
}

// The data folder's SQLite file, or the shared PostgreSQL database named by --store.
std::unique_ptr<Store> openStore(const Options &o) {
    if (o.store) return openPostgresStore(*o.store);
    return openSqliteStore(fs::path(*o.data) / kDatabaseFile);
}

// A store without clips has no catalogue yet; the SQLite one is not even created before its import.
bool storeIsEmpty(const Options &o, std::unique_ptr<Store> &opened) {
    // Only the PostgreSQL branch fills opened, so the caller must look at it before opening the
    // store a second time.
    if (!o.store) return catalogueMissing(*o.data);
    opened = openStore(o);
    return opened->stats().clips == 0;
}

int runImport(const Options &o) {
    fs::create_directories(*o.data);
    auto store = openStore(o);
    const ImportSummary s = importBankFile(o.subject, *o.data, *store);
    std::cout << "imported " << s.clips << " clips, " << s.questions << " questions, " << s.artists << " artists, "
              << s.tournaments << " tournaments" << std::endl;
    return 0;
}

int runStats(const Options &o) {
    if (!o.store && catalogueMissing(*o.data)) throw std::runtime_error("no database in " + *o.data);
    auto store = openStore(o);
    const StoreStats s = store->stats();
    std::cout << "questions per genre:\n";
    for (const Genre &g : genres()) {
        auto it = s.questionsPerGenre.find(std::string(g.word));
        std::cout << "  " << g.word << ": " << (it == s.questionsPerGenre.end() ? 0 : it->second) << '\n';
    }
    std::cout << "clips: " << s.clips << "\nartists: " << s.artists << "\ntournaments: " << s.tournaments
              << "\nerror reports: " << s.errorReports << "\nfeedback: " << s.feedback << '\n'
              << "error reports kept: " << s.errorReportBytes << " bytes, " << s.errorReportsDropped
              << " dropped (oldest first, beyond the cap)\n"
              << "feedback kept: " << s.feedbackBytes << " bytes, " << s.feedbackDropped
              << " dropped (oldest first, beyond the cap)\n";
    const std::vector<RetiredClip> retired = store->retiredClips();
    std::cout << "retired clips: " << retired.size() << '\n';
    for (const RetiredClip &c : retired) std::cout << "  " << c.youtubeId << "  " << c.title << '\n';
    std::cout << std::flush;
    return 0;
}

int runRestore(const Options &o) {
    if (!o.store && catalogueMissing(*o.data)) throw std::runtime_error("no database in " + *o.data);
    if (!isValidClipId(o.subject)) throw std::runtime_error("malformed clip id " + o.subject);
    auto store = openStore(o);
    // A clip that is not retired counts as success, so running restore twice ends in 0 both times.
    // An unknown clip falls out of the switch to the throw below and ends in 1.
    switch (store->restoreClip(o.subject)) {
    case Store::Restore::Restored: std::cout << "restored " << o.subject << std::endl; return 0;
    case Store::Restore::NotRetired: std::cout << o.subject << " is not retired" << std::endl; return 0;
    case Store::Restore::NoSuchClip: break;
    }
    throw std::runtime_error("no clip " + o.subject + " in the bank");
}

// A new data folder gets the demo catalogue; a failed attempt leaves no database behind.
std::unique_ptr<Store> openWithCatalogue(const Options &o) {
    const fs::path data = *o.data;
    fs::create_directories(data);
    std::unique_ptr<Store> store;
    // With PostgreSQL the emptiness check has already opened the store, and it is reused here;
    // with SQLite store is still null.
    if (!storeIsEmpty(o, store)) return store ? std::move(store) : openStore(o);
    try {
        if (!o.demoSource) {
            std::cerr << "orbitune-web: generating the demo catalogue into " << data.string() << std::endl;
            generateDemoClips(data);
        }
        if (!store) store = openStore(o);
        importDemoCatalogue(o.demoSource ? fs::path(*o.demoSource) : data, data, *store);
        return store;
    } catch (...) {
        // A half-filled database file could pass for a finished catalogue on the next start. The
        // -wal and -shm files are SQLite's companions in write-ahead mode, and remove accepts
        // names that do not exist. A PostgreSQL database has no files here to delete.
        if (!o.store)
            for (const char *suffix : {"", "-wal", "-shm"}) fs::remove(data / (std::string(kDatabaseFile) + suffix));
        throw;
    }
}

int runServer(const Options &o) {
    const auto [host, port] = parseListen(*o.listen);
    ServiceConfig config;
    config.credentials = loadCredentials(o.credentialsFile);
    config.dataDir = *o.data;
    config.country = o.country;
    config.retireAfter = o.retireAfter;
    config.reportWindow = std::chrono::hours(o.reportWindowHours);
    if (o.publicUrl) config.publicUrl = *o.publicUrl;
    config.workers = static_cast<size_t>(o.workers);
    config.maxConnectionsPerAddress = static_cast<size_t>(o.maxConnectionsPerAddress);
    config.headTimeout = std::chrono::seconds(o.headTimeout);
    config.bodyTimeout = std::chrono::seconds(o.bodyTimeout);
    config.idleTimeout = std::chrono::seconds(o.idleTimeout);
    config.trustedProxies = o.trustedProxies;
    config.installationsPerHour = o.installationsPerHour;
    config.feedbackPerHour = o.feedbackPerHour;
    config.reportsPerHour = o.reportsPerHour;
    config.feedbackCapBytes = o.feedbackCapBytes;
    config.reportCapBytes = o.reportCapBytes;
    config.idTokenKeys = o.idTokenKeys;
    config.idTokenProject = o.idTokenProject;
    if (o.pushServiceAccount) config.pushServiceAccount = *o.pushServiceAccount;

    // Signals are taken by one thread with sigwait, so stopping never runs in a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    auto store = openWithCatalogue(o);
    WebService service(config, *store);
    const int bound = service.bind(host, port);
    const bool v6 = host.find(':') != std::string::npos;
    std::cout << "listening on http://" << (v6 ? "[" + host + "]" : host) << ':' << bound << std::endl;

    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        service.stop();
    });
    const bool ok = service.run();
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    std::cerr << "orbitune-web: stopped" << std::endl;
    return ok ? 0 : 1;
}

}  // namespace

// Exit codes are 0 for success, 1 for a failure at run time and 2 for a bad command line.
// UsageError does not derive from std::exception, so it needs a handler of its own.
int main(int argc, char **argv) {
    try {
        const Options o = parseOptions(argc, argv);
        if (o.command == "import") return runImport(o);
        if (o.command == "stats") return runStats(o);
        if (o.command == "restore") return runRestore(o);
        return runServer(o);
    } catch (const UsageError &e) {
        if (!e.message.empty()) std::cerr << "orbitune-web: " << e.message << '\n';
        std::cerr << kUsage;
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "orbitune-web: " << e.what() << std::endl;
        return 1;
    }
}
