#include "data_folder.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace cloud {

DataFolder::DataFolder(std::string dir) : m_dir(std::move(dir))
{
    // A repeated start returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to start");
    // An existing folder is accepted with the mode it already has.
    if (::mkdir(m_dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create data folder " + m_dir + ": " + std::strerror(errno));
}

namespace {

std::mutex creatingKeys;

// Writes a key file whole (0600, flushed) under its final name, so a crash never leaves half a key.
void writeKeyFile(const std::string& file, const void* data, size_t size)
{
    const std::string tmp = file + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot write key file " + file);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), file.c_str()) != 0)
        throw std::runtime_error("cannot write key file " + file);
}

} // namespace

std::vector<unsigned char> DataFolder::secretKey(const std::string& name) const
{
    std::lock_guard lk(creatingKeys);
    const std::string file = m_dir + "/" + name;
    std::vector<unsigned char> key(32);
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        ssize_t n = ::read(fd, key.data(), key.size());
        ::close(fd);
        if (n != static_cast<ssize_t>(key.size()))
            throw std::runtime_error("key file " + file + " is damaged");
        return key;
    }
    randombytes_buf(key.data(), key.size());
    writeKeyFile(file, key.data(), key.size());
    return key;
}

RsaKey DataFolder::rsaKey(const std::string& name) const
{
    std::lock_guard lk(creatingKeys);
    const std::string file = m_dir + "/" + name;
    if (std::ifstream in{file, std::ios::binary}) {
        const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            RsaKey key = RsaKey::fromPem(pem);
            if (key.hasPrivate())
                return key;
        } catch (const std::invalid_argument&) {
        }
        throw std::runtime_error("key file " + file + " is damaged");
    }
    RsaKey key = RsaKey::generate();
    const std::string pem = key.privatePem();
    writeKeyFile(file, pem.data(), pem.size());
    return key;
}

std::optional<std::string> DataFolder::adminKey() const
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("ORBITUNE_CLOUD_ADMIN_KEY"); env && *env)
        return std::string(env);
    std::ifstream in(m_dir + "/admin.key");
    std::string key;
    if (in && std::getline(in, key) && !key.empty())
        return key;
    return std::nullopt;
}

void DataFolder::appendToOutbox(const std::string& mail) const
{
    int fd = ::open(outboxFile().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open the outbox");
    // A short write counts as a failure, though its bytes stay in the file.
    bool ok = ::write(fd, mail.data(), mail.size()) == static_cast<ssize_t>(mail.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write the outbox");
}

} // namespace cloud
