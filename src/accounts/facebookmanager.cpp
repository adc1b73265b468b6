#include "accounts/facebookmanager.h"

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/net/browserauth.h"
#include "engine/cloud/cloudauth.h"
#include "engine/net/http.h"
#include "engine/base/richtext.h"
#include "services/geocountry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"

namespace orb {

namespace {
const QString kProviderId = QStringLiteral("facebook.com");
QString withSlash(QString s)
{
    if (!s.isEmpty() && !s.endsWith(u'/'))
        s += u'/';
    return s;
}

// A configured "FacebookManager.<member>" setting wins and is used as the whole base, without
// path. Otherwise path is appended to the cloud address, so a cloud address "host" with
// "social/graph/" gives "host/social/graph/". With neither set the result is empty.
QString socialEndpoint(const QString& member, const QString& path)
{
    const QString configured = Settings::instance().value(QStringLiteral("FacebookManager.") + member).toString();
    if (!configured.isEmpty())
        return withSlash(configured);
    const QString cloud = Settings::instance().cloudUrl();
    return cloud.isEmpty() ? QString() : withSlash(cloud) + path;
}
} // namespace

FacebookManager::~FacebookManager()
{
    SingleInstance<FacebookManager>::release(this);
}

FacebookManager* FacebookManager::Instance()
{
    return SingleInstance<FacebookManager>::Instance();
}

void FacebookManager::awake()
{
    // A second instance fails to claim the slot and removes its own node, so Instance() keeps one
    // owner.
    if (!SingleInstance<FacebookManager>::claim(this))
        destroyNode();
}

QString FacebookManager::graphEndpoint()
{
    return socialEndpoint(QStringLiteral("GraphEndpoint"), QStringLiteral("social/graph/"));
}

// Returns an empty string when checkId refuses the id or no graph address is known, so callers
// must be ready for an empty address. The id goes through pathSegment before it becomes part of
// the path.
QString FacebookManager::pictureAddress(const QString& socialUserId)
{
    const auto id = checkId(IdKind::UserId, socialUserId);
    const QString graph = graphEndpoint();
    if (!id || graph.isEmpty())
        return {};
    return graph + pathSegment(*id) + QStringLiteral("/picture");
}

QString FacebookManager::dialogEndpoint()
{
    return socialEndpoint(QStringLiteral("DialogEndpoint"), QStringLiteral("social/dialog/"));
}

Task<int> FacebookManager::LoginToFaceBook()
{
    personalInfoClass = UserLoginDetails();
    AuthModel* auth = AuthModel::Instance();
    if (IsLoggedIn() && auth && auth->IsLoggedIn()) {
        log::info(QStringLiteral("Facebook logout: start"));
        FaceBookLogout();
        auth->SignOut();
        log::info(QStringLiteral("Facebook logout: end"));
        co_return 0;
    }
    // A social session without a signed-in player is what a failed sign-in left: the press starts afresh,
    // and the guest keeps his progress.
    FaceBookLogout();
    BrowserAuthRequest request;
    request.onNoBrowser = [] {
        if (AuthModel* auth = AuthModel::Instance())
            auth->ShowNoBrowserNotice();
    };
    request.authorizeUrl = QUrl(dialogEndpoint() + QStringLiteral("oauth"));
    request.tokenUrl = QUrl(graphEndpoint() + QStringLiteral("oauth/access_token"));
    request.clientId = settings_.AppId;
    request.scope = QStringLiteral("email");
    if (!loginHint_.isEmpty())
        request.extraParams.append({QStringLiteral("login_hint"), loginHint_});
    QPointer<FacebookManager> self(this);
    const BrowserAuthResult login = co_await authorizeInBrowser(request);
    if (!self)
        co_return AuthModel::kCanceled;
    const QString token = login.token.value(QStringLiteral("access_token")).toString();
    if (!login.ok() || token.isEmpty()) {
        log::info(QStringLiteral("The user cancelled the login"));
        if (!login.error.isEmpty())
            emit dialogToShow(login.error == QLatin1String("network") ? tr("Please connect to the internet")
                                                                      : tr("The Facebook login failed"),
                              login.error == QLatin1String("network") ? EnumDialogMessageType::NoInternet
                                                                      : EnumDialogMessageType::Alert);
        co_return AuthModel::kCanceled;
    }
    log::info(QStringLiteral("Logged in to Facebook"));
    accessToken_ = token;
    // The account's id at the network: for the stored preference and the profile picture.
    const std::optional<QJsonObject> me = co_await graph("GET", QStringLiteral("me?fields=id"));
    if (!self)
        co_return AuthModel::kCanceled;
    socialUserId_ = me ? me->value(QStringLiteral("id")).toString() : QString();
    if (DataController* data = DataController::Instance())
        data->setFacebookUserId(socialUserId_);
    FBAPI_GetUSerData();
    if (!auth)
        co_return int(AuthErrorCode::Failure);
    const int code = co_await auth->LoginFaceBook(accessToken_, personalInfoClass);
    if (!self)
        co_return code;
    if (code == 0) {
        // Kept for the next run, as the network's own SDK keeps it, so a restored player stays logged in to it.
        AuthClient::instance().keepProviderToken(kProviderId, accessToken_);
        co_await FBABI_GetInviteRequests();
    } else if (code != int(AuthErrorCode::AccountExistsWithDifferentCredentials)) {
        FaceBookLogout();   // a failed sign-in leaves no social session behind (the linking case keeps it)
    }
    co_return code;
}

Task<void> FacebookManager::RestoreLogin()
{
    if (IsLoggedIn())
        co_return; // a login of this run already holds a token
    QPointer<FacebookManager> self(this);
    TaskSource<QString> kept;
    AuthClient::instance().readProviderToken(kProviderId, this, [kept](const QString& token) { kept.complete(token); });
    const QString token = co_await kept.task();
    if (!self || token.isEmpty() || IsLoggedIn())
        co_return;
    // The kept token is used only while the network still accepts it, for this player's own account.
    const std::optional<QJsonObject> me = co_await graphAs(token, "GET", QStringLiteral("me?fields=id"));
    if (!self || IsLoggedIn())
        co_return;
    if (!me) {
        log::info(QStringLiteral("The kept Facebook login could not be checked; it is tried again at the next start"));
        co_return;
    }
    const QString id = me->value(QStringLiteral("id")).toString();
    const DataController* data = DataController::Instance();
    const AuthModel* auth = AuthModel::Instance();
    if (id.isEmpty() || !auth || !auth->IsLoggedIn() || (data && data->FacebookUserId() != id)) {
        log::info(QStringLiteral("The kept Facebook login is no longer valid"));
        AuthClient::instance().keepProviderToken(kProviderId, QString());
        co_return;
    }
    accessToken_ = token;
    socialUserId_ = id;
    log::info(QStringLiteral("Logged in to Facebook again"));
    co_await FBABI_GetInviteRequests();
}

void FacebookManager::FaceBookLogout()
{
    if (!IsLoggedIn())
        return;
    log::info(QStringLiteral("Facebook is logged out"));
    accessToken_.clear();
    socialUserId_.clear();
    AuthClient::instance().keepProviderToken(kProviderId, QString());
}

Task<std::optional<QJsonObject>> FacebookManager::graph(QByteArray verb, QString path)
{
    return graphAs(accessToken_, std::move(verb), std::move(path));
}

Task<std::optional<QJsonObject>> FacebookManager::graphAs(QString token, QByteArray verb, QString path)
{
    if (token.isEmpty())
        co_return std::nullopt;
    // The token goes in a header, so that no address carries it.
    const HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()}};
    const HttpResponse r = co_await HttpClient::instance().send(verb, QUrl(graphEndpoint() + path), {}, headers);
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (!r.isOk() || !doc.isObject() || doc.object().contains(QStringLiteral("error"))) {
        const QString error = r.networkError ? r.errorText : doc.object().value(QStringLiteral("error")).toObject()
                                                               .value(QStringLiteral("message")).toString();
        log::error(QStringLiteral("API Error [%1] [%2] ").arg(error, QString::fromUtf8(r.body.left(300))));
        co_return std::nullopt;
    }
    co_return doc.object();
}

