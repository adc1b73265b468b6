#pragma once
// What sign-in and the user data sync show of the player in the top bar, which lies above them (the top bar
// implements it; the composition hands it to the sign-in model).
#include <QString>
#include <optional>

namespace orb {

class PlayerTopBar {
public:
    virtual ~PlayerTopBar() = default;
    virtual int GetKPProgressBarMax() const = 0;
    virtual void InitTopProfileButton() = 0;
    virtual void ResetKPProfile(const QString& signedOutUserId) = 0;
    virtual void InitTopUserName(const QString& name) = 0;
    virtual void UpdateTextUserXPRank(std::optional<int> position) = 0;
    virtual void AddXPScoreForInviateReward(int reward) = 0;
    virtual void SetUserTopProfileSprite(const QString& picture) = 0;

    // The file name of a signed-in player's cached social picture, one per user id.
    static QString socialPictureFileName(const QString& userId);
};

} // namespace orb
