#include "accounts/signinwithapple.h"

#include "accounts/authmodel.h"
#include "engine/net/browserauth.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"

namespace orb {

Task<AppleLoginResult> SignInWithApple::Login()
{
    QString base = settings_.Endpoint;
    if (base.isEmpty()) {
        const QString cloud = Settings::instance().cloudUrl();
        base = cloud.isEmpty() ? QString() : cloud + (cloud.endsWith(u'/') ? QString() : QStringLiteral("/")) + QStringLiteral("apple/auth/");
    }
    if (!base.endsWith(u'/'))
        base += u'/';
    AppleLoginResult out;
    out.rawNonce = randomUrlSafe(24);
    BrowserAuthRequest request;
    request.onNoBrowser = [] {
        if (AuthModel* auth = AuthModel::Instance())
            auth->ShowNoBrowserNotice();
    };
    request.authorizeUrl = QUrl(base + QStringLiteral("authorize"));
    request.tokenUrl = QUrl(base + QStringLiteral("token"));
    request.clientId = settings_.ServiceId;
    request.scope = QStringLiteral("name email");
    request.extraParams.append({QStringLiteral("nonce"), sha256UrlSafe(out.rawNonce)});
    if (!loginHint_.isEmpty())
        request.extraParams.append({QStringLiteral("login_hint"), loginHint_});
    const BrowserAuthResult r = co_await authorizeInBrowser(request);
    if (!r.ok()) {
        log::info(QStringLiteral("Sign in with Apple did not complete"));
        co_return AppleLoginResult{};
    }
    out.idToken = r.token.value(QStringLiteral("id_token")).toString();
    out.displayName = r.token.value(QStringLiteral("name")).toString();
    out.email = r.token.value(QStringLiteral("email")).toString();
    co_return out;
}

} // namespace orb