Task<void> FacebookManager::FBAPI_GetUSerData()
{
    log::info(QStringLiteral("Fetching the Facebook data"));
    QPointer<FacebookManager> self(this);
    const std::optional<QJsonObject> answer = co_await graph("GET", QStringLiteral("me?fields=email"));
    if (!self || !answer)
        co_return;
    const QString email = answer->value(QStringLiteral("email")).toString();
    // The country arrives through the callback, after this coroutine has moved on, so it may be
    // filled in later than the e-mail. The callback tests self because the manager can be gone by
    // then.
    if (GeoCountry* geo = SceneManager::instance().findObjectOfType<GeoCountry>())
        geo->routines().start(geo->GetUserCountry([self](const QString& country) {
            if (self)
                self->personalInfoClass.country = country;
        }));
    personalInfoClass.email = email;
    log::info(QStringLiteral("E-mail added: ") + email);
}

Task<void> FacebookManager::FBAPI_GetUserFriends()
{
    QPointer<FacebookManager> self(this);
    const std::optional<QJsonObject> answer = co_await graph("GET", QStringLiteral("me/friends"));
    if (!self || !answer)
        co_return;
    // Only the list is logged, never the paging links (they carry the token).
    for (const QJsonValue& f : answer->value(QStringLiteral("data")).toArray())
        log::info(QStringLiteral("id=") + f[QStringLiteral("id")].toString() + QStringLiteral(" name=") + f[QStringLiteral("name")].toString());
}

