#pragma once
// The genre leaderboard panel: one tab per music genre; each genre's list is read once per run, kept in
// memory and kept current by the database's change listener (its updates show at the next filling).
#include "core/gamemodel.h"
#include "leaderboards/leaderboard.h"

namespace orb {

class LeaderBoardManager : public LeaderBoard {
    Q_OBJECT
public:
    ~LeaderBoardManager() override;
    static LeaderBoardManager* Instance();
    void awake() override;
    void start() override;   // makes the genre tabs

    GameGenreEnum genreEnumPrevious = GameGenreEnum::rock;

    void PopulateLeaderBoardPanel() { PopulateLeaderBoardPanelAsync(genreEnumPrevious); }
    Task<void> PopulateLeaderBoardPanelAsync(GameGenreEnum genre);
    void UpdateHighScoreMemoryStorage(GameGenreEnum genre, const QList<LeaderBoardRow>& rows);
    void OnClick_TabGenre(GameGenreEnum genre, LeaderBoardTab* tabImage);

protected:
    Task<void> onFirstCached(const QString& key) override;
};

} // namespace orb
