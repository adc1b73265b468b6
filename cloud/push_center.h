#pragma once
// Push messages. A signed-in game registers its device and gets a token issued here (only its digest is
// kept); it then holds a message stream open with that token and its player's id token. The operator's
// `push` sub-command queues a message in the data folder's outbox table (the folder is the operator's
// alone, mode 0700, so that is the sender's authentication); the running server picks queued messages up
// within a quarter of a second, hands them to the open streams of the addressed player (or of everyone)
// and records how many games got each, which the sub-command waits for and prints.
#include "event_hub.h"
#include "tree_query.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cloud {

class TreeStore;

class PushCenter {
public:
    static constexpr size_t kDevicesPerPlayer = 10;   // the oldest registration goes beyond this
    static constexpr size_t kMaxMessageBytes = 8192;

    PushCenter(TreeStore& store, EventHub::Limits limits);   // creates the tables when missing
    ~PushCenter();

    // Starts and stops the thread that watches the outbox.
    void start();
    void stop();

    // Answers the device's token: `previous` again when it is already this player's, else a fresh one.
    std::string registerDevice(const std::string& uid, const std::string& platform, const std::string& previous);
    bool ownsDevice(const std::string& uid, const std::string& token);

    // A stream for the player's registered device. Throws ApiError 403 for a token not his, 429 over the
    // limits per address and per account. A device has one stream: a new one ends the one before.
    std::shared_ptr<Listener> open(const std::string& uid, const std::string& token, const std::string& address,
                                   StreamSink sink);
    void close(const std::shared_ptr<Listener>& listener);
    void endAll();

    // The message checked and made ready to queue: title and body texts, data an object of text values.
    // Throws std::invalid_argument with the reason.
    static Json message(const std::string& title, const std::string& body, const std::string& dataJson);
    // The sub-command's side: queue for one player (or everyone, with an empty uid) and wait until a running
    // server has taken it. Answers the number of games reached, or nullopt when no server took it in time
    // (the message is then withdrawn).
    static std::optional<int> send(TreeStore& store, const std::string& uid, const Json& message,
                                   std::chrono::milliseconds wait);
    // Hands a message (its JSON text) to the open streams of one player, or of everyone with an empty uid;
    // answers how many games it reached.
    int deliver(const std::string& uid, const std::string& message);

private:
    struct Open {
        std::shared_ptr<Listener> listener;
        std::string digest;   // of the device's token
    };
    void watch();
    void deliverQueued();

    TreeStore& m_store;
    EventHub::Limits m_limits;
    std::mutex m_mutex;
    std::vector<Open> m_open;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watcher;
};

} // namespace cloud
