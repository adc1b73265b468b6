#include "accountscreens/uiloginmanager.h"

#include "accounts/authmodel.h"
#include "accounts/facebookmanager.h"
#include "accounts/signinwithapple.h"
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "engine/scene/scene.h"
#include "core/utilitiescontroller.h"
#include "engine/base/log.h"
#include "services/geocountry.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
const QString kLoginPanel = QStringLiteral("LoginPanel");
const QString kEmailLoginPanel = QStringLiteral("EmailLoginPanel");
const QString kEmailSignUpPanel = QStringLiteral("EmailSignUpPanel");
const QString kRecoveryPanel = QStringLiteral("PasswordRecoveryPanel");
} // namespace

UILoginManager::~UILoginManager()
{
    SingleInstance<UILoginManager>::release(this);
}

UILoginManager* UILoginManager::Instance()
{
    return SingleInstance<UILoginManager>::Instance();
}

void UILoginManager::awake()
{
    if (!SingleInstance<UILoginManager>::claim(this))
        destroyNode();
}

void UILoginManager::start()
{
    SceneManager& scenes = SceneManager::instance();
    if (!uiController)
        uiController = scenes.findObjectOfType<UIController>();
    if (!authModel)
        authModel = AuthModel::Instance();
    if (!facebookManager)
        facebookManager = FacebookManager::Instance();
    if (!signInWithApple)
        signInWithApple = scenes.findObjectOfType<SignInWithApple>();
    if (authModel) {
        connect(authModel, &AuthModel::sessionChanged, this, &UILoginManager::changed);
        connect(authModel, &AuthModel::sessionBegan, this, [this] { setPanelLoginBenefitsNotify(false); });
        connect(authModel, &AuthModel::signUpFailed, this, &UILoginManager::InitEmailSignUpPanel);
        connect(authModel, &AuthModel::emailLoginNeeded, this, [this](const QString& email) {
            PrefillEmailForEmailLogin(email);
            ShowEmailLoginPanel();
        });
        connect(authModel, &AuthModel::playerPopulated, this, [this] { EnableDisableMainMenuLoginButtons(false); });
        connect(authModel, &AuthModel::signedOutToGuest, this, &UILoginManager::ResetOnLogOut);
    }
}

bool UILoginManager::loggedIn() const
{
    return authModel && authModel->IsLoggedIn();
}

bool UILoginManager::networkOrDialog()
{
    if (UtilitiesController::IsInternetConnectionAvilable())
        return true;
    if (uiController)
        uiController->InstantiateDialogPopUp(tr("Please connect to the internet"), EnumDialogMessageType::NoInternet);
    return false;
}

void UILoginManager::OnClick_LoginEmail()
{
    if (!networkOrDialog() || !authModel || !emailLoginEnabled)
        return;
    emailLoginEnabled = false;
    emit changed();
    const QString email = InputFieldLogInEmail.trimmed();
    const QString password = InputFieldLogInPass.trimmed();
    authModel->SigninWithEmailCredentialAsync(email, password).then(this, [this](int code) {
        emailLoginEnabled = true;
        if (code == 0)
            InputFieldLogInPass.clear();   // the password is not kept once it has served
        emit changed();
        emit requestFinished(code);
    });
}

void UILoginManager::OnClick_SignUpEmail()
{
    if (!authModel || !emailSignUpEnabled)
        return;
    userLoginInputDetails.name = InputFieldSignUpDisplayName.trimmed();
    userLoginInputDetails.email = InputFieldSigUpEmail.trimmed();
    userLoginInputDetails.password = InputFieldSignUpPass.trimmed();
    const UIAvatarManager* avatars = UIAvatarManager::Instance();
    const QString chosen = avatars ? avatars->GetSelectedAvatarFilePath() : QString();
    userLoginInputDetails.photoUrl = chosen.isEmpty() ? UIAvatarManager::GetDefaultGenderSpriteForSignUp(GenderEnum::f) : chosen;
    // The chosen avatar says the gender (a male avatar is a male player); without one, the default avatar's.
    const QString gender = UIAvatarManager::GenderOfAvatar(userLoginInputDetails.photoUrl);
    userLoginInputDetails.gender = gender.isEmpty() ? QStringLiteral("f") : gender;
    emailSignUpEnabled = false;
    emit changed();
    orb::UserLoginDetails form = userLoginInputDetails;
    userLoginInputDetails.password.clear();
    authModel->CreateUserWithEmailAsync(form).then(this, [this](int code) {
        if (code == 0) {
            InputFieldSignUpPass.clear();
            emit changed();
        }
        emit requestFinished(code);
    });
}

void UILoginManager::InitEmailSignUpPanel()
{
    emailSignUpEnabled = true;
    emit changed();
}

void UILoginManager::SetSignupCountry(const QString& country)
{
    userLoginInputDetails.country = country;
}