// Returns how many requests were redeemed, handling them one after another.
Task<int> FacebookManager::FBABI_GetInviteRequests()
{
    AuthModel* auth = AuthModel::Instance();
    DataBaseModel* db = DataBaseModel::Instance();
    if (!auth || !auth->IsLoggedIn() || !db || !IsLoggedIn())
        co_return 0;   // nothing is read or deleted for nobody
    log::info(QStringLiteral("Fetching the Facebook invitations"));
    QPointer<FacebookManager> self(this);
    const std::optional<QJsonObject> answer = co_await graph("GET", QStringLiteral("me/apprequests"));
    if (!self || !answer)
        co_return 0;
    int redeemed = 0;
    for (const QJsonValue& v : answer->value(QStringLiteral("data")).toArray()) {
        const QString id = v[QStringLiteral("id")].toString();
        const QString message = v[QStringLiteral("message")].toString();
        // The text only decides whether this is logged; the request is still processed.
        if (!message.contains(QLatin1String("invites")))
            log::error(QStringLiteral("No reward type found in the message [") + message + QStringLiteral("]"));
        if (!checkId(IdKind::UserId, id))
            continue;
        log::info(QStringLiteral("Request id: ") + id);
        // Redeeming comes before deleting, since the backend checks the request with the network
        // and a request deleted first could no longer earn its reward. If the delete fails, the
        // request turns up again at the next sign-in, where an already written reward also answers
        // true and the delete is repeated.
        const bool ok = co_await db->RedeemInviteRequest(id);
        if (!self)
            co_return redeemed;
        if (!ok)
            continue;   // kept: it is tried again at the next sign-in
        ++redeemed;
        log::info(QStringLiteral("Deleting Facebook request ") + id);
        co_await graph("DELETE", pathSegment(id));
        if (!self)
            co_return redeemed;
    }
    co_return redeemed;
}

Task<int> FacebookManager::OnClick_InviteFriends()
{
    AuthModel* auth = AuthModel::Instance();
    if (!auth || auth->UserLoginDetails.userId.trimmed().isEmpty() || !IsLoggedIn()) {
        emit dialogToShow(tr("Login to <color=#3b5998>Facebook</color> to invite friends"), EnumDialogMessageType::Alert);
        co_return 0;
    }
    const QString product = QStringLiteral("Orbitune");
    BrowserAuthRequest request;
    request.onNoBrowser = [] {
        if (AuthModel* auth = AuthModel::Instance())
            auth->ShowNoBrowserNotice();
    };
    request.authorizeUrl = QUrl(dialogEndpoint() + QStringLiteral("apprequests"));
    request.clientId = settings_.AppId;
    request.extraParams = {{QStringLiteral("message"), tr("%1 invites you to play %2").arg(auth->UserLoginDetails.name, product)},
                           {QStringLiteral("title"), tr("Invite your friends")},
                           {QStringLiteral("data"), auth->UserLoginDetails.userId}};
    if (!loginHint_.isEmpty())
        request.extraParams.append({QStringLiteral("login_hint"), loginHint_});
    QPointer<FacebookManager> self(this);
    const BrowserAuthResult sent = co_await authorizeInBrowser(request);
    if (!self || !sent.ok()) {
        if (self && !sent.error.isEmpty())
            log::warning(QStringLiteral("The invitations were not sent: ") + sent.error);
        co_return 0;
    }
    const QVariant to = sent.token.value(QStringLiteral("to"));
    const int count = to.typeId() == QMetaType::QStringList ? int(to.toStringList().size()) : to.toString().isEmpty() ? 0 : 1;
    log::info(QStringLiteral("Invitation dialog answered: %1 recipients").arg(count));
    if (count > 0)
        emit dialogToShow(tr("You invited <color=black>%1</color> friends.").arg(count) + QStringLiteral("\r\n") +
                              tr("You'll get ranked up and bonus XP if accepted."),
                          EnumDialogMessageType::NotificationFacebook);
    co_return count;
}

} // namespace orb
