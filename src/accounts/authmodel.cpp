#include "accounts/authmodel.h"

#include <QMetaObject>
#include <QPointer>

#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/cloud/cloudapp.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/settings.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
const QString kAppName = QString::fromLatin1(CloudApp::kDefaultName);
}

AuthModel::~AuthModel()
{
    if (auth)
        QObject::disconnect(auth, nullptr, this, nullptr);
    auth = nullptr;
    SingleInstance<AuthModel>::release(this);
}

AuthModel* AuthModel::Instance()
{
    return SingleInstance<AuthModel>::Instance();
}

void AuthModel::awake()
{
    if (!SingleInstance<AuthModel>::claim(this)) {
        destroyNode();
        return;
    }
}

void AuthModel::start()
{
    uiController = SceneManager::instance().findObjectOfType<UIController>();
}

void AuthModel::InitializeAuth(bool enableAuth)
{
    if (!enableAuth) {
        log::info(QStringLiteral("Auth service is disabled"));
        return;
    }
    log::info(QStringLiteral("Auth service is enabled"));
    auth = &AuthClient::instance();
    const CloudAppOptions options = CloudApp::isCreated() ? CloudApp::options() : CloudAppOptions{};
    const QUrl url = options.serviceUrl.isEmpty() ? QUrl(Settings::instance().cloudUrl()) : options.serviceUrl;
    QObject::disconnect(auth, nullptr, this, nullptr);
    QObject::connect(auth, &AuthClient::stateChanged, this, &AuthModel::AuthStateChanged);
    QObject::connect(auth, &AuthClient::idTokenChanged, this, [this] {
        // The game does nothing with the token; fetching it keeps it fresh.
        if (auth && auth->currentUser() && !fetchingToken)
            auth->idToken(false);
    });
    auth->configure(url, options.apiKey, Paths::dataDir() + QStringLiteral("/cloud-session.json"));
}

void AuthModel::ClearAuth()
{
    if (!auth)
        return;
    QObject::disconnect(auth, nullptr, this, nullptr);
    auth->release();
    auth = nullptr;
}

void AuthModel::AuthStateChanged()
{
    if (DataBaseModel* db = DataBaseModel::Instance()) {
        db->GetNotificationIfAny([self = QPointer<AuthModel>(this)](std::optional<NotificationDataRecived> notice) {
            if (self && notice)
                emit self->updateNotificationReceived(*notice);
        });
    }
    if (!auth)
        return;
    const std::optional<AuthUser> previous = userByAuth.value(kAppName);
    const std::optional<AuthUser> current = auth->currentUser();
    const QString previousId = previous ? previous->uid : QString();
    const QString currentId = current ? current->uid : QString();
    if (previousId == currentId)
        return;
    userByAuth.insert(kAppName, current);
    if (!current) {
        if (previous)
            log::info(QStringLiteral("Signed out ") + previousId);
        emit userSignedOut();
        return;
    }
    // What the database needs at once; the user data sync fills in the rest of the details.
    UserLoginDetails.isLoggedIn = true;
    UserLoginDetails.userId = current->uid;
    UserLoginDetails.email = current->email;
    if (!current->displayName.isEmpty())
        UserLoginDetails.name = current->displayName;
    else if (!signinDisplayName.isEmpty())
        UserLoginDetails.name = signinDisplayName;
    emit userSignedIn(current->uid);
}

Task<void> AuthModel::CreateUserWithEmailAsync(orb::UserLoginDetails userLogin)
{
    log::info(QStringLiteral("Attempting to create user %1...").arg(userLogin.email));
    signinDisplayName = userLogin.name;
    if (!auth) {
        log::warning(QStringLiteral("Auth service is disabled"));
        emit signUpFailed();
        co_return;
    }
    QPointer<AuthModel> self(this);
    const AuthResult created = co_await auth->createUserWithEmailAndPassword(userLogin.email, userLogin.password);
    if (!self)
        co_return;
    if (LogTaskCompletion(created, QStringLiteral("User Creation")) != 0) {
        emit signUpFailed();
        co_return;
    }
    co_await UpdateUserProfileAsync(userLogin.name);
    if (!self)
        co_return;
    if (DataController* data = DataController::Instance())
        data->setLoginProvider(enumName(EnumProviders::email));
}

Task<void> AuthModel::SigninWithEmailCredentialAsync(QString email, QString password)
{
    log::info(QStringLiteral("Attempting to sign in as %1...").arg(email));
    if (!auth) {
        log::warning(QStringLiteral("Auth service is disabled"));
        co_return;
    }
    QPointer<AuthModel> self(this);
    const AuthResult result = co_await auth->signInWithCredential(AuthCredential::fromEmail(email, password));
    if (self)
        co_await HandleSignInWithSignInResultAsync(result, EnumProviders::email, {}, {});
}

