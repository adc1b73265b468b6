#include "standin_routes.h"

#include "api_error.h"
#include "id_tokens.h"

#include <httpcore/http_server.h>

#include <iostream>

namespace cloud {

namespace {
// registerStandinRoutes() takes the smaller of this and the caller's bodyLimit, so a larger
// server-wide limit has no effect on these routes.
constexpr size_t kMaxFormBytes = 16 * 1024;

// A '%' without two hex digits after it stays as it is: "a%20b+c" gives "a b c", while "5%" stays
// "5%".
std::string decoded(const std::string& raw)
{
    std::string out;
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == '+') {
            out += ' ';
        } else if (raw[k] == '%' && k + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[k + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[k + 2]))) {
            out += static_cast<char>(std::stoi(raw.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            out += raw[k];
        }
    }
    return out;
}

// Repeated fields (checkboxes) are joined with commas.
std::map<std::string, std::string> parseForm(const std::string& body)
{
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < body.size()) {
        size_t j = body.find('&', i);
        if (j == std::string::npos)
            j = body.size();
        const std::string pair = body.substr(i, j - i);
        const size_t eq = pair.find('=');
        // A piece without '=' is dropped, which also covers the empty piece in "a=1&&b=2".
        if (eq != std::string::npos) {
            // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value.
            // "s=a&s=b" gives "a,b"; an empty first value leaves no leading comma.
            std::string& slot = out[decoded(pair.substr(0, eq))];
            slot += (slot.empty() ? "" : ",") + decoded(pair.substr(eq + 1));
        }
        i = j + 1;
    }
    return out;
}

StandinRequest adapt(const httpcore::Request& req)
{
    StandinRequest r;
    r.method = req.method();
    r.path = req.path();
    r.address = req.remoteAddress();
    for (const auto& [name, value] : req.params())
        r.query.emplace(name, value);   // a repeated parameter counts once, the first time
    if (r.method == "POST")
        r.form = parseForm(req.body());
    const std::string auth(req.header("Authorization"));
    for (const char* scheme : {"Bearer ", "OAuth "})
        if (auth.rfind(scheme, 0) == 0)
            r.bearer = auth.substr(std::string(scheme).size());
    if (r.bearer.empty() && r.query.count("access_token"))
        r.bearer = r.query["access_token"];
    return r;
}

httpcore::Response reply(const StandinResponse& answer)
{
    httpcore::Response res = httpcore::Response::text(answer.status, answer.type, answer.body);
    res.header("Cache-Control", "no-store");
    if (!answer.location.empty())
        res.header("Location", answer.location);
    return res;
}

// An ApiError carries a status and text meant for the client; details of other exceptions go only
// to the log.
template <class F>
httpcore::Response guarded(F&& f)
{
    try {
        return reply(f());
    } catch (const ApiError& e) {
        return reply(StandinResponse::json(e.status(), nlohmann::json{{"error", e.what()}}.dump()));
    } catch (const std::exception& e) {
        std::cerr << "orbitune-cloud: internal error in a stand-in: " << e.what() << std::endl;
        return reply(StandinResponse::json(500, R"({"error":"Internal error"})"));
    }
}
} // namespace

std::optional<ProviderProfile> StandinVerifier::verify(const std::string& providerId, const std::string& token,
                                                       const std::string& nonce)
{
    if (providerId == "facebook.com")
        if (auto p = m_social.inspect(token))
            return p;
    if (providerId == "apple.com")
        if (auto p = m_apple.verify(token, nonce))
            return p;
    return m_fallback.verify(providerId, token, nonce);
}

// social and apple are declared first because invites and verifier are built from them; the
// verifier keeps references, so a copied Standins would still point into the original. The
// explicit length 32 keeps zero bytes in the key from cutting the string short, and needs a key of
// at least that size.
Standins::Standins(TreeStore& store, const DataFolder& folder, IdentityVerifier& fallback)
    : social(store, SocialStandin::Options{"orbitune-desktop", digestHex(std::string(
                                                                  reinterpret_cast<const char*>(folder.secretKey("social-app.key").data()), 32)),
                                           7200}),
      apple(store, folder.secretKey("apple-signing.key"), AppleStandin::Options{}),
      invites(store, social),
      verifier(social, apple, fallback)
{
}

void registerStandinRoutes(httpcore::Server& http, Standins& standins, size_t bodyLimit,
                           std::function<std::string(const httpcore::Request&)> playerOf)
{
    auto provider = [&standins](httpcore::Request& req) {
        return guarded([&] {
            const StandinRequest r = adapt(req);
            return r.path.rfind("/apple/", 0) == 0 ? standins.apple.handle(r) : standins.social.handle(r);
        });
    };
    for (const char* pattern : {R"(/social/.*)", R"(/apple/.*)"})
        for (const char* method : {"GET", "POST", "DELETE"})
            http.route({.method = method, .pattern = pattern, .bodyLimit = std::min(bodyLimit, kMaxFormBytes), .handle = provider});
    http.route({.method = "POST",
                .pattern = "/v1/functions/redeemInvite",
                .bodyLimit = std::min(bodyLimit, kMaxFormBytes),
                .handle = [&standins, playerOf](httpcore::Request& req) {
                    return guarded([&] {
                        const std::string uid = playerOf(req);
                        if (uid.empty())
                            throw ApiError(401, "Permission denied");
                        // Malformed JSON does not throw here: it reaches redeem() as a discarded
                        // value, after the caller's sign-in was checked.
                        const nlohmann::json body = nlohmann::json::parse(req.body(), nullptr, false);
                        return StandinResponse::json(200, standins.invites.redeem(uid, body).dump());
                    });
                }});
}

} // namespace cloud
