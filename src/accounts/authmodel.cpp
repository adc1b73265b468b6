#include "accounts/authmodel.h"

#include <QMetaObject>

#include "accounts/databasemodel.h"
#include "accounts/facebookmanager.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/cloud/cloudapp.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/richtext.h"
#include "engine/base/settings.h"
#include "accounts/playertopbar.h"

namespace orb {

namespace {
// The key under which userByAuth remembers the last user seen.
const QString kAppName = QString::fromLatin1(CloudApp::kDefaultName);

bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// The provider lives in DataController, not in this class. Without a controller a write is dropped
// and loginProvider() reads as empty.
void setLoginProvider(const QString& provider)
{
    if (DataController* data = DataController::Instance())
        data->setLoginProvider(provider);
}

QString loginProvider()
{
    const DataController* data = DataController::Instance();
    return data ? data->LoginProvider() : QString();
}
} // namespace

// The client is a shared instance that can still signal, so its connections are cut before this
// object's members go away.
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
    if (!facebookManager)
        facebookManager = FacebookManager::Instance();
}

// When auth is disabled the client pointer is not set here, and methods that need it return early.
// Otherwise the address comes from the cloud app's options, falling back to the settings when the
// app has not been created or its address is empty.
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
    // Dropping earlier connections first means a second call does not make each signal run its
    // handler twice.
    QObject::disconnect(auth, nullptr, this, nullptr);
    QObject::connect(auth, &AuthClient::stateChanged, this, &AuthModel::AuthStateChanged);
    QObject::connect(auth, &AuthClient::idTokenChanged, this, [this] {
        // The game does nothing with the token; fetching it keeps it fresh.
        if (auth && auth->currentUser() && !fetchingToken)
            auth->idToken(false);
    });
    // Configured after the signals are connected, so a state change it sets off is not missed.
    auth->configure(url, options.apiKey, Paths::dataDir() + QStringLiteral("/cloud-session.json"));
}

// Disconnecting before release keeps the client's last signals from reaching this object. The
// session details held here are left as they are.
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
    if (previousId == currentId) {
        // Nobody came back although the preferences hold an account's progress (its session could not be
        // restored): the player is a guest, with a guest's progress as after a sign-out.
        if (!current && !loginProvider().isEmpty()) {
            log::info(QStringLiteral("The last session could not be restored: playing as a guest"));
            resetToGuest();
        }
        // Nobody new: a guest at start-up gets the start hint and the bonus timer.
        const DataController* data = DataController::Instance();
        emit guestAtStart(!current && data && data->UserLevel() == 1);
        return;
    }
    userByAuth.insert(kAppName, current);
    if (!current) {
        if (previous)
            log::info(QStringLiteral("Signed out ") + previousId);
        // The service ended the session (revoked, or the account is gone): the game follows, so that
        // IsLoggedIn never claims a session that no longer exists.
        if (UserLoginDetails.isLoggedIn)
            resetToGuest();
        return;
    }
    emit sessionBegan();
    orb::UserLoginDetails details;
    details.isLoggedIn = true;
    details.userId = current->uid;
    details.email = current->email;
    details.name = current->displayName;
    UserLoginDetails = details;
    player_.begin();
    emit sessionChanged();
    merge_ = LoadUserDataFromDBOrUpdateDBFromLocalData(current->uid);

    if (isBlank(loginProvider())) {
        const QString id = GetUserProviderFromFirebaseUser(*current);
        if (!id.isEmpty())
            SetProviderByUserFireaseSavedProvider(id);
    }
    [](QPointer<AuthModel> self, AuthUser user) -> Task<void> {
        co_await self->player_.watch(self->CheckAndSetUserProviderIncasePrefsDeleted(user.email));
        const QString provider = loginProvider();
        if (provider == QLatin1String("email"))
            self->PopulateUserDataEmailLogin(user);
        else if (provider == QLatin1String("facebook")) {
            self->PopulateFacebookLoginAsync(user, std::nullopt);
            if (self->facebookManager)
                self->facebookManager->RestoreLogin(); // a restored player: his Facebook login and invitations
        }
        else if (provider == QLatin1String("apple"))
            self->PopulateAppleLoginAsync(user);
        emit self->menusToClose();
    }(this, *current);
}

