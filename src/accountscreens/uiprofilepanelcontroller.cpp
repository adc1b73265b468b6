#include "accountscreens/uiprofilepanelcontroller.h"

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "accounts/facebookmanager.h"
#include "accounts/pictureaddress.h"
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiloginmanager.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "engine/base/log.h"
#include "progression/uiusertopinfo.h"
#include "services/geocountry.h"
#include "ui/uicontroller.h"

namespace orb {

UIProfilePanelController::~UIProfilePanelController()
{
    SingleInstance<UIProfilePanelController>::release(this);
}

UIProfilePanelController* UIProfilePanelController::Instance()
{
    return SingleInstance<UIProfilePanelController>::Instance();
}

void UIProfilePanelController::awake()
{
    if (!SingleInstance<UIProfilePanelController>::claim(this))
        destroyNode();
}

void UIProfilePanelController::start()
{
    if (!uiController)
        uiController = SceneManager::instance().findObjectOfType<UIController>();
    if (!topBar)
        topBar = SceneManager::instance().findObjectOfType<UIUserTopInfoAndProgBars>();
    userImage = emptyProfileImageSource();
    // A picture that arrives after a sign-in shows in the profile form at once when the form is open.
    if (AuthModel* auth = AuthModel::Instance()) {
        connect(auth, &AuthModel::pictureSet, this, [this] {
            if (uiController && uiController->currentActiveUI() &&
                uiController->currentActiveUI()->name() == QLatin1String("ProfileUpdateDataPanel"))
                FillProfileUpdateFields();
        });
        // The new player picks an avatar, gender and country there.
        connect(auth, &AuthModel::signedUp, this, &UIProfilePanelController::OnClick_OpenProfile);
    }
}

void UIProfilePanelController::setName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    OnChangeOfUserInfo();
}

void UIProfilePanelController::setFemale(bool female)
{
    if (female == female_)
        return;
    female_ = female;
    OnChangeOfUserInfo();
}

void UIProfilePanelController::setCountryIndex(int index)
{
    if (index < 0 || index >= countries.size() || (index == countryIndex_ && unlistedCountry_.isEmpty()))
        return;
    countryIndex_ = index;
    unlistedCountry_.clear();   // the player chose one
    OnChangeOfUserInfo();
}

QString UIProfilePanelController::countryText() const
{
    return !unlistedCountry_.isEmpty() ? unlistedCountry_ : countries.value(countryIndex_);
}

void UIProfilePanelController::OnChangeOfUserInfo()
{
    if (!filling_)
        userUpdatedInfoChanged = true;
    emit changed();
}

void UIProfilePanelController::OnClick_OpenProfile()
{
    FillProfileUpdateFields();
    if (uiController)
        uiController->SlideMenus(QStringLiteral("ProfileUpdateDataPanel"));
}

void UIProfilePanelController::FillProfileUpdateFields()
{
    filling_ = true;
    userUpdatedInfoChanged = false;
    if (countries.isEmpty())
        countries = GeoCountry::CountryNames();
    const AuthModel* auth = AuthModel::Instance();
    if (auth && !auth->UserLoginDetails.userId.isEmpty()) {
        const UserLoginDetails& details = auth->UserLoginDetails;
        if (!details.photoUrl.isEmpty() && !auth->UserSprite.isEmpty())
            userImage = auth->UserSprite;
        name_ = details.name;
        if (!details.gender.isEmpty())
            female_ = details.gender != QLatin1String("m");
        unlistedCountry_.clear();
        if (!details.country.isEmpty()) {
            const int at = int(countries.indexOf(details.country));
            if (at >= 0)
                countryIndex_ = at;
            else
                unlistedCountry_ = details.country;
        }
    }
    filling_ = false;
    userUpdatedInfoChanged = false;
    emit changed();
}

void UIProfilePanelController::OnClick_SaveUserUpdatedInfo()
{
    AuthModel* auth = AuthModel::Instance();
    if (!auth || !auth->IsLoggedIn() || auth->UserLoginDetails.userId.isEmpty()) {
        if (UILoginManager* login = UILoginManager::Instance()) {
            login->ShowNotice(UILoginManager::Notice::Benefits);
            if (uiController)
                uiController->OnClick_CloseAllButSticky();
            login->ShowLoginPanel();
        }
        return;
    }
    const QString country = countryText();
    const QString gender = enumName(female_ ? GenderEnum::f : GenderEnum::m);
    const UIAvatarManager* avatars = UIAvatarManager::Instance();
    const QString avatar = avatars ? avatars->GetSelectedAvatarFilePath() : QString();
    if (!userUpdatedInfoChanged) {
        log::info(QStringLiteral("No user info update needed"));
        return;
    }
    if (name_.trimmed().isEmpty()) {
        if (uiController)
            uiController->InstantiateDialogPopUp(tr("Please enter your name"), EnumDialogMessageType::Alert);
        return;
    }
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("update_profile"));
    log::info(QStringLiteral("Updating user info"));
    UserLoginDetails details = auth->UserLoginDetails;
    details.name = name_;
    details.country = country;
    details.gender = gender;
    if (!avatar.isEmpty() && avatar != QLatin1String("login_fb_button"))
        details.photoUrl = avatar;
    DataBaseModel* db = DataBaseModel::Instance();
    if (db)
        auth->tellIfNotSaved(
            db->SaveUserPersonalInfoData(details.country, details.gender, details.email, details.name, details.photoUrl, details.userId));
    auth->UserLoginDetails = details;
    auth->UpdateTopUserImage(details.photoUrl);
    if (db)
        db->UpdateLeaderBoardInfoOnUpdate(details);
    auth->UpdateUserProfileAsync(name_);
    if (DataController* data = DataController::Instance())
        data->DeleteSpriteFromPersistenceStorage(details.userId + QStringLiteral(".png"), EnumPersistentFolders::userprofiles);
    userUpdatedInfoChanged = false;
    emit changed();
    if (topBar)
        topBar->InitTopUserName(name_);
    if (uiController)
        uiController->ShowMainMenu();
    emit saved();
}

void UIProfilePanelController::OnClick_OpenAvatarPicker()
{
    if (UIAvatarManager* avatars = UIAvatarManager::Instance())
        avatars->Open(female_ ? GenderEnum::f : GenderEnum::m, UIAvatarManager::kProfileScreen);
}

void UIProfilePanelController::OnClick_InviteFacebook()
{
    if (FacebookManager* fb = FacebookManager::Instance())
        fb->OnClick_InviteFriends();
}

void UIProfilePanelController::UpdateUserUpdatePanelImage(const QString& picture)
{
    if (picture.isEmpty()) {
        log::warning(QStringLiteral("No picture for the profile image; the old one stays"));
        return;
    }
    userImage = picture;
    emit changed();
}

void UIProfilePanelController::ResetProfileOnLogOut()
{
    userImage = emptyProfileImageSource();
    name_.clear();
    female_ = false;
    countryIndex_ = 0;
    unlistedCountry_.clear();
    userUpdatedInfoChanged = false;
    emit changed();
}

void UIProfilePanelController::EnableDisableButtonInviteFacebook(bool value)
{
    inviteVisible = value;
    emit changed();
}

} // namespace orb
