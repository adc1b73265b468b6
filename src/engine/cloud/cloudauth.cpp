#include "engine/cloud/cloudauth.h"

#include "engine/base/files.h"
#include "engine/net/http.h"
#include "engine/cloud/internal/cloud_keychain.h"
#include "engine/cloud/internal/cloud_session.h"
#include "engine/cloud/internal/cloud_tree.h"
#include "engine/base/log.h"
#include "engine/time/routine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

namespace orb {

namespace {
// Renewed this long before it runs out, so a request never leaves with a token about to expire.
constexpr qint64 kRenewMarginMs = 60 * 1000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

AuthResult failure(AuthErrorCode code, const QString& message)
{
    AuthResult r;
    r.errors.append({code, message});
    return r;
}

// The reply as an object, or the failure it carries.
bool readReply(const HttpResponse& r, QJsonObject& out, AuthResult& result)
{
    // The order matters: without an answer there is no body to read, a refusal may carry its
    // reason in the body, and only a successful status makes a malformed body an error of its own.
    // On true only out is written, on false only result.
    if (r.networkError) {
        result = failure(AuthErrorCode::NetworkRequestFailed, QStringLiteral("NETWORK_REQUEST_FAILED"));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    const QJsonObject obj = doc.object();
    if (!r.isOk()) {
        // A status 400 with {"error":{"message":"EMAIL_EXISTS"}} gives EmailAlreadyInUse. A 502
        // with an HTML body parses to an empty object, so the message is empty and the result is
        // Failure with "HTTP 502".
        const QString message = obj.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        result = failure(message.isEmpty() ? AuthErrorCode::Failure : authErrorCodeFor(message),
                         message.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : message);
        return false;
    }
    if (!doc.isObject()) {
        result = failure(AuthErrorCode::Failure, QStringLiteral("malformed answer"));
        return false;
    }
    out = obj;
    return true;
}

// rawUserInfo is JSON text inside a JSON string, so it is parsed a second time. Where it lacks a
// name or an id, these are filled in from the outer reply; values it does have are kept.
QVariantMap providerProfile(const QJsonObject& reply)
{
    QVariantMap profile;
    const QByteArray raw = reply.value(QStringLiteral("rawUserInfo")).toString().toUtf8();
    if (!raw.isEmpty())
        profile = QJsonDocument::fromJson(raw).object().toVariantMap();
    if (!profile.contains(QStringLiteral("name")) && reply.contains(QStringLiteral("displayName")))
        profile.insert(QStringLiteral("name"), reply.value(QStringLiteral("displayName")).toString());
    if (!profile.contains(QStringLiteral("id"))) {
        const QString federated = reply.value(QStringLiteral("federatedId")).toString();
        // Only the part after the last slash is the id: "provider/12345" gives "12345", and a text
        // without a slash is taken whole.
        if (!federated.isEmpty())
            profile.insert(QStringLiteral("id"), federated.section(u'/', -1));
    }
    return profile;
}

// Builds form-encoded text that travels as one string member of the JSON body. An access token
// wins over an id token when both are set. Tokens are percent-encoded because a '+' or '&' inside
// one would change the form: "ab+c" from facebook.com gives
// "access_token=ab%2Bc&providerId=facebook.com".
QString idpPostBody(const AuthCredential& c)
{
    const QString token = c.accessToken.isEmpty() ? QStringLiteral("id_token=") + QString::fromLatin1(QUrl::toPercentEncoding(c.idToken))
                                                  : QStringLiteral("access_token=") + QString::fromLatin1(QUrl::toPercentEncoding(c.accessToken));
    const QString nonce = c.nonce.isEmpty() ? QString() : QStringLiteral("&nonce=") + QString::fromLatin1(QUrl::toPercentEncoding(c.nonce));
    return token + nonce + QStringLiteral("&providerId=") + c.provider;
}
} // namespace

AuthErrorCode authErrorCodeFor(const QString& serviceMessage)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters" carries a detail after the code.
    const QString code = serviceMessage.section(u':', 0, 0).trimmed();
    // Built once, at the first call. The match is exact and case-sensitive, and several service
    // codes share one value, so the service's code cannot be recovered from the enum.
    static const QHash<QString, AuthErrorCode> table = {
        {QStringLiteral("EMAIL_EXISTS"), AuthErrorCode::EmailAlreadyInUse},
        {QStringLiteral("EMAIL_NOT_FOUND"), AuthErrorCode::UserNotFound},
        {QStringLiteral("USER_NOT_FOUND"), AuthErrorCode::UserNotFound},
        {QStringLiteral("INVALID_PASSWORD"), AuthErrorCode::WrongPassword},
        {QStringLiteral("WEAK_PASSWORD"), AuthErrorCode::WeakPassword},
        {QStringLiteral("INVALID_EMAIL"), AuthErrorCode::InvalidEmail},
        {QStringLiteral("MISSING_EMAIL"), AuthErrorCode::MissingEmail},
        {QStringLiteral("MISSING_PASSWORD"), AuthErrorCode::MissingPassword},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), AuthErrorCode::TooManyRequests},
        {QStringLiteral("INVALID_ID_TOKEN"), AuthErrorCode::InvalidUserToken},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), AuthErrorCode::InvalidUserToken},
        {QStringLiteral("TOKEN_EXPIRED"), AuthErrorCode::UserTokenExpired},
        {QStringLiteral("USER_DISABLED"), AuthErrorCode::UserDisabled},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), AuthErrorCode::OperationNotAllowed},
        {QStringLiteral("INVALID_IDP_RESPONSE"), AuthErrorCode::InvalidCredential},
        {QStringLiteral("INVALID_CREDENTIAL"), AuthErrorCode::InvalidCredential},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"), AuthErrorCode::InvalidCredential},
        {QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"), AuthErrorCode::RequiresRecentLogin},
        {QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED"), AuthErrorCode::CredentialAlreadyInUse},
        {QStringLiteral("PROVIDER_ALREADY_LINKED"), AuthErrorCode::ProviderAlreadyLinked},
        {QStringLiteral("NO_SUCH_PROVIDER"), AuthErrorCode::NoSuchProvider},
        {QStringLiteral("INVALID_API_KEY"), AuthErrorCode::InvalidApiKey},
        {QStringLiteral("USER_MISMATCH"), AuthErrorCode::UserMismatch},
    };
    // An unlisted code becomes Failure; readReply still keeps the service's own text beside it.
    return table.value(code, AuthErrorCode::Failure);
}

