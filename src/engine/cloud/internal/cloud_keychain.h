#pragma once
// Where the refresh token is kept. The desktop keychain (the Secret Service on Linux) when one answers, one
// entry per data folder so test runs and the players of one machine never share it. A desktop without a
// keychain keeps it in a file of the data folder that only the player may read (0600 from the moment it
// exists), as desktop tools do when no secret service runs; once a keychain answers, the token moves into it
// and the file goes.
#include <QObject>
#include <QString>
#include <functional>

namespace orb::internal {

struct SecretPlace {
    QString key;  // the keychain entry
    QString file; // the private file used while no keychain answers
};

QString keychainService();
// The place of the refresh token of the session kept in `sessionFile`'s folder.
SecretPlace secretPlace(const QString& sessionFile);

enum class SecretStore { Unknown, Keychain, PrivateFile };
// Where the last read or write found or put the secret.
SecretStore lastSecretStore();

// `done` runs on the main thread (unless `context` is gone first): the secret, or "" when there is none.
void readSecret(const SecretPlace& place, QObject* context, std::function<void(const QString& secret)> done);
void writeSecret(const SecretPlace& place, const QString& secret);
void deleteSecret(const SecretPlace& place);

} // namespace orb::internal
