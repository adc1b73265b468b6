// The profile screen and the avatar picker against the real stand-in: the save table (nothing changed, a
// guest, a stored country the list does not hold, a new country), a save that fails, and the picker's tiles.
#include <QJsonObject>

#include "accounts/databasemodel.h"
#include "accounts/pictureaddress.h"
#include <QSignalSpy>
#include "engine/base/log.h"
#include "engine/time/gameloop.h"
#include "services/geocountry.h"
#include "signinfixture.h"

using namespace orb;

namespace accountstest {

// Each row drives one run of ProfileSave below. signedIn and storedCountry prepare the player,
// newName and pickCountry are the edits made on the profile screen, and savedCountry and savedName
// are what the server must hold afterwards. A null pointer means "not touched" or "not written",
// so it is not the same as an empty string.
struct SaveCase {
    const char* name;
    bool signedIn;
    const char* storedCountry;
    const char* newName;      // nullptr: the name is not touched
    const char* pickCountry;  // nullptr: the country is not touched
    const char* savedCountry; // the stored record afterwards; nullptr: nothing written
    // Read only when savedCountry is set, so a row that expects a write has to fill in both. It is
    // also the name the top bar must show.
    const char* savedName;
};

class ProfileSave : public SignInTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ProfileSave, FollowsTheSaveTable)
{
    const SaveCase& c = GetParam();
    QString uid;
    if (c.signedIn) {
        uid = signUpWithForm(QStringLiteral("profile@example.com"), QStringLiteral("Pat"));
        ASSERT_FALSE(uid.isEmpty());
        // Replaces the record the sign-up wrote. The sign-up gives gender "f" and the female/1
        // picture, so "m" and male/1 here let the checks at the end tell a kept value from a
        // default one.
        ASSERT_TRUE(adminPut(*server, QStringLiteral("users/%1/info").arg(uid),
                             QStringLiteral(R"({"Country":"%1","Gender":"m","Name":"Pat","Email":"profile@example.com","PhotoUrl":"Graphics/Avatar/male/1"})")
                                 .arg(QLatin1String(c.storedCountry)).toUtf8()));
        // As the sign-in would have read them.
        auth->UserLoginDetails.country = QString::fromLatin1(c.storedCountry);
        auth->UserLoginDetails.gender = QStringLiteral("m");
        auth->UserLoginDetails.photoUrl = QStringLiteral("Graphics/Avatar/male/1");
    }
    GameLoop::instance().advance(2.0);   // the sign-up's own slides end
    // Started after the sign-up, so the message looked for below can only come from opening,
    // editing or saving the profile.
    log::Capture capture;
    profile->OnClick_OpenProfile();
    // "Atlantis" is not in the country list and must still be shown as it was stored.
    if (c.signedIn)
        EXPECT_EQ(profile->countryText(), QString::fromLatin1(c.storedCountry));
    // Filling the screen with the stored values must not count as an edit, or a save without
    // changes would look like one with changes.
    EXPECT_FALSE(profile->userUpdatedInfoChanged);
    if (c.newName)
        profile->setName(QString::fromLatin1(c.newName));
    // The screen takes an index, not a name. indexOf gives -1 for a name that is not in the list,
    // so pickCountry has to be a listed country.
    if (c.pickCountry)
        profile->setCountryIndex(int(GeoCountry::CountryNames().indexOf(QString::fromLatin1(c.pickCountry))));
    // A spy records only signals emitted after it is made, so it has to exist before the save is
    // clicked.
    QSignalSpy saved(profile, &UIProfilePanelController::saved);
    profile->OnClick_SaveUserUpdatedInfo();
    GameLoop::instance().advance(2.0);
    // This has to be tested before savedCountry: the guest row has a null savedCountry too and
    // would otherwise fall into the next branch, which needs a uid.
    if (!c.signedIn) {
        // A guest is asked to sign in, with the general benefits.
        EXPECT_EQ(controller->GetCurrentActiveSubName(), QStringLiteral("LoginPanel"));
        EXPECT_TRUE(login->PanelLoginBenefitsNotify);
        EXPECT_EQ(saved.count(), 0);
        return;
    }
    if (!c.savedCountry) {
        EXPECT_TRUE(capture.contains(QStringLiteral("No user info update needed")));
        EXPECT_EQ(saved.count(), 0);
        // The log line alone would not show that the server was left as it was, so the stored name
        // is read as well.
        EXPECT_EQ(adminGet(*server, QStringLiteral("users/%1/info/Name").arg(uid)).toString(), QStringLiteral("Pat"));
        return;
    }
    EXPECT_EQ(saved.count(), 1);
    const QString info = QStringLiteral("users/%1/info").arg(uid);
    // The write can arrive after the signal, so the record is polled. Both fields are needed: in
    // "NewCountry" the name is "Pat" before and after, and just the country shows the write; in
    // "UnlistedCountryKept" it is the other way round.
    ASSERT_TRUE(stepUntil([&] {
        const QJsonObject now = adminGet(*server, info).toObject();
        return now.value(QStringLiteral("Name")).toString() == QLatin1String(c.savedName) &&
               now.value(QStringLiteral("Country")).toString() == QLatin1String(c.savedCountry);
    }));
    const QJsonObject stored = adminGet(*server, info).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("Country")).toString(), QLatin1String(c.savedCountry));
    // Gender and picture are not edited in any row, so the save has to carry them over unchanged.
    EXPECT_EQ(stored.value(QStringLiteral("Gender")).toString(), QStringLiteral("m"));
    EXPECT_EQ(stored.value(QStringLiteral("PhotoUrl")).toString(), QStringLiteral("Graphics/Avatar/male/1"));
    EXPECT_EQ(top->userName(), QLatin1String(c.savedName));
    // The flag goes back to false after a save, so the next save starts from a clean state.
    EXPECT_FALSE(profile->userUpdatedInfoChanged);
}

