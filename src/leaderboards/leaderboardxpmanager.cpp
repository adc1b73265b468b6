#include "leaderboards/leaderboardxpmanager.h"

#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "engine/base/log.h"

namespace orb {

LeaderBoardXPManager::~LeaderBoardXPManager()
{
    SingleInstance<LeaderBoardXPManager>::release(this);
}

LeaderBoardXPManager* LeaderBoardXPManager::Instance()
{
    return SingleInstance<LeaderBoardXPManager>::Instance();
}

void LeaderBoardXPManager::awake()
{
    if (!SingleInstance<LeaderBoardXPManager>::claim(this))
        removeSelf();
}

void LeaderBoardXPManager::generateGenerateTotalXPButton()
{
    if (!screen)
        return;
    screen->setRoundTitleVisible(false);
    LeaderBoardTab* tab = screen->addTab(QStringLiteral("XP"), tr("XP"), QStringLiteral("qrc:/assets/Graphics/Crown/crown.svg"),
                                         [this](LeaderBoardTab* t) { OnClick_TabXPGenre(t); }, true);
    if (settings.IsFirstTab) {
        screen->selectTab(tab);
        screen->ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalXPleaderBoard;
        settings.IsFirstTab = false;
    }
}

void LeaderBoardXPManager::OnClick_TabXPGenre(LeaderBoardTab* tabImage)
{
    // The mode is passed on before the fill starts, as wantsExtraRow depends on the screen's mode.
    PressTab(tabImage, ActiveHighScorePanelEnum::GlobalXPleaderBoard, false);
    PopulateXPLeaderBoardPanelAsync();
}

Task<void> LeaderBoardXPManager::PopulateXPLeaderBoardPanelAsync()
{
    return Populate(
        QLatin1String(kCacheKey),
        []() -> Task<QList<LeaderBoardRow>> {
            DataBaseModel* db = DataBaseModel::Instance();
            if (!db)
                return NoDatabase();
            log::info(QStringLiteral("starting RetriveTop100XPScoresAsync"));
            // The running read is passed as a parameter so that it lives in the coroutine frame. A
            // lambda capture would be destroyed with the temporary lambda while the coroutine is
            // still waiting.
            return [](Task<QList<LeaderBoardRow>> read) -> Task<QList<LeaderBoardRow>> {
                const QList<LeaderBoardRow> rows = co_await read;
                log::info(QStringLiteral("End of RetriveTop100XPScoresAsync result - Highscorelist count============%1").arg(rows.size()));
                co_return rows;
            }(db->RetriveTop100XPScoresAsync());
        },
        [this] { PopulateXPLeaderBoardPanelAsync(); });
}

bool LeaderBoardXPManager::wantsExtraRow() const
{
    // The screen is shared, so its current mode is checked instead of assuming that this list is
    // showing.
    return screen && screen->ActiveHighScorePanel == ActiveHighScorePanelEnum::GlobalXPleaderBoard;
}

QString LeaderBoardXPManager::extraRowScore() const
{
    // The score comes from the local total, not from the list that was read, and is "0" without a
    // DataController.
    const DataController* data = DataController::Instance();
    return QString::number(data ? data->UserTotalKP() : 0);
}

void LeaderBoardXPManager::ClearLeaderBoardXPCaching()
{
    // remove() returns how many entries it took out, so clearing an empty cache logs nothing.
    if (updateGenrerDict.remove(QLatin1String(kCacheKey)) > 0)
        log::info(QStringLiteral("Leaderboard XP caching deleted"));
}

} // namespace orb