// Takes the first entry, while DisplayProvidersForEmail takes the last. An account without
// provider data gives an empty string, which the caller skips.
QString AuthModel::GetUserProviderFromFirebaseUser(const AuthUser& user)
{
    return user.providerData.isEmpty() ? QString() : user.providerData.first().providerId;
}

// Matches on part of the id, so "facebook.com" is saved as "facebook" and "password" as "email".
// An id that fits none of the three leaves the saved provider as it was, though the log line is
// still written.
void AuthModel::SetProviderByUserFireaseSavedProvider(const QString& providerId)
{
    if (providerId.contains(QLatin1String("password")))
        setLoginProvider(QStringLiteral("email"));
    else if (providerId.contains(QLatin1String("facebook")))
        setLoginProvider(QStringLiteral("facebook"));
    else if (providerId.contains(QLatin1String("apple")))
        setLoginProvider(QStringLiteral("apple"));
    log::info(QStringLiteral("Setting the sign-in provider [") + providerId + QStringLiteral("]"));
}

// Restores a missing provider name without changing one that exists. It asks the service by e-mail
// address, and falls back to Facebook when no provider comes back or the address is unusable.
Task<void> AuthModel::CheckAndSetUserProviderIncasePrefsDeleted(QString email)
{
    if (!loginProvider().isEmpty()) {
        log::info(QStringLiteral("The preferences hold a provider"));
        co_return;
    }
    if (!email.isEmpty() && email.contains(u'@')) {
        QPointer<AuthModel> self(this);
        const std::optional<QString> provider = co_await DisplayProvidersForEmail(email);
        if (!self)
            co_return;
        if (provider)
            SetProviderByUserFireaseSavedProvider(*provider);
        else
            setLoginProvider(QStringLiteral("facebook"));
        co_return;
    }
    // A Facebook account is the one kind that can come without an address.
    setLoginProvider(QStringLiteral("facebook"));
}

// An empty optional covers a missing client, a failed or canceled request and an address with no
// providers; callers cannot tell these apart.
Task<std::optional<QString>> AuthModel::DisplayProvidersForEmail(QString email)
{
    if (!auth)
        co_return std::nullopt;
    QPointer<AuthModel> self(this);
    const AuthResult r = co_await auth->fetchProvidersForEmail(email);
    if (!self || LogTaskCompletion(r, QStringLiteral("Fetch Providers")) != 0)
        co_return std::nullopt;
    log::info(QStringLiteral("Sign-in providers for '%1':").arg(email));
    for (const QString& p : r.providers)
        log::info(p);
    if (r.providers.isEmpty())
        co_return std::nullopt;
    co_return r.providers.last();
}

Task<int> AuthModel::CreateUserWithEmailAsync(orb::UserLoginDetails userLogin)
{
    log::info(QStringLiteral("Creating user %1").arg(userLogin.email));
    signinDisplayName = userLogin.name;
    if (!auth) {
        log::warning(QStringLiteral("Auth service is disabled"));
        emit signUpFailed();
        co_return int(AuthErrorCode::Failure);
    }
    QPointer<AuthModel> self(this);
    signingUp_ = true;
    const AuthResult created = co_await auth->createUserWithEmailAndPassword(userLogin.email, userLogin.password);
    if (!self)
        co_return int(AuthErrorCode::Failure);
    const int code = LogTaskCompletion(created, QStringLiteral("User Creation"));
    if (code != 0) {
        signingUp_ = false;
        emit signUpFailed();
        co_return code;
    }
    co_await UpdateUserProfileAsync(userLogin.name);
    if (!self)
        co_return 0;
    setLoginProvider(enumName(EnumProviders::email));
    co_await PopulateUserDataEmailSignUp(created.user.uid, userLogin);
    if (self)
        signingUp_ = false;
    co_return 0;
}