QString authErrorName(AuthErrorCode code)
{
    // There is no default label, so a compiler that warns about switches can point out an
    // enumerator without a name. A value outside the list is printed as its number.
    switch (code) {
    case AuthErrorCode::None: return QStringLiteral("None");
    case AuthErrorCode::Unimplemented: return QStringLiteral("Unimplemented");
    case AuthErrorCode::Failure: return QStringLiteral("Failure");
    case AuthErrorCode::InvalidCredential: return QStringLiteral("InvalidCredential");
    case AuthErrorCode::UserDisabled: return QStringLiteral("UserDisabled");
    case AuthErrorCode::AccountExistsWithDifferentCredentials: return QStringLiteral("AccountExistsWithDifferentCredentials");
    case AuthErrorCode::OperationNotAllowed: return QStringLiteral("OperationNotAllowed");
    case AuthErrorCode::EmailAlreadyInUse: return QStringLiteral("EmailAlreadyInUse");
    case AuthErrorCode::RequiresRecentLogin: return QStringLiteral("RequiresRecentLogin");
    case AuthErrorCode::CredentialAlreadyInUse: return QStringLiteral("CredentialAlreadyInUse");
    case AuthErrorCode::InvalidEmail: return QStringLiteral("InvalidEmail");
    case AuthErrorCode::WrongPassword: return QStringLiteral("WrongPassword");
    case AuthErrorCode::TooManyRequests: return QStringLiteral("TooManyRequests");
    case AuthErrorCode::UserNotFound: return QStringLiteral("UserNotFound");
    case AuthErrorCode::ProviderAlreadyLinked: return QStringLiteral("ProviderAlreadyLinked");
    case AuthErrorCode::NoSuchProvider: return QStringLiteral("NoSuchProvider");
    case AuthErrorCode::InvalidUserToken: return QStringLiteral("InvalidUserToken");
    case AuthErrorCode::UserTokenExpired: return QStringLiteral("UserTokenExpired");
    case AuthErrorCode::NetworkRequestFailed: return QStringLiteral("NetworkRequestFailed");
    case AuthErrorCode::InvalidApiKey: return QStringLiteral("InvalidApiKey");
    case AuthErrorCode::UserMismatch: return QStringLiteral("UserMismatch");
    case AuthErrorCode::WeakPassword: return QStringLiteral("WeakPassword");
    case AuthErrorCode::NoSignedInUser: return QStringLiteral("NoSignedInUser");
    case AuthErrorCode::MissingEmail: return QStringLiteral("MissingEmail");
    case AuthErrorCode::MissingPassword: return QStringLiteral("MissingPassword");
    }
    return QString::number(int(code));
}

