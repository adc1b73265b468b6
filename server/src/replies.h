#pragma once
// The service's JSON answers: a body, or {"error": message} with its status.
#include <httpcore/http_server.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orbitune::web {

inline httpcore::Response jsonReply(int status, const nlohmann::json &body) {
    return httpcore::Response::json(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

inline httpcore::Response errorReply(int status, std::string_view message) {
    return jsonReply(status, nlohmann::json{{"error", std::string(message)}});
}

}  // namespace orbitune::web
