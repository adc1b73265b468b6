// Facebook and Apple sign-in against the stand-ins inside the real backend: the browser is a function that
// follows the pages' redirects the way a browser does, the test accounts are seeded with the operator
// command. Covers the first sign-in, the account-exists link flow (and a failed link), invitations redeemed
// on the server (and forged ones), and the checks of Apple id tokens.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "accounts/databasemodel.h"
#include "engine/device/device.h"
#include "engine/net/browserauth.h"
#include "engine/net/http.h"
#include "signinfixture.h"

using namespace orb;

namespace accountstest {

class Social : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        if (IsSkipped())
            return;
        watchDialogs();
        ASSERT_TRUE(cloudCommand({QStringLiteral("social-seed"), QStringLiteral(R"({"users":[
            {"id":"ann","name":"Ann <i>A</i>","email":"ann@example.com"},
            {"id":"bo","name":"Bo","email":"bo@example.com"},
            {"id":"cy","name":"Cy","email":"cy@example.com"},
            {"id":"di","name":"Di","email":"di@example.com"},
            {"id":"eve","name":"Eve","email":"eve@example.com"}],
            "friends":[["ann","bo"],["ann","cy"],["ann","di"],["eve","bo"]]})")}));
        ASSERT_TRUE(cloudCommand({QStringLiteral("apple-seed"),
                                  QStringLiteral(R"({"users":[{"sub":"001.apple","name":"Pip","email":"pip@example.com"}]})")}));
        // The browser: it follows the pages' redirects, so a hinted test account is approved without a person.
        Device::instance().setBrowser([this](const QUrl& url) {
            QUrl page = url;
            if (!extraQuery.isEmpty()) {
                QUrlQuery q(page);
                for (const auto& [k, v] : extraQuery)
                    q.addQueryItem(k, v);
                page.setQuery(q);
            }
            HttpClient::instance().get(page);
            return true;
        });
    }
    void TearDown() override
    {
        Device::instance().setBrowser({});
        SignInTest::TearDown();
    }

    // Signs in with Facebook as a test account through the login button; the sign-in's code.
    int facebookLogin(const QString& who)
    {
        if (auth->IsLoggedIn())
            login->Logout();
        facebook->setLoginHint(who);
        std::optional<int> code;
        QObject::connect(login, &UILoginManager::requestFinished, login, [&](int c) { code = c; }, Qt::SingleShotConnection);
        login->OnClick_LoginToFacebook();
        EXPECT_FALSE(login->facebookLoginEnabled);   // not before the login has ended
        EXPECT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
        EXPECT_TRUE(login->facebookLoginEnabled);
        EXPECT_TRUE(stepUntil([&] { return auth->mergeDone().isReady(); }));
        stepFrames(20);
        return code.value_or(-100);
    }

    QList<QPair<QString, QString>> extraQuery;
};

