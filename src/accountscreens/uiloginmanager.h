#pragma once
// UILoginManager: the login panel's view model — the three notices, the e-mail sign-in, sign-up and password
// recovery forms, the Facebook and Apple buttons, log-out and the delete-account confirmation. QML binds to
// the fields and calls the OnClick_* handlers; every decision is made here or in AuthModel.
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/accountrecords.h"
#include "engine/scene/component.h"

namespace orb {

class AuthModel;
class FacebookManager;
class SignInWithApple;
class UIController;

class UILoginManager : public Component {
    Q_OBJECT
    Q_PROPERTY(bool panelGloalScoreNotify MEMBER PanelGloalScoreNotify NOTIFY changed)
    Q_PROPERTY(bool panelLoginBenefitsNotify MEMBER PanelLoginBenefitsNotify NOTIFY changed)
    Q_PROPERTY(bool panelLoginChallengeBenefitsNotify MEMBER PanelLoginChallengeBenefitsNotify NOTIFY changed)
    Q_PROPERTY(bool mainMenuLoginButtonsVisible MEMBER mainMenuLoginButtonsVisible NOTIFY changed)
    Q_PROPERTY(bool emailLoginEnabled MEMBER emailLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool emailSignUpEnabled MEMBER emailSignUpEnabled NOTIFY changed)
    Q_PROPERTY(bool facebookLoginEnabled MEMBER facebookLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool appleLoginEnabled MEMBER appleLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool deleteConfirmVisible MEMBER deleteConfirmVisible NOTIFY changed)
    Q_PROPERTY(QString loginEmail MEMBER InputFieldLogInEmail NOTIFY changed)
    Q_PROPERTY(QString loginPassword MEMBER InputFieldLogInPass NOTIFY changed)
    Q_PROPERTY(QString signUpName MEMBER InputFieldSignUpDisplayName NOTIFY changed)
    Q_PROPERTY(QString signUpEmail MEMBER InputFieldSigUpEmail NOTIFY changed)
    Q_PROPERTY(QString signUpPassword MEMBER InputFieldSignUpPass NOTIFY changed)
    Q_PROPERTY(QString recoveryEmail MEMBER InputFieldRecoveryEmail NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
public:
    ~UILoginManager() override;
    static UILoginManager* Instance();
    void awake() override;
    void start() override;

    bool PanelGloalScoreNotify = false;
    bool PanelLoginBenefitsNotify = false;
    bool PanelLoginChallengeBenefitsNotify = false;
    bool mainMenuLoginButtonsVisible = true;
    bool emailLoginEnabled = true;
    bool emailSignUpEnabled = true;
    bool facebookLoginEnabled = true;
    bool appleLoginEnabled = true;
    bool deleteConfirmVisible = false;
    QString InputFieldLogInEmail, InputFieldLogInPass;
    QString InputFieldSignUpDisplayName, InputFieldSigUpEmail, InputFieldSignUpPass;
    QString InputFieldRecoveryEmail;
    // Set by a guest's survival result that would enter a board; reset by the next survival result.
    UserLoginDetails userLoginInputDetails;

    QPointer<AuthModel> authModel;
    QPointer<FacebookManager> facebookManager;
    QPointer<SignInWithApple> signInWithApple;
    UIController* uiController = nullptr;

    bool loggedIn() const;

    Q_INVOKABLE void OnClick_LoginEmail();
    Q_INVOKABLE void OnClick_SignUpEmail();
    Q_INVOKABLE void OnClick_PassowrdRecovery();
    Q_INVOKABLE void OnClick_LoginToFacebook();
    Q_INVOKABLE void OnClick_AppleLogin();
    Q_INVOKABLE void Logout();
    // The delete-account control asks first; only the confirmation deletes.
    Q_INVOKABLE void OnClick_DeleteAccount();
    Q_INVOKABLE void OnClick_ConfirmDeleteAccount();
    Q_INVOKABLE void OnClick_CancelDeleteAccount();
    // Navigation into the panel's parts.
    Q_INVOKABLE void ShowLoginPanel();
    Q_INVOKABLE void ShowEmailLoginPanel();
    Q_INVOKABLE void ShowEmailSignUpPanel();
    Q_INVOKABLE void ShowPasswordRecoveryPanel();

    // The Apple login's answer: its id token, the name and address it reports (not trusted for anything).
    void OnLogin(const QString& idToken, const QString& rawNonce, const QString& displayName, const QString& email);
    void InitEmailSignUpPanel();
    void SetSignupCountry(const QString& country);
    void EnableDisableMainMenuLoginButtons(bool value);
    void PrefillEmailForEmailLogin(const QString& email);
    void setPanelLoginBenefitsNotify(bool value);
    // Which of the three notices the login panel shows.
    enum class Notice { None, GlobalScore, Benefits, ChallengeBenefits };
    void ShowNotice(Notice notice);
    // Sign-out: the forms forget what was typed, the profile screen is cleared.
    void ResetOnLogOut();

signals:
    void changed();
    // A request started by a button has finished (tests and the autoplayer wait on it).
    void requestFinished(int code);

private:
    bool networkOrDialog();
};

} // namespace orb