Task<void> AuthModel::HandleSignInWithSignInResultAsync(AuthResult result, EnumProviders providerEnum,
                                                        orb::UserLoginDetails addtionalUserData, QString accessToken)
{
    Q_UNUSED(addtionalUserData);
    Q_UNUSED(accessToken);
    const int code = LogTaskCompletion(result, QStringLiteral("Sign-in"));
    if (code != 0)
        co_return;   // the error dialog has been shown
    QMetaObject::invokeMethod(this, [this, providerEnum] {
        if (DataController* data = DataController::Instance())
            data->setLoginProvider(enumName(providerEnum));
        if (uiController)
            uiController->OnClick_CloseAllButSticky();
    }, Qt::QueuedConnection);
}

Task<void> AuthModel::UpdateUserProfileAsync(QString newDisplayName, QString photoUrl)
{
    if (!auth || !auth->currentUser()) {
        log::info(QStringLiteral("Not signed in: cannot update the user profile"));
        co_return;
    }
    log::info(QStringLiteral("Updating user profile"));
    QPointer<AuthModel> self(this);
    const AuthResult r = co_await auth->updateProfile(newDisplayName, photoUrl);
    if (self && LogTaskCompletion(r, QStringLiteral("User profile")) == 0) {
        log::info(newDisplayName);
        log::info(QStringLiteral("Profile updated"));
    }
}

int AuthModel::LogTaskCompletion(const AuthResult& result, const QString& operation)
{
    if (result.canceled) {
        log::info(operation + QStringLiteral(" canceled."));
        return 0;
    }
    if (!result.errors.isEmpty()) {
        log::info(operation + QStringLiteral(" encountered an error."));
        int code = 0;
        for (const AuthError& e : result.errors) {
            int c = int(e.code);
            if (c == -1 && e.message.contains(QStringLiteral("An account already exists with the same email")))
                c = int(AuthErrorCode::AccountExistsWithDifferentCredentials);
            ErrorPopUpMessage(c);
            log::info(QStringLiteral("AuthError.%1: %2 %3").arg(authErrorName(AuthErrorCode(c))).arg(c).arg(e.message));
            code = c;
        }
        return code;
    }
    log::info(operation + QStringLiteral(" completed"));
    return 0;
}

int AuthModel::ErrorPopUpMessage(int code)
{
    log::info(QStringLiteral("Error detected: %1").arg(code));
    return GetErrorByErrorCode(code);
}

int AuthModel::GetErrorByErrorCode(int code)
{
    const DataController* data = DataController::Instance();
    const QString text = ErrorText(code, data ? data->SelectedLanguage() : QString());
    showDialogLater(text);
    log::info(QStringLiteral("Message: ") + text);
    return code;
}

QString AuthModel::ErrorText(int code, const QString& language)
{
    struct Texts {
        const char* english;
        const char* spanish;
    };
    static const QHash<int, Texts> table = {
        {4, {"The supplied auth credential is malformed or has expired.", nullptr}},
        {6, {"The account already exists with different credentials",
             "Ya existe una cuenta con la misma dirección de correo electrónico pero diferentes credenciales de inicio de "
             "sesión. Inicie sesión con un proveedor asociado con esta dirección de correo electrónico."}},
        {8, {"The account with that email already exists", "Ya existe la cuenta con ese correo electrónico"}},
        {11, {"Invalid email", "Correo electronico invalido"}},
        {12, {"The password is incorrect", "El password es incorrecto"}},
        {14, {"There is no user record corresponding to this email", "No hay registro de usuario correspondiente a este correo electrónico"}},
        {23, {"The password is weak", "El password es debil"}},
        {37, {"E-mail is required", "Hace falta el correo electrónico"}},
        {38, {"The password is required", "Hace falta el Password"}},
    };
    const Texts fallback{"A bizzare error occurred", "Se produjo un error bizzare"};
    const Texts t = table.value(code, fallback);
    const bool spanish = language == QLatin1String("Spanish") && t.spanish;
    return QString::fromUtf8(spanish ? t.spanish : t.english);
}

void AuthModel::showDialogLater(const QString& text)
{
    QMetaObject::invokeMethod(this, [this, text] {
        if (uiController)
            uiController->InstantiateDialogPopUp(text, EnumDialogMessageType::Alert);
    }, Qt::QueuedConnection);
}

} // namespace orb
