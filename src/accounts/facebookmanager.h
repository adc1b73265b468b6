#pragma once
// FacebookManager: the game's client of the social network. It logs the player in through the network's
// authorization page in the system browser (authorization code with PKCE and a state value, answered on a
// loopback address), hands the access token to the sign-in, logs out, sends game invitations and reads the
// invitations the player received. The access token lives in memory only and never reaches the log.
#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <QString>

#include "core/accountrecords.h"
#include "core/uienums.h"
#include "engine/scene/component.h"
#include "engine/time/task.h"

namespace orb {


struct FacebookManagerSettings {
    Q_GADGET
    Q_PROPERTY(QString AppId MEMBER AppId)
    Q_PROPERTY(QString GraphEndpoint MEMBER GraphEndpoint)
    Q_PROPERTY(QString DialogEndpoint MEMBER DialogEndpoint)
public:
    QString AppId = QStringLiteral("orbitune-desktop");
    QString GraphEndpoint;    // empty: the hosted services' address + "/social/graph/"
    QString DialogEndpoint;   // empty: the hosted services' address + "/social/dialog/"
};

class FacebookManager : public Component {
    Q_OBJECT
public:
    ~FacebookManager() override;
    static FacebookManager* Instance();
    void awake() override;
    void configure(const FacebookManagerSettings& s) { settings_ = s; }

    // The graph endpoint, ending in "/"; and the public picture address of a social user id ("" for a bad id).
    static QString graphEndpoint();
    static QString pictureAddress(const QString& socialUserId);

    UserLoginDetails personalInfoClass;
    bool IsLoggedIn() const { return !accessToken_.isEmpty(); }
    QString socialUserId() const { return socialUserId_; }

    // Signs a logged-in player out; otherwise runs the Facebook login and the game's sign-in with its token.
    // Completes when all of it has ended, with the sign-in's code (AuthModel::kCanceled when the player
    // did not finish the login).
    Task<int> LoginToFaceBook();
    // A Facebook player restored at start: the login kept from the last run comes back while the network
    // still accepts it, and the invitations received meanwhile are read.
    Task<void> RestoreLogin();
    void FaceBookLogout();
    // A seeded test user to sign in as without a person (the autoplayer); passed to the page as a hint.
    void setLoginHint(const QString& hint) { loginHint_ = hint; }

    // Graph requests; each returns the answer's JSON, or nothing after logging "API Error [..] [..] ".
    Task<std::optional<QJsonObject>> graph(QByteArray verb, QString path);
    Task<void> FBAPI_GetUSerData();
    Task<void> FBAPI_GetUserFriends();
    // Reads the invitations the player received and has each redeemed by the hosted backend, which writes
    // the inviting player's reward; a request is deleted only once its reward is confirmed.
    Task<int> FBABI_GetInviteRequests();
    // The app-request dialog: opens it in the browser; completes with the number of friends invited.
    Task<int> OnClick_InviteFriends();

signals:
    // A dialog for the menus to show: a failed login, the invitations sent or refused.
    void dialogToShow(const QString& text, EnumDialogMessageType type);

private:
    static QString dialogEndpoint();
    Task<std::optional<QJsonObject>> graphAs(QString token, QByteArray verb, QString path);
    FacebookManagerSettings settings_;
    QString loginHint_;
    QString accessToken_;
    QString socialUserId_;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::FacebookManagerSettings)
