#pragma once
// The accounts fixture with the screens around the sign-in: the screen controller (for dialogs and
// navigation), the top bar, the login panel, the profile screen, the avatar picker and the providers'
// clients, all against the real stand-in.
#include <QProcess>

#include "accounts/facebookmanager.h"
#include "accounts/signinwithapple.h"
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiloginmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "cloudfixture.h"
#include "progression/uiusertopinfo.h"
#include "ui/uicontroller.h"

namespace accountstest {

class SignInTest : public AccountsTest {
protected:
    void addComponents(orb::Scene& s) override
    {
        orb::UIControllerSettings ui;
        ui.Screens = {"MainMenuPanel", "ProfileUpdateDataPanel", "AvatarPanel"};
        ui.SubMenus = {"LoginPanel", "EmailLoginPanel", "EmailSignUpPanel", "PasswordRecoveryPanel"};
        controller = s.addNode(QStringLiteral("Canvas"))->add<orb::UIController>();
        controller->configure(ui);
        top = s.addNode(QStringLiteral("TopInfo"))->add<orb::UIUserTopInfoAndProgBars>();
        facebook = s.addNode(QStringLiteral("Facebook"))->add<orb::FacebookManager>();
        apple = s.addNode(QStringLiteral("Apple"))->add<orb::SignInWithApple>();
        orb::SceneNode* screens = s.addNode(QStringLiteral("AccountScreens"));
        login = screens->add<orb::UILoginManager>();
        profile = screens->add<orb::UIProfilePanelController>();
        avatars = screens->add<orb::UIAvatarManager>();
        // A hand-built scene is not one the scene manager looks in: the references are set here.
        QObject::connect(auth, &orb::AuthModel::dialogToShow, controller, &orb::UIController::InstantiateDialogPopUp);
        QObject::connect(auth, &orb::AuthModel::menusToClose, controller, &orb::UIController::OnClick_CloseAllButSticky);
        QObject::connect(auth, &orb::AuthModel::subMenusToClose, controller,
                         &orb::UIController::OnClick_CloseAllActiveSubMenus);
        auth->topBar = top;
        login->uiController = controller;
        login->signInWithApple = apple;
        profile->uiController = controller;
        avatars->uiController = controller;
        QObject::connect(facebook, &orb::FacebookManager::dialogToShow, controller,
                         &orb::UIController::InstantiateDialogPopUp);
        profile->topBar = top;
        QObject::connect(auth, &orb::AuthModel::guestAtStart, auth, [this](bool hint) { guestHints.append(hint); });
    }

    // The texts of the dialogs shown so far (of one type when given).
    QStringList dialogTexts(std::optional<orb::EnumDialogMessageType> type = std::nullopt) const
    {
        QStringList out;
        for (const auto& [t, text] : shown)
            if (!type || t == *type)
                out.append(text);
        return out;
    }
    void watchDialogs()
    {
        QObject::connect(controller, &orb::UIController::dialogsChanged, controller, [this] {
            for (orb::DialogPopup* d : controller->dialogs()) {
                if (d->property("watched").toBool())
                    continue;
                d->setProperty("watched", true);
                QObject::connect(d, &orb::DialogPopup::changed, controller, [this, d] {
                    if (!d->rawText().isEmpty() && !d->property("recorded").toBool()) {
                        d->setProperty("recorded", true);
                        shown.append({d->type(), d->rawText()});
                    }
                });
            }
        });
    }

    // Signs up through the e-mail form, as a player does; the uid once the sync has run.
    QString signUpWithForm(const QString& email, const QString& name, const QString& password = QStringLiteral("s3cret-pass"))
    {
        login->InputFieldSignUpDisplayName = name;
        login->InputFieldSigUpEmail = email;
        login->InputFieldSignUpPass = password;
        std::optional<int> code;
        QObject::connect(login, &orb::UILoginManager::requestFinished, login, [&](int c) { code = c; }, Qt::SingleShotConnection);
        login->OnClick_SignUpEmail();
        EXPECT_TRUE(stepUntil([&] { return code.has_value(); }));
        EXPECT_EQ(code.value_or(-100), 0);
        EXPECT_TRUE(stepUntil([&] { return auth->mergeDone().isReady(); }));
        stepFrames(5);
        return auth->UserLoginDetails.userId;
    }

    // Runs an operator sub-command on the running stand-in's data folder.
    bool cloudCommand(const QStringList& words)
    {
        QProcess p;
        p.start(CloudServer::binary(), words + QStringList{QStringLiteral("--data"), server->dataDir()});
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

    orb::UIController* controller = nullptr;
    orb::UIUserTopInfoAndProgBars* top = nullptr;
    orb::FacebookManager* facebook = nullptr;
    orb::SignInWithApple* apple = nullptr;
    orb::UILoginManager* login = nullptr;
    orb::UIProfilePanelController* profile = nullptr;
    orb::UIAvatarManager* avatars = nullptr;
    QList<QPair<orb::EnumDialogMessageType, QString>> shown;
    QList<bool> guestHints;

};

} // namespace accountstest