// The last argument makes the row's name part of the test's name, as in
// Table/ProfileSave.FollowsTheSaveTable/Guest. GoogleTest needs these names to be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileSave,
    ::testing::Values(SaveCase{"NothingChanged", true, "Chile", nullptr, nullptr, nullptr, nullptr},
                      SaveCase{"Guest", false, "", "Someone", nullptr, nullptr, nullptr},
                      SaveCase{"UnlistedCountryKept", true, "Atlantis", "Patricia", nullptr, "Atlantis", "Patricia"},
                      SaveCase{"NewCountry", true, "Atlantis", nullptr, "Peru", "Peru", "Pat"}),
    [](const auto& info) { return std::string(info.param.name); });

using ProfileSaveFailure = SignInTest;

TEST_F(ProfileSaveFailure, ASaveThatNeverReachesTheServerTellsThePlayerAndKeepsTheStoredProfile)
{
    const QString uid = signUpWithForm(QStringLiteral("lost@example.com"), QStringLiteral("Pat"));
    ASSERT_FALSE(uid.isEmpty());
    const QString info = QStringLiteral("users/%1/info").arg(uid);
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, info + QStringLiteral("/Name")).toString() == QLatin1String("Pat"); }));
    GameLoop::instance().advance(2.0);
    watchDialogs();
    profile->OnClick_OpenProfile();
    profile->setName(QStringLiteral("Patricia"));
    server->stop();
    log::Capture capture;
    profile->OnClick_SaveUserUpdatedInfo();
    ASSERT_TRUE(stepUntil([&] { return dialogTexts(EnumDialogMessageType::NoInternet).contains(DataBaseModel::SaveFailedText()); }, 20000))
        << "the player was not told that his profile was not saved";
    EXPECT_TRUE(capture.contains(QStringLiteral("Error saving the profile")));
    ASSERT_TRUE(server->restart());
    EXPECT_EQ(adminGet(*server, info + QStringLiteral("/Name")).toString(), QStringLiteral("Pat"));
}