// Sends the credential and leaves everything that follows to HandleSignInWithSignInResultAsync. If
// a Facebook token is waiting, this is the step that completes the link.
Task<int> AuthModel::SigninWithEmailCredentialAsync(QString email, QString password)
{
    log::info(QStringLiteral("Signing in as %1").arg(email));
    if (!auth) {
        log::warning(QStringLiteral("Auth service is disabled"));
        co_return int(AuthErrorCode::Failure);
    }
    QPointer<AuthModel> self(this);
    const AuthResult result = co_await auth->signInWithCredential(AuthCredential::fromEmail(email, password));
    if (!self)
        co_return int(AuthErrorCode::Failure);
    co_return co_await HandleSignInWithSignInResultAsync(result, EnumProviders::email, {}, {});
}

Task<int> AuthModel::LoginFaceBook(QString accessToken, orb::UserLoginDetails personalInfoClass)
{
    if (!auth)
        co_return int(AuthErrorCode::Failure);
    QPointer<AuthModel> self(this);
    const AuthResult result = co_await auth->signInWithCredential(AuthCredential::facebook(accessToken));
    if (!self)
        co_return int(AuthErrorCode::Failure);
    // The token is passed along because a conflict with an existing account has to keep it for
    // linking later.
    co_return co_await HandleSignInWithSignInResultAsync(result, EnumProviders::facebook, personalInfoClass, accessToken);
}

Task<int> AuthModel::LoginApple(QString appleIdToken, orb::UserLoginDetails personalInfoClass, QString rawNonce)
{
    if (!auth)
        co_return int(AuthErrorCode::Failure);
    QPointer<AuthModel> self(this);
    const AuthResult result = co_await auth->signInWithCredential(AuthCredential::apple(appleIdToken, rawNonce));
    if (!self)
        co_return int(AuthErrorCode::Failure);
    co_return co_await HandleSignInWithSignInResultAsync(result, EnumProviders::apple, personalInfoClass, appleIdToken);
}

Task<int> AuthModel::HandleSignInWithSignInResultAsync(AuthResult result, EnumProviders providerEnum,
                                                       orb::UserLoginDetails addtionalUserData, QString accessToken)
{
    const int code = LogTaskCompletion(result, QStringLiteral("Sign-in"));
    QPointer<AuthModel> self(this);
    if (code == 0 && isAcountExists) {
        const int linked = co_await LinkWithCredentialAsync(EnumProviders::facebook);
        if (!self)
            co_return linked;
        // Whatever the outcome the waiting token is spent: a failed link must not bring the player back here.
        isAcountExists = false;
        fbToken.clear();
        // Linked, the account now signs in with Facebook as well; a failed link leaves it an e-mail account,
        // still signed in, with the error dialog shown.
        setLoginProvider(enumName(linked == 0 ? EnumProviders::facebook : EnumProviders::email));
        emit menusToClose();
        co_return linked;
    }
    if (code == 0) {
        setLoginProvider(enumName(providerEnum));
        emit menusToClose();
        co_return 0;
    }
    if (code == int(AuthErrorCode::AccountExistsWithDifferentCredentials) && providerEnum == EnumProviders::facebook) {
        // The address belongs to an e-mail account: sign in with its password, then the Facebook account is
        // linked. Until then the player stays as he was: that sign-in replaces him, a cancelled one does not.
        isAcountExists = true;
        fbToken = accessToken;
        emit emailLoginNeeded(addtionalUserData.email.isEmpty() ? result.email : addtionalUserData.email);
    }
    co_return code;
}