void UILoginManager::OnClick_PassowrdRecovery()
{
    if (!authModel)
        return;
    authModel->SendPasswordResetEmail(InputFieldRecoveryEmail).then(this, [this](int code) { emit requestFinished(code); });
}

void UILoginManager::OnClick_LoginToFacebook()
{
    if (!networkOrDialog() || !facebookManager || !facebookLoginEnabled)
        return;
    facebookLoginEnabled = false;
    emit changed();
    // Enabled again when the whole login has ended, not when the browser opened.
    facebookManager->LoginToFaceBook().then(this, [this](int code) {
        facebookLoginEnabled = true;
        emit changed();
        emit requestFinished(code);
    });
}

void UILoginManager::OnClick_AppleLogin()
{
    if (!signInWithApple || !appleLoginEnabled)
        return;
    appleLoginEnabled = false;
    emit changed();
    signInWithApple->Login().then(this, [this](const AppleLoginResult& result) {
        if (result.idToken.isEmpty()) {
            log::info(QStringLiteral("Sign in with Apple was not completed"));
            appleLoginEnabled = true;
            emit changed();
            emit requestFinished(AuthModel::kCanceled);
            return;
        }
        OnLogin(result.idToken, result.rawNonce, result.displayName, result.email);
    });
}

void UILoginManager::OnLogin(const QString& idToken, const QString& rawNonce, const QString& displayName, const QString& email)
{
    orb::UserLoginDetails details;
    details.name = displayName;
    details.email = email;
    if (!authModel)
        return;
    authModel->LoginApple(idToken, details, rawNonce).then(this, [this](int code) {
        appleLoginEnabled = true;
        emit changed();
        emit requestFinished(code);
    });
    log::info(QStringLiteral("Sign in with Apple has completed"));
}

void UILoginManager::Logout()
{
    if (loggedIn() && authModel)
        authModel->SignOut();
    EnableDisableMainMenuLoginButtons(true);
}

void UILoginManager::OnClick_DeleteAccount()
{
    if (!loggedIn())
        return;
    deleteConfirmVisible = true;
    emit changed();
}

void UILoginManager::OnClick_CancelDeleteAccount()
{
    deleteConfirmVisible = false;
    emit changed();
}

void UILoginManager::OnClick_ConfirmDeleteAccount()
{
    if (!deleteConfirmVisible || !authModel)
        return;
    deleteConfirmVisible = false;
    emit changed();
    authModel->OnClick_DeleteCurrentAuthUser().then(this, [this](bool deleted) {
        if (deleted) {
            EnableDisableMainMenuLoginButtons(true);
            if (uiController)
                uiController->ShowMainMenu();
        }
        emit requestFinished(deleted ? 0 : 1);
    });
}

void UILoginManager::ShowLoginPanel()
{
    if (uiController)
        uiController->SubMenuSlide(kLoginPanel);
}

void UILoginManager::ShowEmailLoginPanel()
{
    if (uiController)
        uiController->SubMenuSlide(kEmailLoginPanel);
}

void UILoginManager::ShowEmailSignUpPanel()
{
    // The new player's country comes from the address lookup; until it answers (or when it cannot) it stays
    // what it was.
    if (GeoCountry* geo = SceneManager::instance().findObjectOfType<GeoCountry>()) {
        const QPointer<UILoginManager> self(this);
        geo->routines().start(geo->GetUserCountry([self](const QString& country) {
            if (self && !country.trimmed().isEmpty())
                self->SetSignupCountry(country.trimmed().left(100));
        }));
    }
    InitEmailSignUpPanel();
    if (uiController)
        uiController->SubMenuSlide(kEmailSignUpPanel);
}

void UILoginManager::ShowPasswordRecoveryPanel()
{
    InputFieldRecoveryEmail = InputFieldLogInEmail.trimmed();
    emit changed();
    if (uiController)
        uiController->SubMenuSlide(kRecoveryPanel);
}

void UILoginManager::EnableDisableMainMenuLoginButtons(bool value)
{
    mainMenuLoginButtonsVisible = value;
    emit changed();
}

void UILoginManager::PrefillEmailForEmailLogin(const QString& email)
{
    InputFieldLogInEmail = email;
    emit changed();
}

void UILoginManager::setPanelLoginBenefitsNotify(bool value)
{
    PanelLoginBenefitsNotify = value;
    emit changed();
}

void UILoginManager::ShowNotice(Notice notice)
{
    PanelGloalScoreNotify = notice == Notice::GlobalScore;
    PanelLoginBenefitsNotify = notice == Notice::Benefits;
    PanelLoginChallengeBenefitsNotify = notice == Notice::ChallengeBenefits;
    emit changed();
}

void UILoginManager::ResetOnLogOut()
{
    InputFieldLogInPass.clear();
    InputFieldSignUpPass.clear();
    deleteConfirmVisible = false;
    emit changed();
    if (UIProfilePanelController* profile = UIProfilePanelController::Instance())
        profile->ResetProfileOnLogOut();
}

} // namespace orb