// The provider text "password" is what signInWithCredential, linkWithCredential and reauthenticate
// test to choose the email request over the identity provider one.
AuthCredential AuthCredential::fromEmail(const QString& email, const QString& password)
{
    AuthCredential c;
    c.provider = QStringLiteral("password");
    c.email = email;
    c.password = password;
    return c;
}

AuthCredential AuthCredential::facebook(const QString& accessToken)
{
    AuthCredential c;
    c.provider = QStringLiteral("facebook.com");
    c.accessToken = accessToken;
    return c;
}

// accessToken stays empty, which makes idpPostBody send the id token, followed by the nonce if
// there is one.
AuthCredential AuthCredential::apple(const QString& appleIdToken, const QString& rawNonce)
{
    AuthCredential c;
    c.provider = QStringLiteral("apple.com");
    c.idToken = appleIdToken;
    c.nonce = rawNonce;
    return c;
}

AuthClient& AuthClient::instance()
{
    static AuthClient client;
    return client;
}

void AuthClient::configure(const QUrl& baseUrl, const QString& apiKey, const QString& sessionFile)
{
    m_base = baseUrl;
    m_apiKey = apiKey;
    m_sessionFile = sessionFile;
    const internal::SecretPlace place = sessionFile.isEmpty() ? internal::SecretPlace{} : internal::secretPlace(sessionFile);
    m_secretKey = place.key;
    m_secretFile = place.file;
    m_configured = true;
    m_user.reset();
    m_idToken.clear();
    m_refreshToken.clear();
    m_savedToken.clear();
    m_expiresAtMs = 0;
    const quint64 generation = ++m_generation;
    QJsonObject s;
    if (const auto bytes = Files::readAll(sessionFile))
        s = QJsonDocument::fromJson(*bytes).object();
    const QString legacyToken = s.value(QStringLiteral("refreshToken")).toString();
    if (s.value(QStringLiteral("localId")).toString().isEmpty() || (m_secretKey.isEmpty() && legacyToken.isEmpty())) {
        // The service tells its listeners about the restored (or absent) user on its own, once.
        QMetaObject::invokeMethod(this, [this] { emit stateChanged(); }, Qt::QueuedConnection);
        return;
    }
    if (!legacyToken.isEmpty()) {
        // A session kept by an older version: its token moves into the keychain and out of the file.
        m_refreshToken = legacyToken;
        applyLookup(s, false);
        saveSession();
        QMetaObject::invokeMethod(this, [this] { emit stateChanged(); }, Qt::QueuedConnection);
        return;
    }
    // The keychain answers later; the player reads as signed out until it has, and listeners hear once then.
    internal::readSecret(secretPlace(), this, [this, generation, s](const QString& token) {
        if (generation != m_generation)
            return;   // released, configured again or signed in meanwhile
        if (!token.isEmpty() && !m_user) {
            m_refreshToken = token;
            m_savedToken = token;
            applyLookup(s, false);
        }
        emit stateChanged();
    });
}

internal::SecretPlace AuthClient::secretPlace() const
{
    return {m_secretKey, m_secretFile};
}

AuthClient::SessionStore AuthClient::sessionStore() const
{
    switch (internal::lastSecretStore()) {
    case internal::SecretStore::Keychain: return SessionStore::Keychain;
    case internal::SecretStore::PrivateFile: return SessionStore::PrivateFile;
    case internal::SecretStore::Unknown: break;
    }
    return SessionStore::Unknown;
}

void AuthClient::release()
{
    ++m_generation;
    m_configured = false;
    m_user.reset();
    m_idToken.clear();
    m_refreshToken.clear();
    m_refreshing.reset();
}