TEST_F(Social, WithoutABrowserThePlayerIsGivenTheAddressAndTheSignInGoesOn)
{
    watchDialogs();
    Device::instance().setBrowser([](const QUrl&) { return false; });
    facebook->setLoginHint(QStringLiteral("ann"));
    std::optional<int> code;
    QObject::connect(login, &UILoginManager::requestFinished, login, [&](int c) { code = c; }, Qt::SingleShotConnection);
    login->OnClick_LoginToFacebook();
    ASSERT_TRUE(stepUntil([&] { return !dialogTexts().isEmpty(); }));
    EXPECT_TRUE(dialogTexts().first().contains("paste it into a browser")) << dialogTexts().first().toStdString();
    EXPECT_FALSE(code.has_value()) << "the sign-in waits for the page opened by hand";
    // The player pastes the copied address into a browser.
    const QUrl copied(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(copied.isValid() && copied.path().endsWith("oauth")) << copied.toString().toStdString();
    HttpClient::instance().get(copied);
    ASSERT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(auth->IsLoggedIn());
}

TEST_F(Social, FirstFacebookSignInMakesThePlayerWithTheNetworksProfile)
{
    ASSERT_EQ(facebookLogin(QStringLiteral("ann")), 0);
    ASSERT_TRUE(auth->IsLoggedIn());
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("facebook"));
    EXPECT_EQ(data->FacebookUserId(), QStringLiteral("ann"));
    const QString uid = auth->UserLoginDetails.userId;
    const QString picture = FacebookManager::pictureAddress(QStringLiteral("ann"));
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/info").arg(uid)).isObject(); }));
    const QJsonObject info = adminGet(*server, QStringLiteral("users/%1/info").arg(uid)).toObject();
    EXPECT_EQ(info.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann <i>A</i>"));
    EXPECT_EQ(info.value(QStringLiteral("Email")).toString(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(info.value(QStringLiteral("PhotoUrl")).toString(), picture);
    EXPECT_EQ(info.value(QStringLiteral("Country")).toString(), QString());
    // The picture was fetched through the network's redirect and cached for the top bar.
    ASSERT_TRUE(stepUntil([&] { return top->userPicture().startsWith(QStringLiteral("file:")); }));
    EXPECT_FALSE(auth->CachedSocialPicture().isEmpty());
    // The name is text inside the welcome dialog.
    EXPECT_TRUE(dialogTexts(EnumDialogMessageType::FacebookLogin).contains(
        QStringLiteral("Welcome <color=black>Ann &lt;i&gt;A&lt;/i&gt;!</color>\r\nLogin successfully completed.")));

    // A stored country and gender survive a later sign-in even when the stored picture is blank.
    ASSERT_TRUE(adminPut(*server, QStringLiteral("users/%1/info").arg(uid),
                         R"({"Country":"Chile","Gender":"f","Name":"Ann","Email":"ann@example.com","PhotoUrl":""})"));
    ASSERT_EQ(facebookLogin(QStringLiteral("ann")), 0);
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_EQ(auth->UserLoginDetails.country, QStringLiteral("Chile"));
    EXPECT_EQ(auth->UserLoginDetails.gender, QStringLiteral("f"));
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/info/PhotoUrl").arg(uid)).toString() == picture; }));
    EXPECT_EQ(adminGet(*server, QStringLiteral("users/%1/info/Country").arg(uid)).toString(), QStringLiteral("Chile"));
}

TEST_F(Social, AnAddressOfAnEmailAccountLinksAfterThePasswordAndAFailedLinkStaysSignedIn)
{
    const QString uid = signUpWithForm(QStringLiteral("bo@example.com"), QStringLiteral("Bo mail"));
    ASSERT_FALSE(uid.isEmpty());
    // A failed link first: the waiting token is refused, the player stays signed in by e-mail.
    EXPECT_EQ(facebookLogin(QStringLiteral("bo")), int(AuthErrorCode::AccountExistsWithDifferentCredentials));
    EXPECT_FALSE(auth->IsLoggedIn());
    EXPECT_TRUE(auth->isAcountExists);
    EXPECT_EQ(login->InputFieldLogInEmail, QStringLiteral("bo@example.com"));
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(controller->GetCurrentActiveSubName(), QStringLiteral("EmailLoginPanel"));
    EXPECT_TRUE(dialogTexts(EnumDialogMessageType::Alert).contains(QStringLiteral("The account already exists with different credentials")));
    auth->fbToken = QStringLiteral("no-longer-valid");
    login->InputFieldLogInPass = QStringLiteral("s3cret-pass");
    std::optional<int> code;
    QObject::connect(login, &UILoginManager::requestFinished, login, [&](int c) { code = c; });
    login->OnClick_LoginEmail();
    ASSERT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_FALSE(auth->isAcountExists);
    EXPECT_TRUE(auth->fbToken.isEmpty());
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("email"));

    // Again, now with a good token: after the password the Facebook account is linked.
    EXPECT_EQ(facebookLogin(QStringLiteral("bo")), int(AuthErrorCode::AccountExistsWithDifferentCredentials));
    code.reset();
    login->InputFieldLogInPass = QStringLiteral("s3cret-pass");
    login->OnClick_LoginEmail();
    ASSERT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("facebook"));
    const QString picture = FacebookManager::pictureAddress(QStringLiteral("bo"));
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/info/PhotoUrl").arg(uid)).toString() == picture; }));
    const AuthResult providers = await(AuthClient::instance().fetchProvidersForEmail(QStringLiteral("bo@example.com")));
    EXPECT_TRUE(providers.providers.contains(QStringLiteral("facebook.com")));
    // A later Facebook login is the same player.
    ASSERT_EQ(facebookLogin(QStringLiteral("bo")), 0);
    EXPECT_EQ(auth->UserLoginDetails.userId, uid);
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("facebook"));
}

