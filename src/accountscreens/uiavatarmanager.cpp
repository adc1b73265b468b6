#include "accountscreens/uiavatarmanager.h"

#include <QUrl>
#include <utility>

#include "accounts/authmodel.h"
#include "accounts/pictureaddress.h"
#include "accountscreens/uiloginmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "engine/base/log.h"
#include "ui/uicontroller.h"

namespace orb {


UIAvatarManager::~UIAvatarManager()
{
    SingleInstance<UIAvatarManager>::release(this);
}

UIAvatarManager* UIAvatarManager::Instance()
{
    return SingleInstance<UIAvatarManager>::Instance();
}

void UIAvatarManager::awake()
{
    if (!SingleInstance<UIAvatarManager>::claim(this))
        destroyNode();
}

void UIAvatarManager::start()
{
    if (!uiController)
        uiController = SceneManager::instance().findObjectOfType<UIController>();
}

void UIAvatarManager::Open(GenderEnum gender, int screen)
{
    screen_ = screen;
    DisplayImagesByGender(gender);
    if (!uiController)
        return;
    // The picker is a screen of its own and sliding to it closes the panels open over this one; confirm
    // brings them back, so the player returns to the form the picker was opened from.
    const QStringList open = uiController->openSubMenuNames();
    if (uiController->SlideMenus(QStringLiteral("AvatarPanel")))
        returnSubMenus_ = open;
}

Task<void> UIAvatarManager::DisplayImagesByGender(GenderEnum gender)
{
    const quint64 generation = ++generation_;
    qDeleteAll(tiles_);
    tiles_.clear();
    imagePreviousSelected = nullptr;
    pathOfAvatarImage = gender == GenderEnum::f ? QStringLiteral("Graphics/Avatar/female") : QStringLiteral("Graphics/Avatar/male");
    const QStringList paths = avatarPaths(pathOfAvatarImage);
    fullImagePathAndName = paths.value(0);
    for (const QString& path : paths)
        tiles_.append(new AvatarTile(path, avatarImageSource(path), this));
    emit tilesChanged();

    // The Facebook tile comes last.
    AuthModel* auth = AuthModel::Instance();
    const DataController* data = DataController::Instance();
    const QString provider = data ? data->LoginProvider() : QString();
    if (!auth || !auth->IsLoggedIn() || provider == QLatin1String("email")) {
        tiles_.append(new AvatarTile(kFacebookLoginTile, facebookLoginImageSource(), this));
        emit tilesChanged();
        co_return;
    }
    const UserLoginDetails details = auth->UserLoginDetails;   // a copy: the download below takes frames
    QString picture;
    if (pictureKind(details.photoUrl) == PictureKind::Web) {
        picture = auth->UserSprite;
    } else if (provider == QLatin1String("facebook")) {
        picture = auth->CachedSocialPicture();
        if (picture.isEmpty() && pictureKind(details.fbPhotoUrl) == PictureKind::Web) {
            QPointer<UIAvatarManager> self(this);
            const QString address = details.fbPhotoUrl;
            picture = co_await auth->DownloadFBImageToPresistanceStorage(address);
            if (!self || generation != generation_)
                co_return;
        }
    }
    tiles_.append(new AvatarTile(details.fbPhotoUrl, picture.isEmpty() ? emptyProfileImageSource() : picture, this));
    emit tilesChanged();
}

void UIAvatarManager::OnClick_Avatar(int index)
{
    AvatarTile* tile = tiles_.value(index);
    if (!tile)
        return;
    if (imagePreviousSelected) {
        imagePreviousSelected->selected = false;
        emit imagePreviousSelected->changed();
    }
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("avatar_tap"));
    tile->selected = true;
    emit tile->changed();
    imagePreviousSelected = tile;
    fileNameOfAvatarImage = tile->name;
    avatarSelected = tile->picture;
    if (tile->name == kFacebookLoginTile) {
        // The player can sign in with Facebook there.
        if (UILoginManager* login = UILoginManager::Instance())
            login->ShowLoginPanel();
    }
    log::info(QStringLiteral("Avatar chosen: ") + tile->name);
}

void UIAvatarManager::OnClick_ConfirmAvatar()
{
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("avatar_confirm"));
    if (screen_ == kProfileScreen && !fileNameOfAvatarImage.isEmpty() && fileNameOfAvatarImage != kFacebookLoginTile) {
        if (UIProfilePanelController* profile = UIProfilePanelController::Instance()) {
            profile->UpdateUserUpdatePanelImage(avatarSelected);
            profile->OnChangeOfUserInfo();
        }
    }
    log::info(QStringLiteral("Selected avatar ") + fullImagePathAndName);
    if (!uiController || !uiController->ShowPreviousActiveMenu())
        return;
    for (const QString& name : std::exchange(returnSubMenus_, {}))
        uiController->SubMenuSlide(name);
}

QString UIAvatarManager::GetDefaultGenderSpriteForSignUp(GenderEnum gender)
{
    return gender == GenderEnum::f ? QStringLiteral("Graphics/Avatar/female/1") : QStringLiteral("Graphics/Avatar/male/1");
}

QString UIAvatarManager::GenderOfAvatar(const QString& path)
{
    if (path.startsWith(QLatin1String("Graphics/Avatar/male/")))
        return QStringLiteral("m");
    if (path.startsWith(QLatin1String("Graphics/Avatar/female/")))
        return QStringLiteral("f");
    return {};
}

QString UIAvatarManager::GetAvatarByResourcePath(const QString& path)
{
    log::info(QStringLiteral("Avatar path: ") + path);
    return avatarImageSource(path);
}

} // namespace orb