// A base path "/auth/" and the name "accounts:signUp" give "/auth/v1/accounts:signUp", with the
// API key, if set, as a percent-encoded query.
QUrl AuthClient::endpoint(const QString& name) const
{
    QUrl url = m_base;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + QStringLiteral("/v1/") + name);
    if (!m_apiKey.isEmpty())
        url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    return url;
}

Task<AuthResult> AuthClient::call(const QString& name, QJsonObject body, bool adoptUser)
{
    if (!m_configured)
        co_return failure(AuthErrorCode::Failure, QStringLiteral("the auth service is not configured"));
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // name is a reference, possibly to a temporary of the caller, so it is used only up to this
    // await and not after it.
    const HttpResponse r = co_await HttpClient::instance().post(endpoint(QStringLiteral("accounts:") + name), text, "application/json");
    AuthResult result;
    QJsonObject reply;
    if (!readReply(r, reply, result))
        co_return result;
    // This answer arrives with a successful status although nobody was signed in. It must be
    // caught before adopt, which would otherwise replace the current user. The email is passed on
    // so that the caller can ask fetchProvidersForEmail how that account signs in.
    if (reply.value(QStringLiteral("needConfirmation")).toBool()) {
        result = failure(AuthErrorCode::AccountExistsWithDifferentCredentials,
                         QStringLiteral("An account already exists with the same email address but different sign-in credentials."));
        result.email = reply.value(QStringLiteral("email")).toString();
        co_return result;
    }
    result.profile = providerProfile(reply);
    const QJsonArray methods = reply.value(QStringLiteral("signinMethods")).toArray();
    for (const QJsonValue& m : methods)
        result.providers.append(m.toString());
    // Without adoption the current user, the tokens and the session file stay untouched. If the
    // answer is about the current user, the fuller record in memory is returned in its place.
    if (!adoptUser) {
        result.user.uid = reply.value(QStringLiteral("localId")).toString();
        result.user.email = reply.value(QStringLiteral("email")).toString();
        if (m_user && m_user->uid == result.user.uid)
            result.user = *m_user;
        co_return result;
    }
    {
        // Noted before adopt, which changes the user silently. Comparing it after the lookup makes
        // stateChanged fire for a different player, but not when the same one signs in again or
        // links a provider.
        const QString before = m_user ? m_user->uid : QString();
        // Must come before the lookup, whose body carries the id token stored here.
        adopt(reply);
        // The sign-in answers carry no provider list; the account's own record does.
        const QByteArray lookupBody = QJsonDocument(QJsonObject{{QStringLiteral("idToken"), m_idToken}}).toJson(QJsonDocument::Compact);
        const HttpResponse lr = co_await HttpClient::instance().post(endpoint(QStringLiteral("accounts:lookup")), lookupBody, "application/json");
        QJsonObject lookup;
        AuthResult ignored;
        // A failed lookup does not undo the sign-in; the user then keeps what adopt gave it. The
        // test of m_user covers a sign-out during the wait.
        if (readReply(lr, lookup, ignored) && m_user)
            applyLookup(lookup.value(QStringLiteral("users")).toArray().at(0).toObject(), false);
        // Saved after the lookup so that the file includes the provider list; it does nothing if
        // the player signed out meanwhile.
        saveSession();
        // Listeners hear of a new user only once its provider list is known.
        if (before != (m_user ? m_user->uid : QString()))
            emit stateChanged();
    }
    if (m_user)
        result.user = *m_user;
    co_return result;
}

void AuthClient::adopt(const QJsonObject& reply)
{
    const QString uid = reply.value(QStringLiteral("localId")).toString();
    // An answer without an id token leaves all three token fields as they were. One without a
    // refresh token keeps the present one.
    if (reply.contains(QStringLiteral("idToken"))) {
        m_idToken = reply.value(QStringLiteral("idToken")).toString();
        m_refreshToken = reply.value(QStringLiteral("refreshToken")).toString(m_refreshToken);
        // Going through QVariant accepts the lifetime as text or as a number: "3600" adds
        // 3,600,000 ms to the current time.
        m_expiresAtMs = nowMs() + reply.value(QStringLiteral("expiresIn")).toVariant().toLongLong() * 1000;
    }
    // For the same uid the known record is the starting point, so absent fields and the provider
    // list survive. Another uid starts blank, so nothing of the former player is mixed in. A field
    // that is present but empty does overwrite.
    AuthUser user = (m_user && m_user->uid == uid) ? *m_user : AuthUser{};
    user.uid = uid;
    if (reply.contains(QStringLiteral("email")))
        user.email = reply.value(QStringLiteral("email")).toString();
    if (reply.contains(QStringLiteral("displayName")))
        user.displayName = reply.value(QStringLiteral("displayName")).toString();
    if (reply.contains(QStringLiteral("photoUrl")))
        user.photoUrl = reply.value(QStringLiteral("photoUrl")).toString();
    // Silent, because call emits stateChanged itself once the lookup is done. idTokenChanged goes
    // out now, so its listeners can see a new user before the provider list is there.
    setUser(user, false);
    emit idTokenChanged();
}

