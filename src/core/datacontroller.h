#pragma once
// DataController: the one owner of what the game keeps on the phone between runs — one typed property per
// preference key (read from and written to the preference store on every access, nothing cached), the
// image cache below the persistent data folder, and the address of the game's store page.
#include <QObject>
#include <QString>
#include <optional>

#include "engine/scene/component.h"
#include "engine/device/images.h"

namespace orb {

struct UserGameStatClass;

namespace persistence {
Q_NAMESPACE
// Sub-folders of the image cache; the member names are the folder names.
enum class EnumPersistentFolders : int { challenges = 0, userprofiles = 1, general = 2, assetbundles = 3 };
Q_ENUM_NS(EnumPersistentFolders)
} // namespace persistence
using persistence::EnumPersistentFolders;

// The preference keys: type, property (= key) and default on a fresh install. Dates are tick-count texts
// (core/ticks.h); "0" stands for a moment long past.
#define ORB_PREFERENCE_KEYS(X)                     \
    X(int, UserLevel, 1)                           \
    X(int, UserLevelKP, 0)                         \
    X(int, UserTotalKP, 0)                         \
    X(int, TopScore, 0)                            \
    X(int, UserDailyKP, 0)                         \
    X(int, UserWeeklyKP, 0)                        \
    X(int, LowestScoreTop100XP, 0)                 \
    X(int, RankGameAppearance, 1)                  \
    X(int, RankGameClicked, 0)                     \
    X(QString, JsonDailyChallengeBonus, "")        \
    X(QString, LastChallengeBonusDate, "0")        \
    X(QString, JsonHighScores, "")                 \
    X(QString, LastSpinDate, "0")                  \
    X(QString, SelectedLanguage, "")               \
    X(int, IsSendPushMessageFreeSpin, 1)           \
    X(int, PushID_FreeFortuneWheelReady, 0)        \
    X(int, PushID_DailyChallengeBonus, 0)          \
    X(int, IsShowedAvatarProfileSelection, 0)      \
    X(float, SoundEFXVolume, 1.0f)                 \
    X(float, GameMusicVolume, 1.0f)                \
    X(QString, FacebookUserId, "")                 \
    X(QString, LoginProvider, "")

class DataController : public Component {
    Q_OBJECT
public:
    ~DataController() override;
    static DataController* Instance();

    void awake() override;
    // Sets URLToApp from the "DataController" settings section and caches the persistent data folder.
    void start() override;

    // UserLevel() / setUserLevel(int), ... one pair per key of the table above.
#define ORB_DECLARE_PREFERENCE(Type, Name, Default) \
    Type Name() const;                              \
    void set##Name(const Type& value);
    ORB_PREFERENCE_KEYS(ORB_DECLARE_PREFERENCE)
#undef ORB_DECLARE_PREFERENCE

    // The player's level values as a user-statistics record, and back (Level, LevelKP, TotalKP in that order).
    UserGameStatClass GetUserDataFromDataController() const;
    void SaveUserToPrefs(const UserGameStatClass& stat);
    void AddScoreToTotalKP(int Score);
    void AddOneToRankAppearance();
    // Sign-out: forgets the player, keeps the device-level choices.
    void ResetPrefs();

    // "NAN" until start, then the store page of the game.
    QString URLToApp = QStringLiteral("NAN");
    // Empty until start.
    QString PersistenceFolder;
    static constexpr const char* kPackageId = "com.Zantor.Orbitune";

    // The image cache. File names come from outside (user ids, artist ids): a name that is not a plain file
    // name is refused with a log line — the path is then empty and nothing is read or written.
    QString GetPersistanceFolderAndFileName(const QString& fileName, EnumPersistentFolders folder) const;
    bool IsImageExistsInPersistenceStorage(const QString& fileName, EnumPersistentFolders folder) const;
    // Written JPEG-encoded whatever the extension; returns the full path written (empty when refused).
    QString SaveSpriteToPersistenceStorage(const QImage& texture, const QString& fileName,
                                           EnumPersistentFolders folder);
    // Decoded by content; the sprite covers the whole texture with its pivot at the centre.
    std::optional<Sprite> GetSpriteFromPersistenceStorage(const QString& fileName, EnumPersistentFolders folder);
    void DeleteSpriteFromPersistenceStorage(const QString& fileName, EnumPersistentFolders folder);
};

} // namespace orb
