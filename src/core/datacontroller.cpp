#include "core/datacontroller.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/accountrecords.h"
#include "engine/base/files.h"
#include "engine/base/ids.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"

namespace orb {

namespace {

PreferenceStore& store() { return PreferenceStore::instance(); }

// These overloads let the preference macro call one name for each stored type; the type of the
// default argument selects the store call.
int read(const QString& key, int def) { return store().getInt(key, def); }
float read(const QString& key, float def) { return store().getFloat(key, def); }
QString read(const QString& key, const QString& def) { return store().getString(key, def); }
void write(const QString& key, int v) { store().setInt(key, v); }
void write(const QString& key, float v) { store().setFloat(key, v); }
void write(const QString& key, const QString& v) { store().setString(key, v); }

// The store page lives on a host given by the scene; the page path and query are the store's own.
QString storePage(const QString& host)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/store/apps/details"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(DataController::kPackageId));
    url.setQuery(query);
    return url.toString();
}

} // namespace

// The property name is turned into text and used as the storage key, so renaming an entry in the
// table also renames its key, and a value saved under the old name is no longer found.
// Type(Default) makes the default the exact type, so "0" becomes a QString and picks the string
// overload of read.
#define ORB_DEFINE_PREFERENCE(Type, Name, Default)                                              \
    Type DataController::Name() const { return read(QStringLiteral(#Name), Type(Default)); }  \
    void DataController::set##Name(const Type& value) { write(QStringLiteral(#Name), value); }
ORB_PREFERENCE_KEYS(ORB_DEFINE_PREFERENCE)
#undef ORB_DEFINE_PREFERENCE

DataController::~DataController() { SingleInstance<DataController>::release(this); }

DataController* DataController::Instance() { return SingleInstance<DataController>::Instance(); }

void DataController::awake()
{
    // A second controller fails the claim and removes its own node, so the first one stays the
    // instance.
    if (!SingleInstance<DataController>::claim(this))
        destroyNode();
}

void DataController::start()
{
    // The literal is the fallback host for when the settings give none.
    const QString host =
        Settings::instance().value(QStringLiteral("DataController.StoreHost")).toString(QStringLiteral("play.google.com"));
    URLToApp = storePage(host);
    PersistenceFolder = Paths::persistentDir();
}

UserGameStatClass DataController::GetUserDataFromDataController() const
{
    // With nothing stored yet this yields level 1, level points 0 and total 0, the defaults in the
    // key table.
    return UserGameStatClass(UserLevel(), UserLevelKP(), UserTotalKP());
}

void DataController::SaveUserToPrefs(const UserGameStatClass& stat)
{
    setUserLevel(stat.Level);
    setUserLevelKP(stat.LevelKP);
    setUserTotalKP(stat.TotalKP);
}

// Reads the stored total and writes back the sum: 120 stored and a Score of 30 give 150. A
// negative Score lowers the total, as nothing clamps it.
void DataController::AddScoreToTotalKP(int Score) { setUserTotalKP(UserTotalKP() + Score); }

// The default is 1, so the first call on a fresh install stores 2.
void DataController::AddOneToRankAppearance() { setRankGameAppearance(RankGameAppearance() + 1); }

void DataController::ResetPrefs()
{
    // Everything that must survive is read before the wipe, because the getters hold no copy of
    // their own. A key that should outlive a reset needs both a read here and a write below; a key
    // left out falls back to its table default, as UserLevel does to 1.
    const QString jsonDailyChallengeBonus = JsonDailyChallengeBonus();
    const QString lastChallengeBonusDate = LastChallengeBonusDate();
    const QString jsonHighScores = JsonHighScores();
    const QString lastSpinDate = LastSpinDate();
    const QString selectedLanguage = SelectedLanguage();
    const int rankGameAppearance = RankGameAppearance();
    const int rankGameClicked = RankGameClicked();
    const int isSendPushMessageFreeSpin = IsSendPushMessageFreeSpin();
    const int pushIdFreeFortuneWheelReady = PushID_FreeFortuneWheelReady();
    const int isShowedAvatarProfileSelection = IsShowedAvatarProfileSelection();
    const float soundEfxVolume = SoundEFXVolume();
    const float gameMusicVolume = GameMusicVolume();
    const QString facebookUserId = FacebookUserId();

    store().deleteAll();
    store().flush();

    // Blank high scores are not written back, so that key stays absent and reads as its default.
    // The other saved values are written even when they equal their defaults.
    if (!jsonHighScores.trimmed().isEmpty())
        setJsonHighScores(jsonHighScores);
    setLastSpinDate(lastSpinDate);
    setJsonDailyChallengeBonus(jsonDailyChallengeBonus);
    setLastChallengeBonusDate(lastChallengeBonusDate);
    setRankGameAppearance(rankGameAppearance);
    setRankGameClicked(rankGameClicked);
    setIsSendPushMessageFreeSpin(isSendPushMessageFreeSpin);
    setIsShowedAvatarProfileSelection(isShowedAvatarProfileSelection);
    setSelectedLanguage(selectedLanguage);
    setSoundEFXVolume(soundEfxVolume);
    setGameMusicVolume(gameMusicVolume);
    setPushID_FreeFortuneWheelReady(pushIdFreeFortuneWheelReady);
    setFacebookUserId(facebookUserId);
}

// Joins root, folder name and checked file name, so "a.jpg" in general becomes
// PersistenceFolder/general/a.jpg. Before start() the root is empty and the path would begin at
// "/general".
QString DataController::GetPersistanceFolderAndFileName(const QString& fileName, EnumPersistentFolders folder) const
{
    const std::optional<QString> checked = checkId(IdKind::FileName, fileName);
    if (!checked)
        return {};
    return PersistenceFolder + QLatin1Char('/') + enumName(folder) + QLatin1Char('/') + *checked;
}

bool DataController::IsImageExistsInPersistenceStorage(const QString& fileName, EnumPersistentFolders folder) const
{
    const QString path = GetPersistanceFolderAndFileName(fileName, folder);
    // A refused name counts as not existing, without asking the file system.
    return !path.isEmpty() && Files::exists(path);
}

QString DataController::SaveSpriteToPersistenceStorage(const QImage& texture, const QString& fileName,
                                                       EnumPersistentFolders folder)
{
    const QString path = GetPersistanceFolderAndFileName(fileName, folder);
    if (path.isEmpty())
        return {};
    const QString dir = PersistenceFolder + QLatin1Char('/') + enumName(folder);
    // The category folder is created on the first save into it, since nothing here creates the
    // folders up front.
    if (!Files::exists(dir))
        Files::makeDirs(dir);
    // A failed write returns no path, so the caller never takes a missing file for a cached one.
    if (!Files::writeAll(path, encodeJpeg(texture)))
        return {};
    return path;
}

std::optional<Sprite> DataController::GetSpriteFromPersistenceStorage(const QString& fileName,
                                                                      EnumPersistentFolders folder)
{
    const QString path = GetPersistanceFolderAndFileName(fileName, folder);
    if (path.isEmpty())
        return std::nullopt;
    if (Files::exists(path)) {
        // A file that cannot be read becomes an empty byte array, which decodes to a null image,
        // so unreadable and undecodable files both end in nullopt.
        const QImage texture = decodeImage(Files::readAll(path).value_or(QByteArray()));
        if (texture.isNull())
            return std::nullopt;
        // A 200 by 100 image gets the rectangle 0, 0, 200, 100; the pivot is a fraction of the
        // size, so it needs no adjusting to the image.
        return Sprite{texture, QRectF(0, 0, texture.width(), texture.height()), QPointF(0.5, 0.5)};
    }
    log::warning(QStringLiteral("File %1 was not found in the persistent storage %2").arg(fileName, PersistenceFolder));
    return std::nullopt;
}

void DataController::DeleteSpriteFromPersistenceStorage(const QString& fileName, EnumPersistentFolders folder)
{
    const QString path = GetPersistanceFolderAndFileName(fileName, folder);
    if (path.isEmpty())
        return;
    // A missing file only produces an info line, so deleting the same name twice is acceptable.
    if (Files::exists(path)) {
        log::info(QStringLiteral("Deleted [") + fileName + QStringLiteral("]"));
        Files::remove(path);
    } else {
        log::info(QStringLiteral("File [") + fileName + QStringLiteral("] to delete was not found in the persistent storage"));
    }
}

} // namespace orb