// Replaces the whole record, unlike adopt: a field missing from u ends up empty. u is either an
// account record from the service or the saved session file.
void AuthClient::applyLookup(const QJsonObject& u, bool notify)
{
    AuthUser user;
    user.uid = u.value(QStringLiteral("localId")).toString();
    user.email = u.value(QStringLiteral("email")).toString();
    user.displayName = u.value(QStringLiteral("displayName")).toString();
    user.photoUrl = u.value(QStringLiteral("photoUrl")).toString();
    user.phoneNumber = u.value(QStringLiteral("phoneNumber")).toString();
    user.isEmailVerified = u.value(QStringLiteral("emailVerified")).toBool();
    for (const QJsonValue& pv : u.value(QStringLiteral("providerUserInfo")).toArray()) {
        const QJsonObject p = pv.toObject();
        AuthProviderInfo info;
        info.providerId = p.value(QStringLiteral("providerId")).toString();
        // rawId is preferred and federatedId is the fallback. saveSession writes this uid back as
        // rawId, so it survives a restart.
        info.uid = p.value(QStringLiteral("rawId")).toString(p.value(QStringLiteral("federatedId")).toString());
        info.displayName = p.value(QStringLiteral("displayName")).toString();
        info.email = p.value(QStringLiteral("email")).toString();
        info.photoUrl = p.value(QStringLiteral("photoUrl")).toString();
        info.phoneNumber = p.value(QStringLiteral("phoneNumber")).toString();
        user.providerData.append(info);
    }
    setUser(user, notify);
}

// Only a change of uid counts as a new state, and no user counts as an empty uid; a changed name
// or provider list is not announced. The user is stored before the signal, so listeners already
// read the new one.
void AuthClient::setUser(std::optional<AuthUser> user, bool notify)
{
    const QString before = m_user ? m_user->uid : QString();
    m_user = std::move(user);
    const QString after = m_user ? m_user->uid : QString();
    if (notify && before != after)
        emit stateChanged();
}

void AuthClient::saveSession()
{
    if (!m_user || m_refreshToken.isEmpty() || m_sessionFile.isEmpty())
        return;
    // The file keeps who the player is, never a token; the token goes to its own place when it changed.
    QJsonArray providers;
    for (const AuthProviderInfo& p : m_user->providerData)
        providers.append(QJsonObject{{QStringLiteral("providerId"), p.providerId}, {QStringLiteral("rawId"), p.uid},
                                     {QStringLiteral("displayName"), p.displayName}, {QStringLiteral("email"), p.email},
                                     {QStringLiteral("photoUrl"), p.photoUrl}});
    const QJsonObject s{{QStringLiteral("localId"), m_user->uid},
                        {QStringLiteral("email"), m_user->email},
                        {QStringLiteral("displayName"), m_user->displayName},
                        {QStringLiteral("photoUrl"), m_user->photoUrl},
                        {QStringLiteral("emailVerified"), m_user->isEmailVerified},
                        {QStringLiteral("providerUserInfo"), providers}};
    internal::writePrivateFile(m_sessionFile, QJsonDocument(s).toJson(QJsonDocument::Compact));
    if (m_refreshToken != m_savedToken) {
        internal::writeSecret(secretPlace(), m_refreshToken);
        m_savedToken = m_refreshToken;
    }
}

void AuthClient::clearSession()
{
    if (!m_sessionFile.isEmpty())
        Files::remove(m_sessionFile);
    if (!m_secretKey.isEmpty()) {
        internal::deleteSecret(secretPlace());
        for (const QString& provider : kProvidersWithTokens)
            internal::deleteSecret(providerTokenPlace(provider));
    }
    m_savedToken.clear();
}

