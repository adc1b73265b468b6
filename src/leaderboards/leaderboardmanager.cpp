#include "leaderboards/leaderboardmanager.h"

#include "accounts/databasemodel.h"
#include "core/scenetext.h"

namespace orb {

namespace {
const QString kGenreIcons = QStringLiteral("qrc:/assets/Graphics/GenresIcons/");
} // namespace

LeaderBoardManager::~LeaderBoardManager()
{
    SingleInstance<LeaderBoardManager>::release(this);
}

LeaderBoardManager* LeaderBoardManager::Instance()
{
    return SingleInstance<LeaderBoardManager>::Instance();
}

void LeaderBoardManager::awake()
{
    if (!SingleInstance<LeaderBoardManager>::claim(this)) {
        removeSelf();
        return;
    }
    // Connected only if the database object already exists at this point, so it has to be created
    // before this component wakes.
    if (DataBaseModel* db = DataBaseModel::Instance())
        connect(db, &DataBaseModel::highScoresChanged, this, &LeaderBoardManager::UpdateHighScoreMemoryStorage);
}

void LeaderBoardManager::start()
{
    if (!screen)
        return;
    for (GameGenreEnum genre : DataBaseModel::AllGenres()) {
        const QString text = enumName(genre).replace(u'_', u'-');
        LeaderBoardTab* tab = screen->addTab(text, genreName(text), kGenreIcons + text.toUpper() + QStringLiteral(".svg"),
                                             [this, genre](LeaderBoardTab* t) { OnClick_TabGenre(genre, t); });
        if (settings.IsFirstTab) {
            screen->selectTab(tab);
            genreEnumPrevious = genre;
            settings.IsFirstTab = false;
            screen->ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalLeaderBoard;
        }
    }
}

void LeaderBoardManager::OnClick_TabGenre(GameGenreEnum genre, LeaderBoardTab* tabImage)
{
    PressTab(tabImage, ActiveHighScorePanelEnum::GlobalLeaderBoard, true);
    genreEnumPrevious = genre;
    PopulateLeaderBoardPanelAsync(genre);
}

Task<void> LeaderBoardManager::PopulateLeaderBoardPanelAsync(GameGenreEnum genre)
{
    return Populate(
        enumName(genre),
        [genre] {
            DataBaseModel* db = DataBaseModel::Instance();
            return db ? db->RetriveLeaderBoardAsync(genre) : NoDatabase();
        },
        [this, genre] { PopulateLeaderBoardPanelAsync(genre); });
}

Task<void> LeaderBoardManager::onFirstCached(const QString& key)
{
    DataBaseModel* db = DataBaseModel::Instance();
    const QString name = key;
    // Finds the genre again by comparing names; with no database or no match, the finished task
    // lets the fill go on.
    for (GameGenreEnum genre : DataBaseModel::AllGenres())
        if (db && enumName(genre) == name)
            return db->AddValueChangedToGenreLeaderBoard(genre);
    return completedTask();
}

void LeaderBoardManager::UpdateHighScoreMemoryStorage(GameGenreEnum genre, const QList<LeaderBoardRow>& rows)
{
    updateGenrerDict.insert(enumName(genre), rows);
}

} // namespace orb
