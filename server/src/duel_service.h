#pragma once
// The duel routes of the web service (/api/duels…): who is asking (an ID token), the limits, the
// store's transactions around the rules of duels.h, and the event streams that show a player the
// other's progress live, fed by the store's change notices (from every replica on PostgreSQL).
#include <httpcore/http_server.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "id_tokens.h"
#include "push_sender.h"
#include "question_index.h"
#include "store.h"

namespace orbitune::web {

struct DuelLimits {
    int openPerPlayer = 20;                 // waiting or open duels a player is in
    int newPerPlayerPerHour = 30;           // duels and rematches a player starts
    int codeAttemptsPerAddressPerHour = 20; // joins by code from one address (IPv6: /64)
    std::size_t streamsPerAccount = 4;
    std::size_t streamsPerAddress = 8;
    std::size_t streams = 10'000;           // in all, per process
    std::size_t streamQueueBytes = 64 * 1024;  // a reader this far behind is cut off
    std::chrono::milliseconds keepAlive{15'000};
    std::chrono::seconds streamLifetime{3600};  // then the client connects again
};

class DuelService {
public:
    // Without a verifier duels are not configured: every duel route answers 503. With `push`, a
    // named opponent gets a message on his games. `nowMs` is the service's clock; `clientKey` names
    // a request's client for the per-address limits.
    DuelService(Store &store, QuestionCache &questions, std::unique_ptr<IdTokenVerifier> verifier,
                std::unique_ptr<PushSender> push, std::function<std::int64_t()> nowMs,
                std::function<std::string(const httpcore::Request &)> clientKey, DuelLimits limits = {});
    ~DuelService();
    DuelService(const DuelService &) = delete;
    DuelService &operator=(const DuelService &) = delete;

    void addRoutes(httpcore::Server &server);
    // Ends every stream (the server stops).
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orbitune::web
