#pragma once
// The records that travel through the hosted database and the sign-in: the player's profile, experience
// totals, invitation rewards, stored artist-challenge progress, a leaderboard entry, the update notice and
// the signed-in player's details. Written whole, a record is one flat JSON object with its fields in
// declaration order, a string without a value written as "".
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "engine/device/images.h"
#include "engine/base/json.h"

namespace orb {

// A namespace of its own: Qt keeps one meta-object per namespace per header.
namespace accountenums {
Q_NAMESPACE

enum class RewardTypeEnum : int { Invite = 0 };
Q_ENUM_NS(RewardTypeEnum)

// The keys of "users/{uid}/info" that are written one at a time.
enum class UserInfoChildrenNamesEnum : int { Gender = 0, Country = 1, Name = 2, PhotoUrl = 3 };
Q_ENUM_NS(UserInfoChildrenNamesEnum)

enum class GenderEnum : int { m = 0, f = 1 };
Q_ENUM_NS(GenderEnum)

enum class EnumProviders : int { none = 0, email = 1, facebook = 2, google = 3, apple = 4 };
Q_ENUM_NS(EnumProviders)

// The two kinds of tournament results under "Tournaments".
enum class EnumTournamentType : int { Daily = 1, Weekly = 2 };
Q_ENUM_NS(EnumTournamentType)

} // namespace accountenums

using accountenums::EnumProviders;
using accountenums::EnumTournamentType;
using accountenums::GenderEnum;
using accountenums::RewardTypeEnum;
using accountenums::UserInfoChildrenNamesEnum;

struct UserPersonalInfoClass {
    Q_GADGET
    Q_PROPERTY(QString Country MEMBER Country)
    Q_PROPERTY(QString Gender MEMBER Gender)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Email MEMBER Email)
    Q_PROPERTY(QString PhotoUrl MEMBER PhotoUrl)
public:
    UserPersonalInfoClass() = default;
    // E-mail comes before the name here, while the stored order is Country, Gender, Name, Email, PhotoUrl.
    UserPersonalInfoClass(QString country, QString gender, QString email, QString name, QString photoUrl)
        : Country(std::move(country)), Gender(std::move(gender)), Name(std::move(name)), Email(std::move(email)),
          PhotoUrl(std::move(photoUrl))
    {
    }
    QString Country;
    QString Gender;
    QString Name;
    QString Email;
    QString PhotoUrl;
};

struct UserGameStatClass {
    Q_GADGET
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(int LevelKP MEMBER LevelKP)
    Q_PROPERTY(int TotalKP MEMBER TotalKP)
public:
    UserGameStatClass() = default;
    UserGameStatClass(int level, int levelKP, int totalKP) : Level(level), LevelKP(levelKP), TotalKP(totalKP) {}
    int Level = 0;
    int LevelKP = 0;
    int TotalKP = 0;
};

struct UserDBRewardClass {
    Q_GADGET
    Q_PROPERTY(QString ToName MEMBER ToName)
    Q_PROPERTY(QString RewardType MEMBER RewardType)
    Q_PROPERTY(QString CreateDate MEMBER CreateDate)
public:
    UserDBRewardClass() = default;
    // CreateDate is today as the device's short date text.
    UserDBRewardClass(QString toName, QString rewardType);
    QString ToName;
    QString RewardType;
    QString CreateDate;
};

// An invitation reward on its way.
struct UserRequestRewardClass {
    Q_GADGET
    Q_PROPERTY(QString ToName MEMBER ToName)
    Q_PROPERTY(QString FromFireBaseUserId MEMBER FromFireBaseUserId)
    Q_PROPERTY(QString RewardType MEMBER RewardType)
    Q_PROPERTY(QString Request_Object_Id MEMBER Request_Object_Id)
public:
    UserRequestRewardClass() = default;
    UserRequestRewardClass(QString toName, QString fromFireBaseUserId, QString requestObjectId, QString rewardType)
        : ToName(std::move(toName)), FromFireBaseUserId(std::move(fromFireBaseUserId)),
          RewardType(std::move(rewardType)), Request_Object_Id(std::move(requestObjectId))
    {
    }
    QString ToName;
    QString FromFireBaseUserId;
    QString RewardType;
    QString Request_Object_Id;
};

// What is stored per artist challenge.
struct UserFireBaseArtistChallengesClass {
    Q_GADGET
    Q_PROPERTY(QString artistname MEMBER artistname)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(int genretagid MEMBER genretagid)
public:
    QString artistname;
    int level = 0;
    int genretagid = 0;
};

// One leaderboard entry's key and score.
struct userIDAndScore {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(int score MEMBER score)
public:
    QString userId;
    int score = 0;
};

// The signed-in player's details; `password` only carries a form's value to the auth service.
struct UserLoginDetails {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(QString gender MEMBER gender)
    Q_PROPERTY(QString photoUrl MEMBER photoUrl)
    Q_PROPERTY(QString fbPhotoUrl MEMBER fbPhotoUrl)
    Q_PROPERTY(QString fbUserId MEMBER fbUserId)
    Q_PROPERTY(bool isLoggedIn MEMBER isLoggedIn)
public:
    QString userId;
    QString name;
    QString email;
    QString country;
    QString gender;
    QString photoUrl;
    QString password;   // deliberately not a property: never written anywhere
    QString fbPhotoUrl;
    QString fbUserId;
    bool isLoggedIn = false;
};

// The update notice under "UpdateNotification".
struct NotificationDataRecived {
    Q_GADGET
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(float BelowVersion MEMBER BelowVersion)
    Q_PROPERTY(bool IsCritical MEMBER IsCritical)
    Q_PROPERTY(QString Message MEMBER Message)
    Q_PROPERTY(bool IsDisableUpdateButton MEMBER IsDisableUpdateButton)
public:
    QString Title;
    float BelowVersion = 0;
    bool IsCritical = false;
    QString Message;
    bool IsDisableUpdateButton = false;
};

// One row of a leaderboard panel, read from the database.
struct LeaderBoardRow {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int round MEMBER round)
    Q_PROPERTY(int score MEMBER score)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(QString photourl MEMBER photourl)
    Q_PROPERTY(QString UserId MEMBER UserId)
public:
    QString name;
    int round = 0;
    int score = 0;
    QString country;
    int level = 0;
    QString photourl;
    QString UserId;
    Sprite sprite;   // the loaded picture, kept once loaded
};

} // namespace orb

Q_DECLARE_METATYPE(orb::UserPersonalInfoClass)
Q_DECLARE_METATYPE(orb::UserGameStatClass)
Q_DECLARE_METATYPE(orb::UserDBRewardClass)
Q_DECLARE_METATYPE(orb::UserRequestRewardClass)
Q_DECLARE_METATYPE(orb::UserFireBaseArtistChallengesClass)
Q_DECLARE_METATYPE(orb::userIDAndScore)
Q_DECLARE_METATYPE(orb::UserLoginDetails)
Q_DECLARE_METATYPE(orb::NotificationDataRecived)
Q_DECLARE_METATYPE(orb::LeaderBoardRow)
ORB_JSON_RECORD(orb::UserRequestRewardClass)
ORB_JSON_RECORD(orb::LeaderBoardRow)