Task<int> AuthModel::LinkWithCredentialAsync(EnumProviders providerToLink)
{
    if (!auth || !auth->currentUser()) {
        log::info(QStringLiteral("Not signed in: cannot link a credential"));
        co_return int(AuthErrorCode::NoSignedInUser);
    }
    log::info(QStringLiteral("Linking a credential to the user"));
    if (providerToLink != EnumProviders::facebook) {
        log::warning(QStringLiteral("Only a Facebook credential can be linked"));
        co_return int(AuthErrorCode::NoSuchProvider);
    }
    QPointer<AuthModel> self(this);
    const AuthResult r = co_await auth->linkWithCredential(AuthCredential::facebook(fbToken));
    if (!self)
        co_return int(AuthErrorCode::Failure);
    const int code = LogTaskCompletion(r, QStringLiteral("Link Credential"));
    if (code != 0)
        co_return code;
    const QString name = r.profile.value(QStringLiteral("name")).toString();
    const QString picture = FacebookManager::pictureAddress(r.profile.value(QStringLiteral("id")).toString());
    if (!picture.isEmpty()) {
        if (DataBaseModel* db = DataBaseModel::Instance())
            tellIfNotSaved(db->UpdateSpecificPerosnalInfo(UserInfoChildrenNamesEnum::PhotoUrl, UserLoginDetails.userId, picture));
        UserLoginDetails.photoUrl = picture;
        UserLoginDetails.fbPhotoUrl = picture;
    }
    co_await UpdateUserProfileAsync(name, picture);
    co_return 0;
}

// Returns no result: a failure shows in the log and a dialog, and callers carry on regardless.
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

Task<int> AuthModel::SendPasswordResetEmail(QString email)
{
    if (!auth)
        co_return int(AuthErrorCode::Failure);
    QPointer<AuthModel> self(this);
    const AuthResult r = co_await auth->sendPasswordResetEmail(email);
    if (!self)
        co_return int(AuthErrorCode::Failure);
    const int code = LogTaskCompletion(r, QStringLiteral("Send Password Reset Email"));
    if (code != 0)
        co_return code;
    log::info(QStringLiteral("Password reset e-mail sent to ") + email);
    // The colour tag is closed, or the player would read it as text.
    showDialogLater(tr("Password Recovery Sent to <color=black>%1").arg(escapeText(email)) + QStringLiteral("</color>"),
                    EnumDialogMessageType::Notification);
    QMetaObject::invokeMethod(this, [this] { emit subMenusToClose(); }, Qt::QueuedConnection);
    co_return 0;
}

void AuthModel::resetToGuest()
{
    const QString signedOut = UserLoginDetails.userId;
    player_.end();
    UserLoginDetails = orb::UserLoginDetails();
    if (DataController* data = DataController::Instance())
        data->ResetPrefs();
    if (topBar)
        topBar->ResetKPProfile(signedOut);
    emit signedOutToGuest();
    emit sessionChanged();
    emit signedInOrOut();
}

void AuthModel::SignOut()
{
    fetchingToken = false;
    // Only a signed-in player's sign-out resets progress: a guest keeps his.
    if (IsLoggedIn())
        resetToGuest();
    if (facebookManager)
        facebookManager->FaceBookLogout();
    // Its state notice follows and finds the game already signed out.
    if (auth)
        auth->signOut();
}

Task<bool> AuthModel::OnClick_DeleteCurrentAuthUser()
{
    if (!auth || !auth->currentUser() || !IsLoggedIn()) {
        log::info(QStringLiteral("Sign in before deleting the user"));
        co_return false;
    }
    const QString uid = UserLoginDetails.userId;
    QPointer<AuthModel> self(this);
    // The records go first, while the player may still write them; then the auth user.
    DataBaseModel* db = DataBaseModel::Instance();
    bool removed = false;
    if (db)
        removed = co_await db->DeleteUserFromDataBaseAsync(uid);
    if (!self)
        co_return false;
    if (!removed) {
        showDialogLater(tr("Your account could not be deleted. Please try again."));
        co_return false;
    }
    log::info(QStringLiteral("Deleting user %1").arg(uid));
    const AuthResult r = co_await auth->deleteUser();
    if (!self || LogTaskCompletion(r, QStringLiteral("Delete user from auth")) != 0)
        co_return false;
    if (IsLoggedIn())
        SignOut();
    co_return true;
}

