// The artist challenges' stops of the screen tour: the daily bonus rows on the main menu, the catalogue with
// its genre tabs (a challenge in progress, a locked one, the completed tab) and the pre-game panel. The three
// panels after a level are the results' stops. A level-3 player (the one signed in already, or a new one)
// has one artist in progress and one completed; the artists are those of the configured web service.
#include <QRandomGenerator>
#include <memory>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/datacontroller.h"
#include "core/tour.h"
#include "engine/base/log.h"
#include "engine/cloud/cloudauth.h"
#include "engine/scene/scene.h"
#include "services/apichallengecontroller.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

UIController* ui() { return SceneManager::instance().findObjectOfType<UIController>(); }

struct Sample {
    bool done = false;
    QString inProgress, completed; // artist ids
    int progressGenre = 0, completedGenre = 0, lockedGenre = 0;
};

// Signs a player in when nobody is, sets level 3, and stores the sample progress; done also when a step
// failed (the screens are pictured as they are).
std::shared_ptr<Sample> prepare()
{
    auto sample = std::make_shared<Sample>();
    [](std::shared_ptr<Sample> s) -> Task<void> {
        AuthModel* auth = AuthModel::Instance();
        DataBaseModel* db = DataBaseModel::Instance();
        DataController* data = DataController::Instance();
        ChallengesManager* challenges = ChallengesManager::Instance();
        APIChallengeController* api = SceneManager::instance().findObjectOfType<APIChallengeController>();
        if (!auth || !auth->auth || !db || !data || !challenges || !api) {
            s->done = true;
            co_return;
        }
        data->setUserLevel(3);
        if (!auth->IsLoggedIn()) {
            // A throw-away account for this run only.
            const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
            const AuthResult r = co_await auth->auth->createUserWithEmailAndPassword(
                QStringLiteral("tour.challenges.%1@example.com").arg(tag), QStringLiteral("tour-") + tag + tag);
            if (r.ok())
                co_await waitUntil([auth] { return auth->IsLoggedIn(); });
        }
        const auto artists = co_await api->GetArtistsChallengeByRankFromAPIAsync(
            APIChallengeController::AllGenresTagFragment(), {}, ApiTypeEnum::GetTopArtistsByTagsByRank, 1000, 0);
        if (auth->IsLoggedIn() && artists) {
            for (const UserArtistChallengesClass& a : *artists) {
                if (s->inProgress.isEmpty() && a.artist_rank <= 1) {
                    s->inProgress = a.mbid;
                    s->progressGenre = a.genre_tag_id;
                    db->SaveChallengesToUser(auth->UserLoginDetails.userId, a.mbid, {a.name, 3, a.genre_tag_id});
                } else if (s->completed.isEmpty() && a.artist_rank <= 1) {
                    s->completed = a.mbid;
                    s->completedGenre = a.genre_tag_id;
                    db->SaveChallengesToUser(auth->UserLoginDetails.userId, a.mbid, {a.name, 6, a.genre_tag_id});
                } else if (a.artist_rank > 3) {
                    s->lockedGenre = a.genre_tag_id;
                }
            }
        } else {
            log::warning(QStringLiteral("The tour's challenge player has no sample progress"));
        }
        co_await waitRealSeconds(1.0); // the writes are not awaited
        // As after a sign-in: a new bonus (drawn for level 3 now) and the lists read again.
        challenges->RefreshChallaengesAndBonusChallengeInCaseOfLoginLogOut();
        co_await waitUntil([challenges] { return !challenges->isBonusFilling(); });
        s->done = true;
    }(sample);
    return sample;
}

bool catalogueReady()
{
    ChallengesManager* c = ChallengesManager::Instance();
    if (!c || c->isFilling() || c->shownRows().isEmpty())
        return false;
    for (const ChallengeRow* row : c->shownRows())
        if (!row->isLoginRow && row->picture.isNull())
            return false; // its picture is still on its way
    return true;
}

void openGenre(int genre, bool completedTab)
{
    UIArtistChallengeManager* screens = UIArtistChallengeManager::Instance();
    ChallengesManager* challenges = ChallengesManager::Instance();
    if (!screens || !challenges)
        return;
    if (ui()->currentActiveUI() != ui()->panel(QStringLiteral("ChallengesPanel")))
        ui()->OnClick_ChallengesPanel(genre);
    else if (genre != 0)
        challenges->OnClick_TabGenre(GameGenreEnum(genre));
    if (completedTab)
        screens->OnClick_TabButtonCompleted();
    else
        screens->OnClick_TabButtonProgressNew();
}

} // namespace

void addChallengesTourStops(Tour& tour)
{
    auto sample = std::make_shared<std::shared_ptr<Sample>>();
    tour.add(
        QStringLiteral("MainMenuPanel-DailyBonus"),
        [sample] {
            ui()->ShowMainMenu();
            *sample = prepare();
        },
        [sample] {
            ChallengesManager* c = ChallengesManager::Instance();
            if (!*sample || !(*sample)->done || !c)
                return false;
            for (const ChallengeRow* row : c->bonusRowItems())
                if (row->visible && !row->picture.isNull())
                    return true;
            return c->bonusRowItems().isEmpty();
        },
        2.0);
    tour.add(
        QStringLiteral("ChallengesPanel"), [sample] { openGenre((*sample)->progressGenre, false); }, catalogueReady, 2.0);
    tour.add(
        QStringLiteral("ChallengesPanel-Locked"), [sample] { openGenre((*sample)->lockedGenre, false); }, catalogueReady, 2.0);
    tour.add(
        QStringLiteral("ChallengesPanel-Completed"), [sample] { openGenre((*sample)->completedGenre, true); },
        catalogueReady, 2.0);
    tour.add(QStringLiteral("ArtistChallengePreGamePanel"), [sample] {
        openGenre((*sample)->progressGenre, false);
        ChallengesManager* c = ChallengesManager::Instance();
        const QList<ChallengeRow*> rows = c ? c->shownRows() : QList<ChallengeRow*>();
        for (ChallengeRow* row : rows)
            if (!row->isLoginRow && !row->locked)
                return row->OnClick_Row();
    });
}

} // namespace orb
