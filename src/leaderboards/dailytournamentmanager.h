#pragma once
// The tournament standings panel: the daily or the weekly results the operators put in the database, in
// the leaderboard's list style, read once per tournament and run; a signed-in player outside the standings
// gets an extra row below them.
#include "leaderboards/leaderboard.h"

namespace orb {

class DailyTournamentManager : public LeaderBoard {
    Q_OBJECT
public:
    ~DailyTournamentManager() override;
    static DailyTournamentManager* Instance();
    void awake() override;
    void start() override;   // the Daily and Weekly tabs, after the genre tabs

    void OnClick_TabTournament(EnumTournamentType type, LeaderBoardTab* tabImage);
    Task<void> PopulateTournamentPanelAsync(EnumTournamentType type);

protected:
    bool wantsExtraRow() const override { return true; }
    // The player has no score in a tournament they are not in; lifetime experience would read as one.
    QString extraRowScore() const override { return QStringLiteral("-"); }
};

} // namespace orb