internal::SecretPlace AuthClient::providerTokenPlace(const QString& providerId) const
{
    return {m_secretKey + QStringLiteral(" provider:") + providerId, m_secretFile + QLatin1Char('-') + providerId};
}

void AuthClient::keepProviderToken(const QString& providerId, const QString& token)
{
    if (m_secretKey.isEmpty() || !kProvidersWithTokens.contains(providerId))
        return;
    if (token.isEmpty())
        internal::deleteSecret(providerTokenPlace(providerId));
    else
        internal::writeSecret(providerTokenPlace(providerId), token);
}

void AuthClient::readProviderToken(const QString& providerId, QObject* context, std::function<void(const QString&)> done)
{
    if (m_secretKey.isEmpty() || !kProvidersWithTokens.contains(providerId)) {
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(QString()); }, Qt::QueuedConnection);
        return;
    }
    internal::readSecret(providerTokenPlace(providerId), context, std::move(done));
}

Task<AuthResult> AuthClient::refreshToken()
{
    // Sharing is needed for correctness too: refreshFlow gives up when m_refreshToken no longer
    // equals the token it started with, so a second renewal running beside the first could take
    // the first one's new token for a sign-out.
    if (m_refreshing && !m_refreshing->isReady())
        return *m_refreshing;   // one renewal at a time; later callers share it
    m_refreshing = refreshFlow();
    return *m_refreshing;
}

Task<AuthResult> AuthClient::refreshFlow()
{
    // Only the service's refusal of the refresh token (400/401) ends the session. No answer, a server error
    // or a rate limit is passing trouble: the player stays signed in and the renewal is tried again later.
    static constexpr double kBackOffSeconds[] = {1, 2, 4, 8};
    // A copy to compare with after each wait: a sign-out or another sign-in changes
    // m_refreshToken, and this renewal then no longer concerns the current session.
    const QString token = m_refreshToken;
    for (int attempt = 0;; ++attempt) {
        // This endpoint takes a form instead of JSON and answers with names such as id_token and
        // expires_in, where the account requests use idToken and expiresIn.
        const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(token);
        const HttpResponse r = co_await HttpClient::instance().post(endpoint(QStringLiteral("token")), form,
                                                                    "application/x-www-form-urlencoded");
        // Tested before the answer is used, so a late success cannot bring back a session that has
        // ended, and a late refusal cannot sign out the next player.
        if (!m_user || m_refreshToken != token)
            co_return failure(AuthErrorCode::NoSignedInUser, QStringLiteral("signed out meanwhile"));
        AuthResult result;
        QJsonObject reply;
        if (readReply(r, reply, result)) {
            m_idToken = reply.value(QStringLiteral("id_token")).toString();
            m_refreshToken = reply.value(QStringLiteral("refresh_token")).toString(m_refreshToken);
            m_expiresAtMs = nowMs() + reply.value(QStringLiteral("expires_in")).toVariant().toLongLong() * 1000;
            // Saved before the signal because the service may have issued a new refresh token,
            // which the file must hold for the next start.
            saveSession();
            emit idTokenChanged();
            result.user = *m_user;
            result.idToken = m_idToken;
            co_return result;
        }
        // result already holds the service's error from readReply, so the caller learns the
        // reason, while signOut informs the listeners and removes the file.
        if (!r.networkError && (r.status == 400 || r.status == 401)) {
            log::warning(QStringLiteral("The stored session was refused; signing out"));
            signOut();
            co_return result;
        }
        // No answer, a 5xx status and 429 are retried: five requests at most, with waits of 1, 2,
        // 4 and 8 seconds, 15 in all. Another status, such as 403, or a malformed success gives up
        // at once with the player still signed in. Attempt 4 returns here, which keeps the index
        // into kBackOffSeconds in range.
        const bool passing = r.networkError || r.status >= 500 || r.status == 429;
        if (!passing || attempt >= int(std::size(kBackOffSeconds))) {
            log::warning(QStringLiteral("The session could not be renewed for now (%1); still signed in")
                             .arg(r.networkError ? QStringLiteral("no answer") : QString::number(r.status)));
            co_return result;
        }
        co_await waitRealSeconds(kBackOffSeconds[attempt]);
        // The session may also have ended during the pause; without this test the next round would
        // send the abandoned token.
        if (!m_user || m_refreshToken != token)
            co_return failure(AuthErrorCode::NoSignedInUser, QStringLiteral("signed out meanwhile"));
    }
}

