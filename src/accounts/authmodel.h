#pragma once
// AuthModel: the sign-in component. It wraps the auth client, holds the signed-in player's details
// (`UserLoginDetails`, whose `isLoggedIn` is the game-wide "signed in" test), reacts to the service's
// sign-in state notices, remembers the sign-in method, links a Facebook account to an e-mail account of the
// same address, and turns the service's error codes into the texts of error dialogs. Once a player is known
// it runs the user data sync (usersync.cpp): the experience merge, the details and picture, the pending high
// score, invitation rewards and the welcome dialog.
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "core/accountrecords.h"
#include "core/gamemodel.h"
#include "engine/scene/component.h"
#include "engine/cloud/cloudauth.h"
#include "engine/time/scope.h"
#include "engine/time/task.h"
#include "core/uienums.h"

namespace orb {

class FacebookManager;
class PlayerTopBar;

class AuthModel : public Component {
    Q_OBJECT
    Q_PROPERTY(bool loggedIn READ IsLoggedIn NOTIFY sessionChanged)
    Q_PROPERTY(QString userSprite READ userSprite NOTIFY userSpriteChanged)
public:
    ~AuthModel() override;
    static AuthModel* Instance();
    void awake() override;
    void start() override;

    // Codes of LogTaskCompletion beyond the service's: a canceled request (no dialog).
    static constexpr int kCanceled = -2;

    orb::UserLoginDetails UserLoginDetails;
    // The player's picture as an image source for the screens ("" before the first sync).
    QString UserSprite;
    // The auth client; empty while the auth service is disabled.
    AuthClient* auth = nullptr;
    // The last user the state-notice handler saw, per client app name.
    QHash<QString, std::optional<AuthUser>> userByAuth;
    bool fetchingToken = false;
    QString signinDisplayName;
    // A Facebook credential waits to be linked to the e-mail account of its address; its token, in memory only.
    bool isAcountExists = false;
    QString fbToken;
    PlayerTopBar* topBar = nullptr;
    // The round just played, whose high score waits for the sign-in (set by the scene).
    std::function<CurrentGameStat()> lastGameStat;
    QPointer<FacebookManager> facebookManager;
    // A guest's round made the global high-score board: it is entered once he signs in.
    bool IsNewGlobalHighScoreWithoutLogin = false;

    void InitializeAuth(bool enableAuth);
    void ClearAuth();
    bool IsLoggedIn() const { return UserLoginDetails.isLoggedIn; }
    // The signed-in player's scope, from sign-in to sign-out or a change of player: work done for one player
    // (reads of his records, his picture, his rank, his writes' answers) starts in it and ends with it.
    Scope& playerScope() { return player_; }
    orb::UserLoginDetails GetUserAuthData() const { return UserLoginDetails; }
    void SetUserLoginDetails(const orb::UserLoginDetails& details) { UserLoginDetails = details; }
    QString userSprite() const { return UserSprite; }

    // Each returns the completion code of its request (0 success).
    Task<int> CreateUserWithEmailAsync(orb::UserLoginDetails userLogin);
    Task<int> SigninWithEmailCredentialAsync(QString email, QString password);
    Task<int> LoginFaceBook(QString accessToken, orb::UserLoginDetails personalInfoClass);
    Task<int> LoginApple(QString appleIdToken, orb::UserLoginDetails personalInfoClass, QString rawNonce = {});
    Task<int> HandleSignInWithSignInResultAsync(AuthResult result, EnumProviders providerEnum,
                                                orb::UserLoginDetails addtionalUserData, QString accessToken);
    Task<int> LinkWithCredentialAsync(EnumProviders providerToLink);
    Task<void> UpdateUserProfileAsync(QString newDisplayName, QString photoUrl = {});
    Task<int> SendPasswordResetEmail(QString email);
    void SignOut();
    // Removes the player's database records, then the auth user, then signs out; true when all is gone.
    // Called by the confirmation of the delete-account control.
    Task<bool> OnClick_DeleteCurrentAuthUser();
    void AuthStateChanged();

