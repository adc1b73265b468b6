#pragma once
// Sign-in through a provider's authorization page in the system browser: the authorization code flow with
// PKCE (S256) and a random state value, answered on a loopback address that only this run listens on
// (127.0.0.1, a free port, one path). The code is exchanged at the provider's token endpoint with the
// verifier. Codes, verifiers and tokens never reach the log.
#include "engine/time/task.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace orb {

struct BrowserAuthRequest {
    QUrl authorizeUrl;                          // the provider's authorization page
    QUrl tokenUrl;                              // its token endpoint; empty for a dialog answered by the redirect
    QString clientId;
    QString scope;
    QList<QPair<QString, QString>> extraParams; // e.g. nonce, login_hint
    int timeoutSeconds = 300;                   // how long the player may take in the browser
    // When no browser opens the page: its address is put on the clipboard and this is told, so the player can
    // be asked to open it by hand; the flow goes on waiting for the answer. Without it the flow fails at once.
    std::function<void()> onNoBrowser;
};

struct BrowserAuthResult {
    bool canceled = false;      // no answer in time, or the player declined
    QString error;              // what went wrong otherwise ("" on success)
    QVariantMap token;          // the token endpoint's answer (access_token, id_token, ...), or a dialog's redirect
    bool ok() const { return !canceled && error.isEmpty(); }
};

// Runs the whole flow; completes once the token endpoint has answered, or on failure.
Task<BrowserAuthResult> authorizeInBrowser(BrowserAuthRequest request);

// base64url without padding of random bytes, and of the SHA-256 of a text (the PKCE challenge, a nonce hash).
QString randomUrlSafe(int bytes);
QString sha256UrlSafe(const QString& text);

} // namespace orb
