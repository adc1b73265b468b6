#pragma once
// SignInWithApple: the Sign in with Apple login on the desktop — the provider's authorization page in the
// browser, the code exchanged for a signed id token bound to a fresh nonce. The game hands the token and
// the nonce to the auth service, which checks both; the name and address reported here are not trusted.
#include <QString>

#include "engine/scene/component.h"
#include "engine/time/task.h"

namespace orb {

struct SignInWithAppleSettings {
    Q_GADGET
    Q_PROPERTY(QString ServiceId MEMBER ServiceId)
    Q_PROPERTY(QString Endpoint MEMBER Endpoint)
public:
    QString ServiceId = QStringLiteral("com.Zantor.Orbitune.signin");
    QString Endpoint;   // empty: the hosted services' address + "/apple/auth/"
};

struct AppleLoginResult {
    QString idToken;      // empty when the login did not complete
    QString rawNonce;     // the nonce whose hash the token carries
    QString displayName, email;
};

class SignInWithApple : public Component {
    Q_OBJECT
public:
    void configure(const SignInWithAppleSettings& s) { settings_ = s; }
    Task<AppleLoginResult> Login();
    // A test account to sign in as without a person (the autoplayer).
    void setLoginHint(const QString& hint) { loginHint_ = hint; }

private:
    SignInWithAppleSettings settings_;
    QString loginHint_;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::SignInWithAppleSettings)