TEST_F(Social, AFailedSocialSignInLeavesTheGuestAsHeWasAndTheNextPressTriesAgain)
{
    ASSERT_FALSE(signUpWithForm(QStringLiteral("bo@example.com"), QStringLiteral("Bo mail")).isEmpty());
    login->Logout();
    // A guest with progress of his own.
    data->setUserLevel(4);
    data->setUserTotalKP(1234);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        EXPECT_EQ(facebookLogin(QStringLiteral("bo")), int(AuthErrorCode::AccountExistsWithDifferentCredentials))
            << "the press signed out instead of signing in";
        EXPECT_FALSE(auth->IsLoggedIn());
        EXPECT_EQ(data->UserLevel(), 4);
        EXPECT_EQ(data->UserTotalKP(), 1234);
    }
}

TEST_F(Social, ThreeRedeemedInvitationsRewardTheInviterOnceAndForgedOnesEarnNothing)
{
    QHash<QString, QString> uids;
    for (const char* who : {"bo", "cy", "di", "eve", "ann"}) {
        ASSERT_EQ(facebookLogin(QString::fromLatin1(who)), 0) << who;
        uids.insert(QString::fromLatin1(who), auth->UserLoginDetails.userId);
    }
    // Ann invites three friends (the dialog's choice comes with the test's browser).
    facebook->setLoginHint(QString());
    extraQuery = {{QStringLiteral("login_hint"), QStringLiteral("ann")}, {QStringLiteral("to"), QStringLiteral("bo,cy,di,eve")}};
    Task<int> invited = facebook->OnClick_InviteFriends();
    ASSERT_TRUE(stepUntil([&] { return invited.isReady(); }, 20000));
    EXPECT_EQ(invited.result(), 3);   // Eve is no friend of Ann's
    EXPECT_TRUE(dialogTexts(EnumDialogMessageType::NotificationFacebook).contains(
        QStringLiteral("You invited <color=black>3</color> friends.\r\nYou'll get ranked up and bonus XP if accepted.")));
    // Eve invites Bo and claims to be Ann in the request's data.
    extraQuery = {{QStringLiteral("login_hint"), QStringLiteral("eve")}, {QStringLiteral("to"), QStringLiteral("bo")}};
    auth->UserLoginDetails.userId = uids.value(QStringLiteral("ann"));   // what a forging client puts in "data"
    ASSERT_TRUE(stepUntil([&, t = facebook->OnClick_InviteFriends()] { return t.isReady(); }, 20000));
    extraQuery.clear();

    // Each invited friend signs in: their game redeems the request and removes it once the reward is written.
    for (const char* who : {"bo", "cy", "di"})
        ASSERT_EQ(facebookLogin(QString::fromLatin1(who)), 0) << who;
    const QString annRewards = QStringLiteral("users/%1/rewards").arg(uids.value(QStringLiteral("ann")));
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, annRewards).toObject().size() == 3; }));
    for (const char* who : {"bo", "cy", "di"})
        EXPECT_TRUE(adminGet(*server, annRewards).toObject().contains(uids.value(QString::fromLatin1(who)))) << who;
    // Eve's request rewarded Eve's own account, never Ann's.
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/rewards").arg(uids.value(QStringLiteral("eve")))).isObject(); }));

    // A request sent to someone else cannot be redeemed.
    const DatabaseResult other = await(DatabaseClient::callFunction(QStringLiteral("redeemInvite"), QJsonObject{{QStringLiteral("requestId"), QStringLiteral("made-up-request")}}));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.status, 404);

    // Ann's next sign-in: three dialogs, three removals, one bonus.
    shown.clear();
    ASSERT_EQ(facebookLogin(QStringLiteral("ann")), 0);
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, annRewards).isNull(); }, 20000));
    stepFrames(5);
    const QStringList rewards = dialogTexts(EnumDialogMessageType::Reward);
    EXPECT_EQ(rewards.size(), 3);
    EXPECT_TRUE(rewards.contains(QStringLiteral("You were ranked up by inviting <color=black>Cy!</color>")));
    const int bonus = top->threshold(1) + 1; // from level 1 with nothing: one point into level 2
    EXPECT_EQ(adminGet(*server, QStringLiteral("users/%1/stat/TotalKP").arg(uids.value(QStringLiteral("ann")))).toInt(), bonus);
}

