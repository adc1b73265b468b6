#pragma once
// Push messages to a player's games ("Ann challenged you"), sent the way a server sends through the
// hosted messaging service: as a service account (its JSON key file), trading a signed assertion
// for an access token (OAuth2 JWT-bearer grant at the file's token_uri), then posting the message to
// the player's topic. Sending runs on a thread of its own from a bounded queue, so no request waits
// for it and a messaging service that is slow or down costs a log line, not a worker.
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

namespace orbitune::web {

struct PushMessage {
    std::string uid;  // the player; the message goes to the topic "user-UID"
    std::string title, body;
    std::map<std::string, std::string> data;
};

class PushSender {
public:
    // Reads the service account file (which must not be readable by others: it holds a private
    // key). Messages go to `messagesBase` (default: the origin of the file's token_uri), at
    // /v1/projects/PROJECT/messages:send. Throws std::runtime_error for an unusable file.
    PushSender(const std::filesystem::path &serviceAccountFile, std::function<std::int64_t()> nowSeconds,
               std::string messagesBase = {});
    ~PushSender();
    PushSender(const PushSender &) = delete;
    PushSender &operator=(const PushSender &) = delete;

    // Queues a message; never waits. Beyond the queue's bound the message is dropped and logged.
    void send(PushMessage message);

private:
    struct Account;
    void loop();
    bool deliver(const PushMessage &message);
    std::string accessToken();

    std::unique_ptr<Account> account_;
    const std::function<std::int64_t()> now_;
    std::string messagesBase_;
    std::string token_;
    std::int64_t tokenExpires_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<PushMessage> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orbitune::web
