#pragma once
// AuthModel: the sign-in component. It wraps the auth client, holds the signed-in player's details
// (`UserLoginDetails`, whose `isLoggedIn` is the game-wide "signed in" test), reacts to the service's
// sign-in state notices and turns the service's error codes into the texts of error dialogs. This is the
// part the database needs: start-up, the state notice, e-mail sign-up and sign-in.
#include <QHash>
#include <QString>
#include <optional>

#include "accounts/accountrecords.h"
#include "engine/scene/component.h"
#include "engine/cloud/cloudauth.h"
#include "engine/time/task.h"

namespace orb {

class UIController;

class AuthModel : public Component {
    Q_OBJECT
public:
    ~AuthModel() override;
    static AuthModel* Instance();
    void awake() override;
    void start() override;

    orb::UserLoginDetails UserLoginDetails;
    // The auth client; empty while the auth service is disabled.
    AuthClient* auth = nullptr;
    // The last user the state-notice handler saw, per client app name.
    QHash<QString, std::optional<AuthUser>> userByAuth;
    bool fetchingToken = false;
    QString signinDisplayName;
    bool isAcountExists = false;
    QString fbToken;
    UIController* uiController = nullptr;

    void InitializeAuth(bool enableAuth);
    void ClearAuth();
    bool IsLoggedIn() const { return UserLoginDetails.isLoggedIn; }
    orb::UserLoginDetails GetUserAuthData() const { return UserLoginDetails; }
    void SetUserLoginDetails(const orb::UserLoginDetails& details) { UserLoginDetails = details; }

    Task<void> CreateUserWithEmailAsync(orb::UserLoginDetails userLogin);
    Task<void> SigninWithEmailCredentialAsync(QString email, QString password);
    Task<void> HandleSignInWithSignInResultAsync(AuthResult result, EnumProviders providerEnum,
                                                 orb::UserLoginDetails addtionalUserData, QString accessToken);
    Task<void> UpdateUserProfileAsync(QString newDisplayName, QString photoUrl = {});
    void AuthStateChanged();

    // 0 for success (a canceled request too); else the code of the last failure, after its dialog.
    int LogTaskCompletion(const AuthResult& result, const QString& operation);
    int ErrorPopUpMessage(int code);
    int GetErrorByErrorCode(int code);
    // The dialog text for a code, in the interface language ("Spanish" or any other).
    static QString ErrorText(int code, const QString& language);

signals:
    // A new player is signed in (the user data sync starts from here).
    void userSignedIn(const QString& userId);
    void userSignedOut();
    void updateNotificationReceived(const orb::NotificationDataRecived& notice);
    void signUpFailed();

private:
    void showDialogLater(const QString& text);
};

} // namespace orb
