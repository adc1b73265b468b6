#pragma once
// An httplib server whose stop also ends its kept-alive connections at once. The library waits
// out each idle connection's keep-alive timeout (seconds) before a stop completes; this one
// serves each connection with its own loop that also watches a wake-up descriptor.
#include <httplib.h>

namespace orbitune::web::internal {

class StoppableServer : public httplib::Server {
public:
    StoppableServer();
    ~StoppableServer() override;

    // Makes every connection that waits for its client close, now and from now on; a response
    // being written still goes out while the client takes it. Safe from any thread. Stopping the
    // accept loop is still stop()'s job.
    void disconnectClients();

private:
    bool process_and_close_socket(socket_t sock) override;

    int wakeFd_ = -1;  // an eventfd, readable from the first disconnectClients() on
};

}  // namespace orbitune::web::internal
