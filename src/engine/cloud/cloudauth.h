#pragma once
// The client of the hosted authentication service, over its public REST protocol ("/v1/accounts:*" and the
// token endpoint). It keeps the current user on the device (who it is in a private file of the data folder,
// the refresh token in the desktop keychain), so a restart signs the player in again. Failures carry the service's
// error codes (AuthErrorCode). Tokens never reach the log. Completions continue on the main thread.
#include "engine/time/task.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace orb {

namespace internal {
struct SecretPlace;
}

// The service's numbering of its failures (the game maps some of them to dialog texts).
enum class AuthErrorCode : int {
    None = 0,
    Unimplemented = -1,
    Failure = 1,
    InvalidCredential = 4,
    UserDisabled = 5,
    AccountExistsWithDifferentCredentials = 6,
    OperationNotAllowed = 7,
    EmailAlreadyInUse = 8,
    RequiresRecentLogin = 9,
    CredentialAlreadyInUse = 10,
    InvalidEmail = 11,
    WrongPassword = 12,
    TooManyRequests = 13,
    UserNotFound = 14,
    ProviderAlreadyLinked = 15,
    NoSuchProvider = 16,
    InvalidUserToken = 17,
    UserTokenExpired = 18,
    NetworkRequestFailed = 19,
    InvalidApiKey = 20,
    UserMismatch = 22,
    WeakPassword = 23,
    NoSignedInUser = 24,
    MissingEmail = 37,
    MissingPassword = 38,
};

struct AuthError {
    AuthErrorCode code = AuthErrorCode::Failure;
    QString message;   // the service's text, e.g. "EMAIL_EXISTS"
};
// The code for one of the service's error messages ("WEAK_PASSWORD : ..." included).
AuthErrorCode authErrorCodeFor(const QString& serviceMessage);
QString authErrorName(AuthErrorCode code);   // "EmailAlreadyInUse"

struct AuthProviderInfo {
    QString providerId;   // "password", "facebook.com", "apple.com"
    QString uid, displayName, email, photoUrl, phoneNumber;
};

struct AuthUser {
    QString uid, displayName, email, photoUrl, phoneNumber;
    QString providerId = QStringLiteral("firebase");
    bool isAnonymous = false;
    bool isEmailVerified = false;
    QList<AuthProviderInfo> providerData;
};

// What signs a player in: an e-mail and password, or a provider's token.
struct AuthCredential {
    QString provider;   // "password", "facebook.com", "apple.com"
    QString email, password;
    QString accessToken, idToken;
    QString nonce;   // Apple: the raw nonce whose hash the id token carries
    static AuthCredential fromEmail(const QString& email, const QString& password);
    static AuthCredential facebook(const QString& accessToken);
    static AuthCredential apple(const QString& appleIdToken, const QString& rawNonce = {});
};

// The outcome of a request; on success `user` is the current user afterwards.
struct AuthResult {
    bool canceled = false;
    QList<AuthError> errors;   // empty on success
    AuthUser user;
    QVariantMap profile;       // a provider sign-in or link: the provider's profile ("name", "id", ...)
    QStringList providers;     // fetchProvidersForEmail
    QString idToken;           // idToken(): the token (never logged)
    QString email;             // an account-exists failure: the address that already has an account
    bool ok() const { return !canceled && errors.isEmpty(); }
};

class AuthClient : public QObject {
    Q_OBJECT
public:
    static AuthClient& instance();

    // Points the client at the service; the session file keeps who the signed-in user is between runs, the
    // keychain (one entry per session file's folder) the refresh token, or a private file beside the session
    // file where no keychain answers. The state notice about the restored (or absent) user follows on the
    // main thread, once the keychain has answered.
    void configure(const QUrl& baseUrl, const QString& apiKey, const QString& sessionFile);
    // Forgets the connection (not the stored session); the current user reads as none afterwards.
    void release();
    // A sign-in provider's own access token ("facebook.com"), kept for the next run beside the session (in the
    // keychain only; "" forgets it) and read back on the main thread ("" when none is kept). A sign-out
    // forgets every provider's.
    void keepProviderToken(const QString& providerId, const QString& token);
    void readProviderToken(const QString& providerId, QObject* context, std::function<void(const QString& token)> done);
    bool isConfigured() const { return m_configured; }

    // Where the refresh token was last found or put (Unknown until the keychain first answered).
    enum class SessionStore { Unknown, Keychain, PrivateFile };
    SessionStore sessionStore() const;

    std::optional<AuthUser> currentUser() const { return m_user; }

    Task<AuthResult> createUserWithEmailAndPassword(const QString& email, const QString& password);
    Task<AuthResult> signInWithCredential(const AuthCredential& credential);
    Task<AuthResult> fetchProvidersForEmail(const QString& email);
    Task<AuthResult> linkWithCredential(const AuthCredential& credential);
    Task<AuthResult> reauthenticate(const AuthCredential& credential);
    Task<AuthResult> reload();
    Task<AuthResult> unlink(const QString& providerId);
    // An empty photoUrl leaves the picture as it is.
    Task<AuthResult> updateProfile(const QString& displayName, const QString& photoUrl = {});
    Task<AuthResult> sendPasswordResetEmail(const QString& email);
    Task<AuthResult> deleteUser();
    void signOut();

    // The current id token, refreshed when it is about to expire or when forced.
    Task<AuthResult> idToken(bool forceRefresh = false);
    // For the other hosted-service clients: the token to send, "" for a guest or when it cannot be had.
    Task<QString> tokenForRequest(bool forceRefresh = false);

signals:
    void stateChanged();     // a user signed in or out (also once after configure)
    void idTokenChanged();

private:
    internal::SecretPlace secretPlace() const;
    AuthClient() = default;
    Task<AuthResult> call(const QString& endpoint, QJsonObject body, bool adoptUser);
    Task<AuthResult> refreshToken();
    Task<AuthResult> refreshFlow();
    void adopt(const QJsonObject& reply);
    void applyLookup(const QJsonObject& user, bool notify);
    void setUser(std::optional<AuthUser> user, bool notify);
    void saveSession();
    void clearSession();
    QUrl endpoint(const QString& name) const;

    bool m_configured = false;
    QUrl m_base;
    QString m_apiKey;
    QString m_sessionFile;
    QString m_secretKey;       // the keychain entry of the refresh token
    QString m_secretFile;      // its private file while no keychain answers
    // Where a provider's kept access token goes: beside the refresh token, in the same kind of place.
    internal::SecretPlace providerTokenPlace(const QString& providerId) const;
    inline static const QStringList kProvidersWithTokens{QStringLiteral("facebook.com")};
    QString m_savedToken;      // the token last handed to the keychain
    quint64 m_generation = 0;  // bumped when a pending keychain answer must be ignored
    std::optional<AuthUser> m_user;
    QString m_idToken;
    QString m_refreshToken;
    qint64 m_expiresAtMs = 0;
    std::optional<Task<AuthResult>> m_refreshing;
};

} // namespace orb
