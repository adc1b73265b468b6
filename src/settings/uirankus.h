#pragma once
// The rate-the-game prompt: opens the store page and, when the player comes back after long enough away to
// have rated, grants fortune-wheel spins once. The time away is the game controller's measurement.
#include <QObject>
#include <functional>

#include "engine/scene/component.h"
#include "engine/time/scope.h"

namespace orb {

class UIController;

struct UIRankUsSettings {
    Q_GADGET
    Q_PROPERTY(int OutFocusTimeToAcceptRank MEMBER OutFocusTimeToAcceptRank)
    Q_PROPERTY(int ShowRankUsLevel MEMBER ShowRankUsLevel)
    Q_PROPERTY(int SpinReward MEMBER SpinReward)
public:
    int OutFocusTimeToAcceptRank = 6; // seconds
    int ShowRankUsLevel = 5;
    int SpinReward = 1;
};

class UIRankUs : public Component {
    Q_OBJECT
    Q_PROPERTY(bool rewardGrantedVisible MEMBER rewardGrantedVisible_ NOTIFY changed)
    Q_PROPERTY(int spinReward READ spinReward CONSTANT)
public:
    void configure(const UIRankUsSettings& settings) { settings_ = settings; }
    void start() override;
    void update(double dt) override;

    Q_INVOKABLE void OnClick_RankUs();
    Q_INVOKABLE void OnClick_LaterOrClose();
    // The reward panel's button: the prepared wheel.
    Q_INVOKABLE void OnClick_OpenRewardWheel();

    bool checking() const { return check_.isOpen(); }
    bool rewardGrantedVisible() const { return rewardGrantedVisible_; }
    int spinReward() const { return settings_.SpinReward; }
    int showRankUsLevel() const { return settings_.ShowRankUsLevel; }

    // The game controller's time away from the app (seconds) and its reset; the wheel belongs to the rewards
    // feature: it is prepared with a number of spins and opened.
    std::function<double()> timeAway;
    std::function<void()> resetTimeAway;
    std::function<void(int spins)> prepareWheel;
    std::function<void()> openWheel;
    UIController* uiController = nullptr;

signals:
    void changed();

private:
    UIRankUsSettings settings_;
    Scope check_;   // from the tap on "rate us" until the reward or the prompt's closing
    bool rewardGrantedVisible_ = false;
};

} // namespace orb
