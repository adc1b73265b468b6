#include "app/autoplaysignin.h"

#include "accounts/authmodel.h"
#include "accounts/facebookmanager.h"
#include "engine/base/log.h"
#include "engine/device/device.h"
#include "engine/net/http.h"

#include <QPointer>

namespace orb {

namespace {
Task<int> afterMerge(QPointer<AuthModel> auth, int code)
{
    if (code == 0 && auth)
        co_await auth->mergeDone();
    co_return code;
}
} // namespace

Task<int> signInForAutoplay(QString account)
{
    QPointer<AuthModel> auth = AuthModel::Instance();
    if (!auth)
        co_return -1;
    if (account.startsWith(QLatin1String("email:"))) {
        const QString rest = account.mid(6);
        const int colon = int(rest.indexOf(u':'));
        const QString email = rest.left(colon);
        const QString password = colon < 0 ? QString() : rest.mid(colon + 1);
        if (colon <= 0 || password.isEmpty()) {
            log::error(QStringLiteral("--sign-in email: needs an address and a password (email:ADDRESS:PASSWORD)"));
            co_return -1;
        }
        int code = co_await auth->SigninWithEmailCredentialAsync(email, password);
        if (code == int(AuthErrorCode::UserNotFound) && auth) {
            UserLoginDetails form;
            form.email = email;
            form.password = password;
            form.name = email.section(u'@', 0, 0).left(32);
            form.photoUrl = QStringLiteral("Graphics/Avatar/female/1");
            form.gender = QStringLiteral("f");
            code = co_await auth->CreateUserWithEmailAsync(form);
        }
        co_return co_await afterMerge(auth, code);
    }
    if (account.startsWith(QLatin1String("social:"))) {
        const QString user = account.mid(7);
        FacebookManager* facebook = FacebookManager::Instance();
        if (user.isEmpty() || !facebook) {
            log::error(QStringLiteral("--sign-in social: needs a test user (social:TESTUSER)"));
            co_return -1;
        }
        // No person at the page: its redirects are followed, the test user given as the hint.
        Device::instance().setBrowser([](const QUrl& url) {
            HttpClient::instance().get(url);
            return true;
        });
        facebook->setLoginHint(user);
        const int code = co_await facebook->LoginToFaceBook();
        co_return co_await afterMerge(auth, code);
    }
    log::error(QStringLiteral("--sign-in takes email:ADDRESS:PASSWORD or social:TESTUSER"));
    co_return -1;
}

QString autoplayPlayerTag()
{
    const AuthModel* auth = AuthModel::Instance();
    return auth && auth->IsLoggedIn() ? QStringLiteral(" player=") + auth->UserLoginDetails.userId : QStringLiteral(" player=guest");
}

} // namespace orb