using AvatarPicker = SignInTest;

TEST_F(AvatarPicker, AnEmailPlayerChoosesABuiltInPictureAndSeesTheFacebookLoginTile)
{
    const QString uid = signUpWithForm(QStringLiteral("pic@example.com"), QStringLiteral("Pic"));
    ASSERT_FALSE(uid.isEmpty());
    GameLoop::instance().advance(2.0);
    profile->OnClick_OpenProfile();
    profile->OnClick_OpenAvatarPicker();   // the female toggle is on after a sign-up
    GameLoop::instance().advance(2.0);
    EXPECT_EQ(controller->currentActiveUI()->name(), QStringLiteral("AvatarPanel"));
    // The pointers are used again after the login panel has been opened and closed and after the
    // picker is confirmed, so the tiles must stay alive and not be rebuilt in between.
    const QList<AvatarTile*> tiles = avatars->tiles();
    ASSERT_GE(tiles.size(), 2);
    EXPECT_EQ(tiles.first()->name, QStringLiteral("Graphics/Avatar/female/1"));
    EXPECT_FALSE(tiles.first()->picture.isEmpty());
    EXPECT_EQ(tiles.last()->name, UIAvatarManager::kFacebookLoginTile);

    // The Facebook tile leads to the login panel; a built-in one is the choice.
    avatars->OnClick_Avatar(int(tiles.size()) - 1);
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(controller->GetCurrentActiveSubName(), QStringLiteral("LoginPanel"));
    controller->OnClick_CloseAllActiveSubMenus();
    GameLoop::instance().advance(1.0);
    // Index 0 is female/1, so index 1 is female/2, the address expected in the record below.
    avatars->OnClick_Avatar(1);
    EXPECT_TRUE(tiles[1]->selected);
    EXPECT_FALSE(tiles.last()->selected);
    avatars->OnClick_ConfirmAvatar();
    GameLoop::instance().advance(2.0);
    EXPECT_EQ(controller->currentActiveUI()->name(), QStringLiteral("ProfileUpdateDataPanel"));
    // A tile has two forms of its picture: the profile screen and the top bar show "picture",
    // while the record and the login details hold the address in "name".
    EXPECT_EQ(profile->userImage, tiles[1]->picture);
    EXPECT_TRUE(profile->userUpdatedInfoChanged);
    profile->OnClick_SaveUserUpdatedInfo();
    ASSERT_TRUE(stepUntil([&] {
        return adminGet(*server, QStringLiteral("users/%1/info/PhotoUrl").arg(uid)).toString() == QStringLiteral("Graphics/Avatar/female/2");
    }));
    EXPECT_EQ(auth->UserLoginDetails.photoUrl, QStringLiteral("Graphics/Avatar/female/2"));
    ASSERT_TRUE(stepUntil([&] { return top->userPicture() == tiles[1]->picture; }));
}

