// The account screens' stops of the screen tour: the e-mail sign-in, sign-up and password recovery forms, the
// profile screen and the avatar picker, filled with a sample player (the login panel itself is the results'
// invitation to sign in).
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiloginmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "core/tour.h"
#include "engine/scene/scene.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
template <class T> T* find() { return SceneManager::instance().findObjectOfType<T>(); }

void subPanel(Tour& tour, const QString& name, std::function<void(UILoginManager*)> fill)
{
    tour.add(name, [name, fill] {
        UILoginManager* login = find<UILoginManager>();
        fill(login);
        emit login->changed();
        find<UIController>()->SubMenuSlide(name);
    }, [name] { return find<UIController>()->GetCurrentActiveSubName() == name; });
}
} // namespace

void addAccountsTourStops(Tour& tour)
{
    subPanel(tour, QStringLiteral("EmailLoginPanel"), [](UILoginManager* login) {
        login->InputFieldLogInEmail = QStringLiteral("ana@example.com");
        login->InputFieldLogInPass = QStringLiteral("sample-pass");
    });
    subPanel(tour, QStringLiteral("EmailSignUpPanel"), [](UILoginManager* login) {
        login->InputFieldSignUpDisplayName = QStringLiteral("Ana");
        login->InputFieldSigUpEmail = QStringLiteral("ana@example.com");
        login->InputFieldSignUpPass = QStringLiteral("sample-pass");
        login->InitEmailSignUpPanel();
    });
    subPanel(tour, QStringLiteral("PasswordRecoveryPanel"), [](UILoginManager* login) {
        login->InputFieldRecoveryEmail = QStringLiteral("ana@example.com");
    });
    tour.add(QStringLiteral("ProfileUpdateDataPanel"), [] {
        UIProfilePanelController* profile = find<UIProfilePanelController>();
        profile->OnClick_OpenProfile();
        profile->UpdateUserUpdatePanelImage(UIAvatarManager::GetAvatarByResourcePath(QStringLiteral("Graphics/Avatar/female/3")));
        profile->setName(QStringLiteral("Ana"));
        profile->setFemale(true);
        profile->setCountryIndex(int(profile->countries.indexOf(QStringLiteral("Chile"))));
    });
    tour.add(QStringLiteral("AvatarPanel"), [] {
        UIAvatarManager* avatars = find<UIAvatarManager>();
        avatars->Open(GenderEnum::f, UIAvatarManager::kProfileScreen);
        avatars->OnClick_Avatar(2);
    });
}

} // namespace orb
