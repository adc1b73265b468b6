#pragma once
// The refresh token lives in the desktop keychain (the Secret Service on Linux), never in a file. One entry
// per data folder, so test runs and the players of one machine never share it. When no keychain answers,
// the log says so once and the session lasts for this run only: there is no clear-text fallback.
#include <QObject>
#include <QString>
#include <functional>

namespace orb::internal {

QString keychainService();
// The entry that keeps the refresh token of the session kept in `sessionFile`'s folder.
QString keychainKey(const QString& sessionFile);

// `done` runs on the main thread (unless `context` is gone first): the secret, or "" when there is none or
// the keychain cannot be reached.
void readSecret(const QString& key, QObject* context, std::function<void(const QString& secret)> done);
void writeSecret(const QString& key, const QString& secret);
void deleteSecret(const QString& key);

} // namespace orb::internal