// A Facebook player restored at the next start is still logged in to the network: the invitations he received
// meanwhile are read (and reward their sender) without a new login, and he can invite friends.
TEST_F(Social, ARestoredPlayerKeepsHisFacebookLoginReadsNewInvitationsAndCanInvite)
{
    QHash<QString, QString> uids;
    for (const char* who : {"ann", "bo"}) {
        ASSERT_EQ(facebookLogin(QString::fromLatin1(who)), 0) << who;
        uids.insert(QString::fromLatin1(who), auth->UserLoginDetails.userId);
    }
    // While Bo is away, Ann invites him.
    facebook->setLoginHint(QString());
    extraQuery = {{QStringLiteral("login_hint"), QStringLiteral("ann")}, {QStringLiteral("to"), QStringLiteral("bo")}};
    Task<int> sent = facebook->OnClick_InviteFriends();
    ASSERT_TRUE(stepUntil([&] { return sent.isReady(); }, 20000));
    ASSERT_EQ(sent.result(), 1);
    extraQuery.clear();

    restartGame();
    watchDialogs();
    ASSERT_TRUE(stepUntil([&] { return auth->IsLoggedIn(); }, 20000));
    EXPECT_EQ(auth->UserLoginDetails.userId, uids.value(QStringLiteral("bo")));
    ASSERT_TRUE(stepUntil([&] { return facebook->IsLoggedIn(); }, 20000));
    EXPECT_EQ(facebook->socialUserId(), QStringLiteral("bo"));
    const QString annRewards = QStringLiteral("users/%1/rewards").arg(uids.value(QStringLiteral("ann")));
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, annRewards).toObject().contains(uids.value(QStringLiteral("bo"))); }, 20000));

    shown.clear();
    extraQuery = {{QStringLiteral("login_hint"), QStringLiteral("bo")}, {QStringLiteral("to"), QStringLiteral("ann")}};
    Task<int> again = facebook->OnClick_InviteFriends();
    ASSERT_TRUE(stepUntil([&] { return again.isReady(); }, 20000));
    EXPECT_EQ(again.result(), 1);
    EXPECT_TRUE(dialogTexts(EnumDialogMessageType::Alert).isEmpty()) << dialogTexts().join("\n").toStdString();
    extraQuery.clear();

    // Signing out forgets the kept login: the next start has none.
    login->Logout();
    stepFrames(5);
    restartGame();
    stepFrames(30);
    EXPECT_FALSE(auth->IsLoggedIn());
    EXPECT_FALSE(facebook->IsLoggedIn());
}

TEST_F(Social, SignInWithAppleMakesAPlayerWithARecord)
{
    apple->setLoginHint(QStringLiteral("001.apple"));
    std::optional<int> code;
    QObject::connect(login, &UILoginManager::requestFinished, login, [&](int c) { code = c; });
    login->OnClick_AppleLogin();
    ASSERT_TRUE(stepUntil([&] { return code.has_value(); }, 20000));
    ASSERT_EQ(*code, 0);
    ASSERT_TRUE(stepUntil([&] { return auth->mergeDone().isReady(); }));
    stepFrames(10);
    EXPECT_TRUE(auth->IsLoggedIn());
    EXPECT_EQ(data->LoginProvider(), QStringLiteral("apple"));
    const QString uid = auth->UserLoginDetails.userId;
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, QStringLiteral("users/%1/info/Email").arg(uid)).toString() == QStringLiteral("pip@example.com"); }));
    EXPECT_TRUE(dialogTexts(EnumDialogMessageType::AppleLogin).size() == 1);
}