// Answers at once from memory when it can and otherwise goes to the network through refreshToken.
// A forced call skips the cached token but still joins a renewal that is already running.
Task<AuthResult> AuthClient::idToken(bool forceRefresh)
{
    if (!m_configured || !m_user)
        return taskFromResult(failure(AuthErrorCode::NoSignedInUser, QStringLiteral("Not signed in")));
    // With an expiry at 3,600,000 ms and the margin of 60,000, the cached token is served while
    // the clock is below 3,540,000; from that moment on it is renewed.
    if (!forceRefresh && !m_idToken.isEmpty() && nowMs() + kRenewMarginMs < m_expiresAtMs) {
        AuthResult r;
        r.user = *m_user;
        r.idToken = m_idToken;
        return taskFromResult(r);
    }
    return refreshToken();
}

// Reduces the outcome to a text for building request headers: a missing user and a failed renewal
// both give an empty string, without the reason.
Task<QString> AuthClient::tokenForRequest(bool forceRefresh)
{
    if (!m_configured || !m_user)
        co_return QString();
    const AuthResult r = co_await idToken(forceRefresh);
    co_return r.ok() ? r.idToken : QString();
}

Task<AuthResult> AuthClient::createUserWithEmailAndPassword(const QString& email, const QString& password)
{
    return call(QStringLiteral("signUp"),
                {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}, {QStringLiteral("returnSecureToken"), true}},
                true);
}

Task<AuthResult> AuthClient::signInWithCredential(const AuthCredential& c)
{
    if (c.provider == QStringLiteral("password"))
        return call(QStringLiteral("signInWithPassword"),
                    {{QStringLiteral("email"), c.email}, {QStringLiteral("password"), c.password}, {QStringLiteral("returnSecureToken"), true}},
                    true);
    // Facebook and Apple credentials share this request; they differ only in what idpPostBody
    // makes of them.
    return call(QStringLiteral("signInWithIdp"),
                {{QStringLiteral("postBody"), idpPostBody(c)},
                 {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                 {QStringLiteral("returnIdpCredential"), true},
                 {QStringLiteral("returnSecureToken"), true}},
                true);
}

Task<AuthResult> AuthClient::fetchProvidersForEmail(const QString& email)
{
    QJsonObject body{{QStringLiteral("identifier"), email}, {QStringLiteral("continueUri"), QStringLiteral("http://localhost")}};
    // The service names an address's sign-in methods only to the account it belongs to.
    if (m_user) {
        const AuthResult t = co_await idToken();
        if (t.ok())
            body.insert(QStringLiteral("idToken"), t.idToken);
    }
    co_return co_await call(QStringLiteral("createAuthUri"), body, false);
}

Task<AuthResult> AuthClient::linkWithCredential(const AuthCredential& credential)
{
    // The parameter is a reference and may be gone after the first await, so a copy is kept in the
    // coroutine.
    const AuthCredential c = credential;
    const AuthResult t = co_await idToken();
    if (!t.ok())
        co_return t;
    // Bodies are built before the await: brace lists inside a co_await expression trip the compiler.
    QJsonObject body;
    QString name;
    // The id token in the body ties the request to the current account. An email and password are
    // added through "update", while another provider uses the same request as a sign-in, with the
    // token added.
    if (c.provider == QStringLiteral("password")) {
        name = QStringLiteral("update");
        body = {{QStringLiteral("idToken"), t.idToken}, {QStringLiteral("email"), c.email},
                {QStringLiteral("password"), c.password}, {QStringLiteral("returnSecureToken"), true}};
    } else {
        name = QStringLiteral("signInWithIdp");
        body = {{QStringLiteral("idToken"), t.idToken},
                {QStringLiteral("postBody"), idpPostBody(c)},
                {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                {QStringLiteral("returnIdpCredential"), true},
                {QStringLiteral("returnSecureToken"), true}};
    }
    // Adopting stores any new tokens, and the lookup inside call brings the provider list that now
    // includes the linked one.
    co_return co_await call(name, body, true);
}

Task<AuthResult> AuthClient::reauthenticate(const AuthCredential& credential)
{
    if (!m_user)
        co_return failure(AuthErrorCode::NoSignedInUser, QStringLiteral("Not signed in"));
    const AuthCredential c = credential;
    // Noted before the request so that the answer is compared with the player who asked.
    const QString uid = m_user->uid;
    const bool password = c.provider == QStringLiteral("password");
    QJsonObject body;
    if (password)
        body = {{QStringLiteral("email"), c.email}, {QStringLiteral("password"), c.password}, {QStringLiteral("returnSecureToken"), true}};
    else
        body = {{QStringLiteral("postBody"), idpPostBody(c)},
                {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                {QStringLiteral("returnSecureToken"), true}};
    // Checked without adopting the answer, so another account's credential never replaces the player.
    const AuthResult r = co_await call(password ? QStringLiteral("signInWithPassword") : QStringLiteral("signInWithIdp"), body, false);
    // A valid credential of a different account is turned into a failure. An answer that names no
    // account fails in the same way, because its uid is empty.
    if (r.ok() && r.user.uid != uid)
        co_return failure(AuthErrorCode::UserMismatch, QStringLiteral("USER_MISMATCH"));
    co_return r;
}

Task<AuthResult> AuthClient::reload()
{
    const AuthResult t = co_await idToken();
    if (!t.ok())
        co_return t;
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("idToken"), t.idToken}}).toJson(QJsonDocument::Compact);
    const HttpResponse r = co_await HttpClient::instance().post(endpoint(QStringLiteral("accounts:lookup")), body, "application/json");
    AuthResult result;
    QJsonObject reply;
    if (!readReply(r, reply, result))
        co_return result;
    // Although notify is true, stateChanged fires only if the uid differs; a refreshed name or
    // provider list for the same player reaches the caller through the result alone.
    applyLookup(reply.value(QStringLiteral("users")).toArray().at(0).toObject(), true);
    saveSession();
    if (m_user)
        result.user = *m_user;
    co_return result;
}

