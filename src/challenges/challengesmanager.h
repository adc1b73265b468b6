#pragma once
// The artist challenges the player takes on: which one is selected for the next artist game and the fixed
// tables of its five levels (points per level, share of a player level). The catalogue and its stored
// progress build on this. Artist pictures come from the hosted file storage, cached on the phone.
#include <QImage>
#include <functional>

#include "engine/scene/component.h"
#include "engine/time/routine.h"
#include "services/userartistchallenges.h"

namespace orb {

class ChallengesManager : public Component {
    Q_OBJECT
public:
    static ChallengesManager* Instance() { return SingleInstance<ChallengesManager>::Instance(); }
    ~ChallengesManager() override { SingleInstance<ChallengesManager>::release(this); }
    void awake() override
    {
        if (!SingleInstance<ChallengesManager>::claim(this))
            destroyNode();
    }

    // The points a level is worth: 200, 400, 800, 1600, 3200 for levels 1-5; 0 outside.
    static int GetScoreForLevel(int level) { return level >= 1 && level <= 5 ? 100 << level : 0; }
    // The share of a player level a completed artist level gives, in percent: 20, 25, 33, 50, 100.
    static int GerRankPercentageForLevel(int level) { return level >= 1 && level <= 5 ? 100 / (6 - level) : 0; }

    void SetIsRefreshChallengesRow(bool value) { IsRefreshChallengesRow = value; }

    // The artist's picture: from the challenge picture cache, else downloaded from the file storage and
    // cached; the placeholder when neither works. `callback` gets the picture shown, once.
    Routine GetArtistSprite(QString mbid, std::function<void(const QImage&)> callback);

    UserArtistChallengesClass ArtistSelectedChallengeClass;
    bool IsRefreshChallengesRow = true;
    // The file storage's download base, ending with "/"; empty: only pictures already cached are shown.
    QString StorageUrl;
};

} // namespace orb
