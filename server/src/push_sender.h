#pragma once
// Push messages to a player's games ("Ann challenged you") and each player's duel record in the hosted
// database, sent the way a server sends to the hosted services: as a service account (its JSON key
// file), trading a signed assertion for an access token (OAuth2 JWT-bearer grant at the file's
// token_uri, messaging and database scopes), then posting the message to the player's topic or
// putting the record at users/UID/duels. Sending runs on a thread of its own from a bounded queue, so
// no request waits for it and a service that is slow or down costs a log line, not a worker.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace orbitune::web {

struct PushMessage {
    std::string uid;  // the player; the message goes to the topic "user-UID"
    std::string title, body;
    std::map<std::string, std::string> data;
};

// A player's duel totals as the web service's store counts them; a later write replaces an earlier one.
struct DuelTotals {
    std::string uid;
    int won = 0, lost = 0, drawn = 0;
};

class PushSender {
public:
    // Reads the service account file (which must not be readable by others: it holds a private
    // key). Messages go to `messagesBase` (default: the origin of the file's token_uri), at
    // /v1/projects/PROJECT/messages:send, and duel records to the database at the same origin.
    // Throws std::runtime_error for an unusable file.
    PushSender(const std::filesystem::path &serviceAccountFile, std::function<std::int64_t()> nowSeconds,
               std::string messagesBase = {});
    ~PushSender();
    PushSender(const PushSender &) = delete;
    PushSender &operator=(const PushSender &) = delete;

    // Queues a message; never waits. Beyond the queue's bound the message is dropped and logged.
    void send(PushMessage message);
    // Queues a player's new duel totals, the same way; a failed write is tried a few times, then logged.
    void writeRecord(DuelTotals totals);

private:
    struct Account;
    using Job = std::variant<PushMessage, DuelTotals>;
    void enqueue(Job job);
    void loop();
    bool deliver(const PushMessage &message);
    bool deliver(const DuelTotals &totals);
    // Waits up to `seconds` on the sender's thread; false when the sender is stopping.
    bool pause(int seconds);
    std::string accessToken();

    std::unique_ptr<Account> account_;
    const std::function<std::int64_t()> now_;
    std::string messagesBase_;
    std::string token_;
    std::int64_t tokenExpires_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orbitune::web
