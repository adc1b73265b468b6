#pragma once
// The experience leaderboard panel: the first tab, ranking players by lifetime experience. Its list is read
// once and kept until the player's experience may have moved them into it; a signed-in player outside the
// list gets an extra row below it.
#include "leaderboards/leaderboard.h"

namespace orb {

class LeaderBoardXPManager : public LeaderBoard {
    Q_OBJECT
public:
    ~LeaderBoardXPManager() override;
    static LeaderBoardXPManager* Instance();
    void awake() override;
    void start() override { generateGenerateTotalXPButton(); }

    void generateGenerateTotalXPButton();
    void OnClick_TabXPGenre(LeaderBoardTab* tabImage);
    Task<void> PopulateXPLeaderBoardPanelAsync();
    void ClearLeaderBoardXPCaching();

    static constexpr const char* kCacheKey = "TotalXP";

protected:
    bool roundShown() const override { return false; }
    bool wantsExtraRow() const override;
    QString extraRowScore() const override;
};

} // namespace orb
