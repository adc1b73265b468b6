#pragma once
// The server's data folder: the database file, the signing keys (made on first use, readable by the owner
// only), the password-reset outbox and the optional operator key. Nothing secret is ever logged.
#include "rsa_key.h"

#include <optional>
#include <string>
#include <vector>

namespace cloud {

class DataFolder {
public:
    explicit DataFolder(std::string dir);   // creates the folder (0700) when missing

    const std::string& dir() const { return m_dir; }
    std::string databaseFile() const { return m_dir + "/cloud.db"; }
    std::string outboxFile() const { return m_dir + "/outbox.txt"; }

    // 32 random bytes kept in the named file; created 0600 when missing.
    std::vector<unsigned char> secretKey(const std::string& name) const;
    // An RSA private key kept as PEM in the named file; made (2048 bits, 0600) when missing.
    RsaKey rsaKey(const std::string& name) const;
    // The operator's key: ORBITUNE_CLOUD_ADMIN_KEY, else the file "admin.key"; none when neither is set.
    std::optional<std::string> adminKey() const;
    void appendToOutbox(const std::string& mail) const;

private:
    std::string m_dir;
};

} // namespace cloud