    // Provider restoration.
    static QString GetUserProviderFromFirebaseUser(const AuthUser& user);
    void SetProviderByUserFireaseSavedProvider(const QString& providerId);
    Task<void> CheckAndSetUserProviderIncasePrefsDeleted(QString email);
    Task<std::optional<QString>> DisplayProvidersForEmail(QString email);

    // 0 for success; kCanceled for a canceled request; else the code of the last failure, after its dialog.
    int LogTaskCompletion(const AuthResult& result, const QString& operation);
    int ErrorPopUpMessage(int code);
    int GetErrorByErrorCode(int code);
    // The dialog text for a code, in the interface language ("Spanish" or any other).
    static QString ErrorText(int code, const QString& language);

    // The user data sync (usersync.cpp).
    Task<void> LoadUserDataFromDBOrUpdateDBFromLocalData(QString userId);
    Task<void> PopulateUserDataEmailSignUp(QString userId, orb::UserLoginDetails addtionalData);
    Task<void> PopulateUserDataEmailLogin(AuthUser user);
    Task<void> PopulateAppleLoginAsync(AuthUser user);
    Task<void> PopulateFacebookLoginAsync(AuthUser user, std::optional<orb::UserLoginDetails> addtionalData);
    Task<void> rewardUserForInvites(QList<UserRequestRewardClass> list);
    Task<void> UpdateTopUserImage(QString photoUrl);
    // Downloads the player's web picture into the image cache; its image source (the empty picture on failure).
    Task<QString> DownloadFBImageToPresistanceStorage(QString photoUrl);
    // The cached web picture of the signed-in player as an image source, "" when none is cached.
    QString CachedSocialPicture() const;
    Task<void> UpdateNewGlobalHighScoreForNewUser();
    // The running (or last) experience merge; rewards and a pending high score wait for it.
    Task<void> mergeDone() const { return merge_; }
    // A provider's page could not be opened in a browser: tells the player its address is on the clipboard.
    void ShowNoBrowserNotice();
    // Tells the signed-in player (a "NoInternet" dialog) when a write of his records fails.
    void tellIfNotSaved(const Task<bool>& write);

signals:
    void sessionChanged();
    void userSpriteChanged();
    // A guest at start-up (no restored player): whether the pointing-finger hint is due (level 1).
    void guestAtStart(bool showFingerHint);
    // A sign-in or sign-out that the challenge lists and the bonus timer follow.
    void signedInOrOut();
    void updateNotificationReceived(const orb::NotificationDataRecived& notice);
    // Asks of the menus: a dialog to show, every menu but the sticky ones closed, every sub-menu closed.
    void dialogToShow(const QString& text, EnumDialogMessageType type);
    void menusToClose();
    void subMenusToClose();
    // The player's picture is set after a sign-in: an open profile form shows it.
    void pictureSet();
    // What the sign-in screens follow: a session began, a sign-up failed or succeeded, an e-mail account must
    // sign in first (its address), a signed-in player's data is in, a sign-out back to the guest.
    void sessionBegan();
    void signUpFailed();
    void signedUp();
    void emailLoginNeeded(const QString& email);
    void playerPopulated();
    void signedOutToGuest();

private:
    // The sign-up's rank, read once its info record and the sign-in's merge are written.
    Task<void> refreshRankAfterSignUp(Task<bool> infoSaved, QString userId);
    Task<void> populateEmailOrApple(AuthUser user, EnumProviders provider);
    void showDialogLater(const QString& text, EnumDialogMessageType type = EnumDialogMessageType::Alert);
    // Everything a sign-out resets on the game's side.
    void resetToGuest();
    void setUserSprite(const QString& source);

    Scope player_;
    Task<void> merge_ = completedTask();
    // An e-mail sign-up writes the new player's record itself; the sign-in population must not race it.
    bool signingUp_ = false;
};

} // namespace orb