TEST_F(Social, AppleIdTokensAreCheckedNotTrusted)
{
    // A real token of the stand-in, for a nonce of our own.
    const QString nonce = randomUrlSafe(24);
    BrowserAuthRequest request;
    request.authorizeUrl = QUrl(server->url() + QStringLiteral("/apple/auth/authorize"));
    request.tokenUrl = QUrl(server->url() + QStringLiteral("/apple/auth/token"));
    request.clientId = QStringLiteral("com.Zantor.Orbitune.signin");
    request.extraParams = {{QStringLiteral("nonce"), sha256UrlSafe(nonce)}, {QStringLiteral("login_hint"), QStringLiteral("001.apple")}};
    Task<BrowserAuthResult> got = authorizeInBrowser(request);
    ASSERT_TRUE(stepUntil([&] { return got.isReady(); }, 20000));
    const QString token = got.result().token.value(QStringLiteral("id_token")).toString();
    ASSERT_FALSE(token.isEmpty());
    const QStringList parts = token.split(u'.');
    ASSERT_EQ(parts.size(), 3);
    const QByteArray alteredClaims = QJsonDocument(QJsonObject{{QStringLiteral("iss"), QStringLiteral("https://appleid.apple.com")},
                                                               {QStringLiteral("aud"), QStringLiteral("com.Zantor.Orbitune.signin")},
                                                               {QStringLiteral("sub"), QStringLiteral("someone-else")},
                                                               {QStringLiteral("exp"), 4102444800LL},
                                                               {QStringLiteral("nonce"), sha256UrlSafe(nonce)}}).toJson(QJsonDocument::Compact);
    const QString altered = parts[0] + u'.' + QString::fromLatin1(alteredClaims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + u'.' + parts[2];
    struct Case {
        const char* name;
        QString token, nonce;
        bool accepted;
    };
    for (const Case& c : {Case{"WrongNonce", token, randomUrlSafe(24), false}, Case{"NoNonce", token, QString(), false},
                          Case{"AlteredClaims", altered, nonce, false}, Case{"Unsigned", parts[0] + u'.' + parts[1] + u'.', nonce, false},
                          Case{"Genuine", token, nonce, true}}) {
        AuthClient::instance().signOut();
        const AuthResult r = await(AuthClient::instance().signInWithCredential(AuthCredential::apple(c.token, c.nonce)));
        EXPECT_EQ(r.ok(), c.accepted) << c.name;
        if (!c.accepted)
            EXPECT_EQ(r.errors.value(0).code, AuthErrorCode::InvalidCredential) << c.name;
    }
}

// The loopback page of a sign-in: answers that are not ours are refused and the wait goes on; the page
// tells what came of the sign-in only once it is known.
TEST_F(Social, TheSignInPageWaitsForItsOwnAnswerAndTellsTheOutcomeAfterCheckingIt)
{
    QUrl opened;
    Device::instance().setBrowser([&](const QUrl& url) {
        opened = url;
        return true;
    });
    auto start = [&](const QString& tokenUrl) {
        opened = QUrl();
        BrowserAuthRequest request;
        request.authorizeUrl = QUrl(server->url() + QStringLiteral("/social/dialog/oauth"));
        request.tokenUrl = tokenUrl.isEmpty() ? QUrl() : QUrl(server->url() + tokenUrl);
        request.clientId = QStringLiteral("orbitune-desktop");
        return authorizeInBrowser(request);
    };
    auto visit = [&](const QString& query) {
        const QUrlQuery q(opened);
        return await(HttpClient::instance().get(QUrl(q.queryItemValue(QStringLiteral("redirect_uri")) + u'?' + query)), 20000);
    };
    auto ours = [&] { return QStringLiteral("state=") + QUrlQuery(opened).queryItemValue(QStringLiteral("state")); };

    struct Case {
        const char* name;
        QString tokenUrl, answer;
        bool canceled, failed;
        QByteArray page;
    };
    const Case cases[] = {
        {"Declined", {}, QStringLiteral("&error=access_denied"), true, false, "Nothing was changed"},
        {"RefusedByTheProvider", {}, QStringLiteral("&error=recipient_has_too_many_requests"), false, true, "did not work"},
        {"DialogDone", {}, QStringLiteral("&request=r1&to=bo"), false, false, "Done"},
        {"CodeTheTokenEndpointRefuses", QStringLiteral("/social/graph/oauth/access_token"), QStringLiteral("&code=forged"), false, true,
         "did not work"},
    };
    for (const Case& c : cases) {
        Task<BrowserAuthResult> flow = start(c.tokenUrl);
        ASSERT_TRUE(stepUntil([&] { return opened.isValid(); })) << c.name;
        // Somebody else's answer, or none at all: refused, and the sign-in still waits for its own.
        for (const QString& stranger : {QStringLiteral("state=not-ours&code=x"), QStringLiteral("code=x")}) {
            const HttpResponse r = visit(stranger);
            EXPECT_EQ(r.status, 400) << c.name;
            EXPECT_FALSE(r.body.contains("signed in")) << c.name;
        }
        stepFrames(3);
        EXPECT_FALSE(flow.isReady()) << c.name;
        const HttpResponse page = visit(ours() + c.answer);
        EXPECT_EQ(page.status, 200) << c.name;
        EXPECT_TRUE(page.body.contains(c.page)) << c.name << ": " << page.body.toStdString();
        EXPECT_FALSE(page.body.contains("You are signed in")) << c.name;
        ASSERT_TRUE(stepUntil([&] { return flow.isReady(); })) << c.name;
        EXPECT_EQ(flow.result().canceled, c.canceled) << c.name;
        EXPECT_EQ(!flow.result().error.isEmpty(), c.failed) << c.name;
    }
}

} // namespace accountstest
