#pragma once
// Installation ids the service hands out and later recognises as its own: a random part and a
// keyed hash of it, the key made once per data folder (never in the repository, never sent).
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace orbitune::web {

class InstallationIds {
public:
    // The key in dataDir/installation.key, made (mode 0600) when missing. Replicas sharing the
    // folder agree on it; throws std::runtime_error when it can be neither read nor made.
    explicit InstallationIds(const std::filesystem::path &dataDir);

    // A new id: 54 of [A-Za-z0-9_-].
    std::string issue() const;
    // True only for ids issue() made with this key.
    bool recognises(std::string_view id) const;

private:
    std::string signatureOf(std::string_view nonce) const;
    std::array<unsigned char, 32> key_{};
};

}  // namespace orbitune::web