// The sign-up form's avatar: the picker leaves the form for a screen of its own; confirming must come back to
// the form with what was typed, and the account must get the gender of the avatar chosen, and at once the
// rank the experience board gives it.
TEST_F(AvatarPicker, FromTheSignUpFormItReturnsToTheFormAndTheAccountTakesTheAvatarsGender)
{
    watchDialogs();
    controller->SlideMenus(QStringLiteral("ProfileUpdateDataPanel"));
    GameLoop::instance().advance(1.0);
    login->ShowLoginPanel();
    GameLoop::instance().advance(1.0);
    login->ShowEmailSignUpPanel();
    GameLoop::instance().advance(1.0);
    login->InputFieldSignUpDisplayName = QStringLiteral("Max");
    login->InputFieldSigUpEmail = QStringLiteral("max@example.com");

    avatars->OnClick_OpenForSignUp();
    GameLoop::instance().advance(2.0);
    ASSERT_EQ(controller->currentActiveUI()->name(), QStringLiteral("AvatarPanel"));
    const QList<AvatarTile*> tiles = avatars->tiles();
    ASSERT_GE(tiles.size(), 4);
    EXPECT_EQ(tiles[2]->name, QStringLiteral("Graphics/Avatar/male/3"));
    avatars->OnClick_Avatar(2);
    avatars->OnClick_ConfirmAvatar();
    GameLoop::instance().advance(2.0);
    EXPECT_EQ(controller->currentActiveUI()->name(), QStringLiteral("ProfileUpdateDataPanel"));
    EXPECT_EQ(controller->openSubMenuNames().join(QLatin1Char(',')), QStringLiteral("LoginPanel,EmailSignUpPanel"));
    EXPECT_EQ(login->InputFieldSignUpDisplayName, QStringLiteral("Max"));
    EXPECT_EQ(login->InputFieldSigUpEmail, QStringLiteral("max@example.com"));

    const QString uid = signUpWithForm(QStringLiteral("max@example.com"), QStringLiteral("Max"));
    ASSERT_FALSE(uid.isEmpty());
    const QString info = QStringLiteral("users/%1/info").arg(uid);
    ASSERT_TRUE(stepUntil([&] { return adminGet(*server, info).toObject().contains(QStringLiteral("Gender")); }));
    EXPECT_EQ(adminGet(*server, info + "/Gender").toString(), QStringLiteral("m"));
    EXPECT_EQ(adminGet(*server, info + "/PhotoUrl").toString(), QStringLiteral("Graphics/Avatar/male/3"));
    // The only player on the board is its first, and the top bar says so without another game.
    EXPECT_TRUE(stepUntil([&] { return top->userXPRanking() == QStringLiteral("1"); })) << top->userXPRanking().toStdString();
    // A new player has not ranked up from anywhere.
    GameLoop::instance().advance(1.0);
    EXPECT_FALSE(dialogTexts().join('\n').contains(QStringLiteral("ranked up"))) << dialogTexts().join('\n').toStdString();
}

TEST(AvatarGender, FollowsTheBuiltInFolderOnly)
{
    EXPECT_EQ(UIAvatarManager::GenderOfAvatar(QStringLiteral("Graphics/Avatar/male/3")), QStringLiteral("m"));
    EXPECT_EQ(UIAvatarManager::GenderOfAvatar(QStringLiteral("Graphics/Avatar/female/1")), QStringLiteral("f"));
    EXPECT_EQ(UIAvatarManager::GenderOfAvatar(QStringLiteral("https://example.com/Graphics/Avatar/male/1")), QString());
    EXPECT_EQ(UIAvatarManager::GenderOfAvatar(UIAvatarManager::kFacebookLoginTile), QString());
}

TEST(PictureAddress, OnlyWebAddressesAndOwnAvatarsAreUsed)
{
    EXPECT_EQ(pictureKind(QStringLiteral("https://pictures.example.com/p/1.png")), PictureKind::Web);
    EXPECT_EQ(pictureKind(QStringLiteral("Graphics/Avatar/male/3")), PictureKind::Avatar);
    // The strings fail in different ways: http instead of https, other schemes, a path climbing
    // out with "..", an avatar number that is refused although the folder fits, a bare path, a
    // blank, and a user name and password inside an https address. The loop uses EXPECT and prints
    // the string, so one failure does not hide the rest.
    for (const char* refused : {"http://elsewhere.example.com/1.png", "file:///etc/passwd", "javascript:alert(1)",
                                "Graphics/Avatar/male/../../secret", "Graphics/Avatar/male/99", "/etc/passwd", " ",
                                "https://user:pw@example.com/p.png"})
        EXPECT_EQ(pictureKind(QString::fromLatin1(refused)), PictureKind::None) << refused;
}

} // namespace accountstest
