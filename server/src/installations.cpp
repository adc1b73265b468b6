#include "installations.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orbitune::web {
namespace {

constexpr const char *kKeyFile = "installation.key";
constexpr size_t kNonceBytes = 16;      // 22 characters
constexpr size_t kSignatureBytes = 24;  // 32 characters

std::string base64url(const unsigned char *bytes, size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool readKey(const std::filesystem::path &file, std::array<unsigned char, 32> &key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(key.size()))
        throw std::runtime_error("the installation key " + file.string() + " is damaged; remove it to make a new one");
    return true;
}

}  // namespace

InstallationIds::InstallationIds(const std::filesystem::path &dataDir) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    const std::filesystem::path file = dataDir / kKeyFile;
    if (readKey(file, key_)) return;
    // Written whole under a temporary name, then linked into place: replicas starting together
    // end up with one key, whoever links first.
    std::array<unsigned char, 32> fresh{};
    randombytes_buf(fresh.data(), fresh.size());
    const std::filesystem::path temp = dataDir / (std::string(kKeyFile) + "." + std::to_string(::getpid()) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
    const bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    if (!linked || !readKey(file, key_)) throw std::runtime_error("cannot make the installation key " + file.string());
}

std::string InstallationIds::signatureOf(std::string_view nonce) const {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char *>(nonce.data()), nonce.size(), key_.data());
    return base64url(mac, kSignatureBytes);
}

std::string InstallationIds::issue() const {
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    const std::string text = base64url(nonce, sizeof nonce);
    return text + signatureOf(text);
}

bool InstallationIds::recognises(std::string_view id) const {
    const size_t nonceChars = 22, signatureChars = 32;
    if (id.size() != nonceChars + signatureChars) return false;
    const std::string expected = signatureOf(id.substr(0, nonceChars));
    return sodium_memcmp(expected.data(), id.data() + nonceChars, signatureChars) == 0;
}

}  // namespace orbitune::web
