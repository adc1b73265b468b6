#include "leaderboards/dailytournamentmanager.h"

#include "accounts/databasemodel.h"
#include "engine/base/log.h"

namespace orb {

DailyTournamentManager::~DailyTournamentManager()
{
    SingleInstance<DailyTournamentManager>::release(this);
}

DailyTournamentManager* DailyTournamentManager::Instance()
{
    return SingleInstance<DailyTournamentManager>::Instance();
}

void DailyTournamentManager::awake()
{
    // The first instance keeps the claim; a later one removes itself.
    if (!SingleInstance<DailyTournamentManager>::claim(this))
        removeSelf();
}

void DailyTournamentManager::start()
{
    if (!screen)
        return;
    for (EnumTournamentType type : {EnumTournamentType::Daily, EnumTournamentType::Weekly})
        screen->addTab(enumName(type).toLower(), type == EnumTournamentType::Daily ? tr("DAILY") : tr("WEEKLY"), QStringLiteral("qrc:/assets/Graphics/Crown/crown.svg"),
                       [this, type](LeaderBoardTab* t) { OnClick_TabTournament(type, t); });
}

void DailyTournamentManager::OnClick_TabTournament(EnumTournamentType type, LeaderBoardTab* tabImage)
{
    PressTab(tabImage, ActiveHighScorePanelEnum::TournamentStandings, true);
    PopulateTournamentPanelAsync(type);
}

Task<void> DailyTournamentManager::PopulateTournamentPanelAsync(EnumTournamentType type)
{
    const QString name = enumName(type);
    if (updateGenrerDict.contains(name))
        log::info(QStringLiteral("Loading tournament %1 from memory").arg(name));
    return Populate(
        name,
        [type]() -> Task<QList<LeaderBoardRow>> {
            DataBaseModel* db = DataBaseModel::Instance();
            if (!db)
                return NoDatabase();
            // The read is passed as a parameter so that the coroutine's own frame holds it. A
            // capture would live in the lambda object, which is gone after this statement while
            // the coroutine may still be waiting.
            return [](Task<QList<LeaderBoardRow>> read) -> Task<QList<LeaderBoardRow>> {
                const QList<LeaderBoardRow> rows = co_await read;
                log::info(QStringLiteral("tournaments count=%1").arg(rows.size()));
                co_return rows;
            }(db->RetriveTournamentsAsync(type));
        },
        [this, type] { PopulateTournamentPanelAsync(type); });
}

} // namespace orb