Task<AuthResult> AuthClient::unlink(const QString& providerId)
{
    const AuthResult t = co_await idToken();
    if (!t.ok())
        co_return t;
    const QJsonObject body{{QStringLiteral("idToken"), t.idToken}, {QStringLiteral("deleteProvider"), QJsonArray{providerId}}};
    // Not adopted, because reload below fetches the full record with the shortened provider list
    // and saves it. An error from that second step can therefore follow a removal that the service
    // has already carried out.
    const AuthResult r = co_await call(QStringLiteral("update"), body, false);
    if (!r.ok())
        co_return r;
    co_return co_await reload();
}

Task<AuthResult> AuthClient::updateProfile(const QString& displayName, const QString& photoUrl)
{
    const AuthResult t = co_await idToken();
    if (!t.ok())
        co_return t;
    QJsonObject body{{QStringLiteral("idToken"), t.idToken}, {QStringLiteral("displayName"), displayName},
                     {QStringLiteral("returnSecureToken"), true}};
    // An empty photoUrl means no change: the member is left out of the request. displayName is
    // sent even when empty.
    if (!photoUrl.isEmpty())
        body.insert(QStringLiteral("photoUrl"), photoUrl);
    co_return co_await call(QStringLiteral("update"), body, true);
}

Task<AuthResult> AuthClient::sendPasswordResetEmail(const QString& email)
{
    return call(QStringLiteral("sendOobCode"),
                {{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")}, {QStringLiteral("email"), email}}, false);
}

Task<AuthResult> AuthClient::deleteUser()
{
    const AuthResult t = co_await idToken();
    if (!t.ok())
        co_return t;
    const QJsonObject body{{QStringLiteral("idToken"), t.idToken}};
    const AuthResult r = co_await call(QStringLiteral("delete"), body, false);
    // The local session ends only after the service has confirmed the deletion; on a failure the
    // player stays signed in and gets the error.
    if (r.ok())
        signOut();
    co_return r;
}

void AuthClient::signOut()
{
    ++m_generation;   // a keychain answer still on its way no longer signs anyone in
    m_idToken.clear();
    m_refreshToken.clear();
    m_expiresAtMs = 0;
    clearSession();
    const bool had = m_user.has_value();
    setUser(std::nullopt, true);
    if (had)
        emit idTokenChanged();
}

} // namespace orb
