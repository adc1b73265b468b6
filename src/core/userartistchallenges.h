#pragma once
// The artist-challenge record: an element of the challenge service's reply, and the unit the catalogue, the
// daily bonus, the challenge screens and the stored progress share; with the fixed tables of the five levels.
#include <QMetaType>
#include <QObject>
#include <QString>

#include "core/gamemodel.h"
#include "engine/device/images.h"
#include "engine/base/json.h"

namespace orb {

// A namespace of its own: Qt keeps one meta-object per namespace per header.
namespace challengeenums {
Q_NAMESPACE

// The list a challenge is shown in; set on the client.
enum class EnumChallengeType : int { New = 0, Completed = 1, Progress = 2 };
Q_ENUM_NS(EnumChallengeType)

} // namespace challengeenums

using challengeenums::EnumChallengeType;

struct UserArtistChallengesClass {
    Q_GADGET
    Q_PROPERTY(QString mbid MEMBER mbid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(int genre_tag_id MEMBER genre_tag_id)
    Q_PROPERTY(int artist_rank MEMBER artist_rank)
    Q_PROPERTY(orb::gameenums::EnumChallengeBonus enumChallengeBonus MEMBER enumChallengeBonus)
    Q_PROPERTY(orb::challengeenums::EnumChallengeType enumChallengeType MEMBER enumChallengeType)
    Q_PROPERTY(QString genre_name MEMBER genre_name)
public:
    QString mbid;          // the key of everything per artist
    QString name;
    int level = 0;         // next level to play, 1-5; 6 = all five done
    int genre_tag_id = 0;  // a GameGenreEnum value
    int artist_rank = 0;   // player level that unlocks it
    EnumChallengeBonus enumChallengeBonus = EnumChallengeBonus::None;
    EnumChallengeType enumChallengeType = EnumChallengeType::New;
    QString genre_name;    // as the service sends it; unused
    Sprite artist_sprite;  // loaded on the client, never sent

    // The level tables. The points a level is worth: 200, 400, 800, 1600, 3200 for levels 1-5; 0 outside.
    static int GetScoreForLevel(int level) { return level >= 1 && level <= 5 ? 100 << level : 0; }
    // The share of a player level a completed artist level gives, in percent: 20, 25, 33, 50, 100; 0 outside.
    static int GerRankPercentageForLevel(int level) { return level >= 1 && level <= 5 ? 100 / (6 - level) : 0; }
};

} // namespace orb

Q_DECLARE_METATYPE(orb::UserArtistChallengesClass)
ORB_JSON_RECORD(orb::UserArtistChallengesClass)
