#pragma once
// The small request and answer that the provider stand-ins (the social network, Sign in with Apple) speak,
// so that they do not depend on the HTTP library: standin_routes.cpp adapts the server's requests to these.
#include <map>
#include <string>

namespace cloud {

struct StandinRequest {
    std::string method;
    std::string path;                            // decoded, e.g. "/social/graph/me"
    std::map<std::string, std::string> query;    // decoded query parameters
    std::map<std::string, std::string> form;     // decoded form body fields (POST)
    std::string bearer;                          // the token of "Authorization: Bearer ..." (or access_token=)
    std::string address;                         // the client's network address
};

struct StandinResponse {
    int status = 200;
    std::string type = "application/json; charset=utf-8";
    std::string body;
    std::string location;   // a redirect's target
    static StandinResponse json(int status, const std::string& body) { return {status, "application/json; charset=utf-8", body, {}}; }
    static StandinResponse html(const std::string& body) { return {200, "text/html; charset=utf-8", body, {}}; }
    static StandinResponse redirect(const std::string& to) { return {302, "text/plain; charset=utf-8", "", to}; }
};

// A query or form field; empty when it is missing.
std::string param(const std::map<std::string, std::string>& fields, const char* name);
// Text for an HTML page or attribute.
std::string htmlEscape(const std::string& text);
// a=b&c=d with every value percent-encoded.
std::string urlEncode(const std::string& text);

} // namespace cloud
