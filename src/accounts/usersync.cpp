// AuthModel's user data sync: what runs once the auth service reports a player — the experience merge, the
// details from the auth user and the "info" record, the picture, the pending high score, invitation rewards
// and the welcome dialog. Rewards and a pending high score wait for the merge, so it cannot overwrite them.
#include "accounts/authmodel.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "accounts/analyticsmodel.h"
#include "accounts/databasemodel.h"
#include "accounts/pictureaddress.h"
#include "accounts/playertopbar.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "engine/net/http.h"
#include "engine/device/images.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"

namespace orb {

namespace {

// Whitespace counts as blank, so a stored value of "  " is treated like a missing one.
bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

QString welcome(const QString& colour, const QString& name)
{
    return AuthModel::tr("Welcome <color=%1>%2!</color>").arg(colour, escapeText(name)) + QStringLiteral("\r\n") +
           AuthModel::tr("Login successfully completed.");
}

void setLoginProperty(const QString& provider)
{
    if (AnalyticsModel* analytics = AnalyticsModel::Instance())
        analytics->SetUserProperty(UserPropertyNamesEnum::login_provider, provider);
}
} // namespace

Task<void> AuthModel::LoadUserDataFromDBOrUpdateDBFromLocalData(QString userId)
{
    DataBaseModel* db = DataBaseModel::Instance();
    DataController* data = DataController::Instance();
    if (!db || !data)
        co_return;
    // A sign-up's info record is not written yet, and the board counts no player without one: its rank is
    // read once it is (refreshRankAfterSignUp), not here as outside the list.
    const bool signUp = signingUp_;
    const RecordRead<UserGameStatClass> read = co_await player_.watch(db->LoadUserStatDataAsync(userId));
    if (!read.ok) {
        log::warning(QStringLiteral("The experience could not be read; nothing is merged"));
        co_return;
    }
    if (read.record) {
        log::info(QStringLiteral("Loading the experience from the database"));
        UserGameStatClass stat = *read.record;
        // A record holding only some of the values reads the rest as 0; a level starts at 1.
        stat.Level = std::max(1, stat.Level);
        stat.LevelKP = std::max(0, stat.LevelKP);
        stat.TotalKP = std::max(0, stat.TotalKP);
        data->SaveUserToPrefs(stat);
        if (topBar)
            topBar->InitTopProfileButton();
    } else {
        log::info(QStringLiteral("Saving the local experience to the database"));
        if (!co_await player_.watch(db->SaveUserGameStatDataFromPrefsAsync()))
            log::warning(QStringLiteral("The local experience could not be saved to the database"));
    }
    if (signUp)
        co_return;
    const int position = co_await player_.watch(db->RetriveYourXPPosition(userId));
    if (topBar)
        topBar->UpdateTextUserXPRank(position);
}

Task<void> AuthModel::PopulateUserDataEmailSignUp(QString userId, orb::UserLoginDetails addtionalData)
{
    log::info(QStringLiteral("[PopulateUserDataEmailSignUp] start, display name: ") + addtionalData.name);
    UserLoginDetails.userId = userId;
    UserLoginDetails.name = addtionalData.name;
    UserLoginDetails.email = addtionalData.email;
    UserLoginDetails.country = addtionalData.country;
    UserLoginDetails.gender = addtionalData.gender;
    UserLoginDetails.photoUrl = addtionalData.photoUrl;
    DataBaseModel* db = DataBaseModel::Instance();
    const Task<bool> infoSaved = db ? db->SaveUserPersonalInfoData(addtionalData.country, addtionalData.gender, addtionalData.email,
                                                                   addtionalData.name, addtionalData.photoUrl, userId)
                                    : Task<bool>();
    if (db)
        tellIfNotSaved(infoSaved);
    UpdateTopUserImage(addtionalData.photoUrl);
    if (topBar) {
        topBar->InitTopUserName(addtionalData.name);
        topBar->InitTopProfileButton();
    }
    UpdateNewGlobalHighScoreForNewUser();
    // The new player picks an avatar, gender and country there.
    emit signedUp();
    log::info(QStringLiteral("[PopulateUserDataEmailSignUp] end"));
    if (db)
        refreshRankAfterSignUp(infoSaved, userId);
    co_return;
}

Task<void> AuthModel::refreshRankAfterSignUp(Task<bool> infoSaved, QString userId)
{
    // Once the info record and the merge's experience are written, so that the top bar shows at once the rank
    // the board gives the new player. It ends with the player (a sign-out or another player first).
    if (!co_await player_.watch(infoSaved))
        co_return;
    try {
        co_await player_.watch(mergeDone());
    } catch (const std::exception&) {
        // The merge reported its own failure; the rank is read all the same.
    }
    DataBaseModel* db = DataBaseModel::Instance();
    if (!db || UserLoginDetails.userId != userId)
        co_return;
    try {
        const int position = co_await player_.watch(db->RetriveYourXPPosition(userId));
        if (topBar)
            topBar->UpdateTextUserXPRank(position);
    } catch (const DatabaseError& e) {
        log::warning(QStringLiteral("The experience rank could not be read: ") + QString::fromUtf8(e.what()));
    }
}

// Shares its steps with the Apple sign-in; the provider decides the log tag, the analytics value
// and the dialog type.
Task<void> AuthModel::PopulateUserDataEmailLogin(AuthUser user)
{
    return populateEmailOrApple(std::move(user), EnumProviders::email);
}

Task<void> AuthModel::PopulateAppleLoginAsync(AuthUser user)
{
    return populateEmailOrApple(std::move(user), EnumProviders::apple);
}

Task<void> AuthModel::populateEmailOrApple(AuthUser user, EnumProviders provider)
{
    const bool apple = provider == EnumProviders::apple;
    const QString tag = apple ? QStringLiteral("[PopulateUserDataAppleLogin]") : QStringLiteral("[PopulateUserDataEmailLogin]");
    log::info(tag + QStringLiteral(" start, display name: ") + user.displayName);
    UserLoginDetails.userId = user.uid;
    if (!isBlank(user.displayName)) {
        UserLoginDetails.name = user.displayName;
    } else {
        UserLoginDetails.name = signinDisplayName;
        signinDisplayName.clear();
    }
    UserLoginDetails.email = user.email;
    DataBaseModel* db = DataBaseModel::Instance();
    Task<RecordRead<UserPersonalInfoClass>> read =
        db ? db->GetUserPersonalDataAsync() : taskFromResult(RecordRead<UserPersonalInfoClass>{});
    emit signedInOrOut();
    emit playerPopulated();
    log::info(tag + QStringLiteral(" end"));
    setLoginProperty(enumName(provider));

    const RecordRead<UserPersonalInfoClass> info = co_await player_.watch(read);
    if (info.record && !isBlank(info.record->PhotoUrl)) {
        UserLoginDetails.country = info.record->Country;
        UserLoginDetails.gender = info.record->Gender;
        UserLoginDetails.photoUrl = info.record->PhotoUrl;
    } else if (info.ok && !info.record && !signingUp_ && db) {
        // A player without a record (an Apple player's first sign-in, say) gets one, so that the boards
        // and the experience list know the name.
        tellIfNotSaved(db->SaveUserPersonalInfoData(UserLoginDetails.country, UserLoginDetails.gender, UserLoginDetails.email,
                                                    UserLoginDetails.name, UserLoginDetails.photoUrl, user.uid));
    }
    UpdateTopUserImage(UserLoginDetails.photoUrl);
    if (db)
        db->UpdateLeaderBoardInfoOnUpdate(UserLoginDetails);
    UpdateNewGlobalHighScoreForNewUser();
    if (topBar)
        topBar->InitTopUserName(UserLoginDetails.name);
    showDialogLater(welcome(QStringLiteral("#DCDCDD"), UserLoginDetails.name),
                    apple ? EnumDialogMessageType::AppleLogin : EnumDialogMessageType::EmailLogin);
}

Task<void> AuthModel::PopulateFacebookLoginAsync(AuthUser user, std::optional<orb::UserLoginDetails> addtionalData)
{
    const orb::UserLoginDetails extra = addtionalData.value_or(orb::UserLoginDetails());
    UserLoginDetails.userId = user.uid;
    UserLoginDetails.name = user.displayName;
    UserLoginDetails.email = user.email;
    UserLoginDetails.country = extra.country;
    UserLoginDetails.gender = extra.gender;
    if (const DataController* data = DataController::Instance())
        UserLoginDetails.fbUserId = data->FacebookUserId();
    log::info(QStringLiteral("Picture address of the auth user: ") + user.photoUrl);
    if (!user.photoUrl.isEmpty()) {
        UserLoginDetails.fbPhotoUrl = user.photoUrl;
        UserLoginDetails.photoUrl = user.photoUrl;
    }
    DataBaseModel* db = DataBaseModel::Instance();
    RecordRead<UserPersonalInfoClass> info;
    if (db)
        info = co_await player_.watch(db->GetUserPersonalDataAsync());
    if (info.record) {
        // A stored country and gender stay even when the stored picture is blank.
        UserLoginDetails.country = info.record->Country;
        UserLoginDetails.gender = info.record->Gender;
        if (!isBlank(info.record->PhotoUrl))
            UserLoginDetails.photoUrl = info.record->PhotoUrl;
        else if (db && !isBlank(UserLoginDetails.photoUrl))
            tellIfNotSaved(db->UpdateSpecificPerosnalInfo(UserInfoChildrenNamesEnum::PhotoUrl, user.uid, UserLoginDetails.photoUrl));
    } else if (info.ok && db) {
        // A Facebook player's first sign-in.
        tellIfNotSaved(db->SaveUserPersonalInfoData(UserLoginDetails.country, UserLoginDetails.gender, user.email,
                                                    user.displayName, UserLoginDetails.photoUrl, user.uid));
    }
    UpdateTopUserImage(UserLoginDetails.photoUrl);
    if (db)
        db->UpdateLeaderBoardInfoOnUpdate(UserLoginDetails);
    if (topBar)
        topBar->InitTopUserName(UserLoginDetails.name);
    UpdateNewGlobalHighScoreForNewUser();
    showDialogLater(welcome(QStringLiteral("black"), UserLoginDetails.name), EnumDialogMessageType::FacebookLogin);
    emit signedInOrOut();
    emit playerPopulated();
    setLoginProperty(QStringLiteral("facebook"));
    if (!db)
        co_return;
    const RecordRead<QList<UserRequestRewardClass>> rewards = co_await player_.watch(db->RetriveInviteRewardsAsync());
    if (rewards.ok)
        co_await rewardUserForInvites(*rewards.record);
}

Task<void> AuthModel::rewardUserForInvites(QList<UserRequestRewardClass> list)
{
    if (list.isEmpty())
        co_return;
    const QString uid = UserLoginDetails.userId;
    // The merge writes the experience values; the bonus goes on top of what it leaves.
    co_await player_.watch(mergeDone());
    for (const UserRequestRewardClass& reward : list)
        showDialogLater(tr("You were ranked up by inviting <color=black>%1!</color>").arg(escapeText(reward.ToName)),
                        EnumDialogMessageType::Reward);
    DataController* data = DataController::Instance();
    DataBaseModel* db = DataBaseModel::Instance();
    if (!data || !db || !topBar)
        co_return;
    // One bonus whatever the number of invitations: a level up, counted onto the total in the top bar. The
    // rewards go only once the bonus is known to be stored.
    topBar->AddXPScoreForInviateReward(topBar->GetKPProgressBarMax());
    const bool saved = co_await player_.watch(db->SaveUserGameStatDataFromPrefsAsync());
    if (!saved) {
        log::warning(QStringLiteral("The invitation bonus was not saved; the rewards stay for the next sign-in"));
        showDialogLater(DataBaseModel::SaveFailedText(), EnumDialogMessageType::NoInternet);
        co_return;
    }
    for (const UserRequestRewardClass& reward : list)
        if (!co_await db->DeleteRewardToUserAsync(uid, reward.FromFireBaseUserId))
            log::warning(QStringLiteral("The invitation reward from %1 was not removed; it is granted again at the next sign-in")
                             .arg(reward.FromFireBaseUserId));
}

Task<void> AuthModel::UpdateTopUserImage(QString photoUrl)
{
    log::info(QStringLiteral("Picture address of the player: ") + photoUrl);
    QString source;
    switch (pictureKind(photoUrl)) {
    case PictureKind::None:
        source = emptyProfileImageSource();
        break;
    case PictureKind::Avatar:
        source = avatarImageSource(photoUrl.trimmed());
        break;
    case PictureKind::Web: {
        source = CachedSocialPicture();
        if (source.isEmpty())
            source = co_await player_.watch(DownloadFBImageToPresistanceStorage(photoUrl.trimmed()));
        break;
    }
    }
    setUserSprite(source);
    emit pictureSet();
}

QString AuthModel::CachedSocialPicture() const
{
    const DataController* data = DataController::Instance();
    const QString file = PlayerTopBar::socialPictureFileName(UserLoginDetails.userId);
    if (!data || file.isEmpty() || !data->IsImageExistsInPersistenceStorage(file, EnumPersistentFolders::general))
        return {};
    return QUrl::fromLocalFile(data->GetPersistanceFolderAndFileName(file, EnumPersistentFolders::general)).toString();
}

Task<QString> AuthModel::DownloadFBImageToPresistanceStorage(QString photoUrl)
{
    if (pictureKind(photoUrl) != PictureKind::Web)
        co_return emptyProfileImageSource();
    // The picture is the signed-in player's: it is kept under his name, and dropped if he is gone by then.
    const QString file = PlayerTopBar::socialPictureFileName(UserLoginDetails.userId);
    const HttpResponse r =
        co_await player_.watch(HttpClient::instance().getImage(QUrl(photoUrl + QStringLiteral("/?height=300&width=300"))));
    DataController* data = DataController::Instance();
    if (!r.isOk() || r.image.isNull() || !data)
        co_return emptyProfileImageSource();
    const QString path = file.isEmpty() ? QString() : data->SaveSpriteToPersistenceStorage(r.image, file, EnumPersistentFolders::general);
    co_return path.isEmpty() ? emptyProfileImageSource() : QUrl::fromLocalFile(path).toString();
}

Task<void> AuthModel::UpdateNewGlobalHighScoreForNewUser()
{
    if (!IsNewGlobalHighScoreWithoutLogin)
        co_return;
    // The submission carries the level, which the merge settles first.
    co_await player_.watch(mergeDone());
    DataBaseModel* db = DataBaseModel::Instance();
    const DataController* data = DataController::Instance();
    if (!lastGameStat || !db || !data)
        co_return;
    const CurrentGameStat stat = lastGameStat();
    co_await db->AddLeaderBoardNewScoreAsync(stat.TotalGameScore, stat.Round, data->UserLevel(), stat.GameGenre,
                                             player_.guard([this](BoardSubmission outcome) {
        switch (outcome) {
        case BoardSubmission::Entered:
            log::info(QStringLiteral("Saved New LeaderBoard Score"));
            showDialogLater(tr("Congratulations! You are now in the global top high score board"),
                            EnumDialogMessageType::Reward);
            break;
        case BoardSubmission::NotEntered:
            log::info(QStringLiteral("Did not save LeaderBoard Score"));
            break;
        case BoardSubmission::Failed:
            showDialogLater(DataBaseModel::SaveFailedText(), EnumDialogMessageType::NoInternet);
            break;
        }
    }));
}

} // namespace orb