// Reduces a result to one code: kCanceled without a dialog, 0 for success, otherwise an error
// code. Each error gets its own dialog and log line, and the last one decides the return value, so
// codes 11 and then 23 return 23.
int AuthModel::LogTaskCompletion(const AuthResult& result, const QString& operation)
{
    if (result.canceled) {
        log::info(operation + QStringLiteral(" canceled."));
        return kCanceled;
    }
    if (!result.errors.isEmpty()) {
        log::info(operation + QStringLiteral(" encountered an error."));
        int code = 0;
        for (const AuthError& e : result.errors) {
            int c = int(e.code);
            // This conflict can arrive with the general code -1 and be recognisable by its message
            // alone. It is mapped to the specific code because the Facebook linking path tests for
            // that.
            if (c == -1 && e.message.contains(QStringLiteral("An account already exists with the same email")))
                c = int(AuthErrorCode::AccountExistsWithDifferentCredentials);
            ErrorPopUpMessage(c);
            log::info(QStringLiteral("AuthError.%1: %2 %3").arg(authErrorName(AuthErrorCode(c))).arg(c).arg(e.message));
            code = c;
        }
        // A failure is never success, whatever its code says.
        return code == 0 ? int(AuthErrorCode::Failure) : code;
    }
    log::info(operation + QStringLiteral(" completed"));
    return 0;
}

int AuthModel::ErrorPopUpMessage(int code)
{
    log::info(QStringLiteral("Error detected: %1").arg(code));
    return GetErrorByErrorCode(code);
}

// Shows the text for a code and returns the code unchanged. A network failure is handled apart: it
// has its own dialog type, and its text is English in any language.
int AuthModel::GetErrorByErrorCode(int code)
{
    if (code == int(AuthErrorCode::NetworkRequestFailed)) {
        const QString text = QStringLiteral("Please connect to the internet");
        showDialogLater(text, EnumDialogMessageType::NoInternet);
        log::info(QStringLiteral("Message: ") + text);
        return code;
    }
    const DataController* data = DataController::Instance();
    const QString text = ErrorText(code, data ? data->SelectedLanguage() : QString());
    showDialogLater(text);
    log::info(QStringLiteral("Message: ") + text);
    return code;
}

// Spanish is used when the language is exactly "Spanish" and a translation exists; otherwise the
// text is English. Code 12 then gives "El password es incorrecto", while code 4 has no translation
// and stays English. A code missing from the table gets the fallback text.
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

void AuthModel::showDialogLater(const QString& text, EnumDialogMessageType type)
{
    QMetaObject::invokeMethod(this, [this, text, type] { emit dialogToShow(text, type); }, Qt::QueuedConnection);
}

void AuthModel::tellIfNotSaved(const Task<bool>& write)
{
    player_.then(write, [this](bool saved) {
        if (!saved)
            showDialogLater(DataBaseModel::SaveFailedText(), EnumDialogMessageType::NoInternet);
    });
}

void AuthModel::ShowNoBrowserNotice()
{
    showDialogLater(tr("No web browser could be opened. The sign-in address is copied: paste it into a browser to go on."));
}

// The source is stored before the signal, so listeners read the new value. Setting the same source
// again still notifies them and refreshes the top bar.
void AuthModel::setUserSprite(const QString& source)
{
    UserSprite = source;
    emit userSpriteChanged();
    if (topBar)
        topBar->SetUserTopProfileSprite(source);
}

} // namespace orb
