// The leaderboards' stops of the screen tour: the experience list with the tour player's own row, a genre
// board with crowns, a board of players from many countries (their flags), the daily tournament with the
// extra row of a player outside it, and a player's profile card. The tour player signs up by e-mail and
// writes their own entries; the other players are whatever the hosted database holds.
#include <memory>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "core/tour.h"
#include "engine/base/log.h"
#include "engine/cloud/cloudauth.h"
#include "engine/scene/scene.h"
#include "leaderboards/leaderboardscreen.h"
#include "leaderboards/uiuserprofile.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

UIController* ui() { return SceneManager::instance().findObjectOfType<UIController>(); }
LeaderBoardScreen* screen() { return LeaderBoardScreen::Instance(); }

// Signs the tour player up and writes their profile, experience and one rock score; true once done (also
// when a step failed: the boards are pictured as they are).
std::shared_ptr<bool> preparePlayer()
{
    auto done = std::make_shared<bool>(false);
    [](std::shared_ptr<bool> done) -> Task<void> {
        AuthModel* auth = AuthModel::Instance();
        DataBaseModel* db = DataBaseModel::Instance();
        DataController* data = DataController::Instance();
        if (auth && db && data && auth->auth && !auth->IsLoggedIn()) {
            const AuthResult r = co_await auth->auth->createUserWithEmailAndPassword(QStringLiteral("tour.player@example.com"),
                                                                                     QStringLiteral("tour-pass-1234"));
            if (r.ok()) {
                co_await waitUntil([auth] { return auth->IsLoggedIn(); });
                UserLoginDetails& me = auth->UserLoginDetails;
                me.name = QStringLiteral("You (Chile)");
                me.country = QStringLiteral("Chile");
                me.photoUrl = QStringLiteral("Graphics/Avatar/male/3");
                data->setUserLevel(7);
                data->setUserTotalKP(4200);
                co_await db->SaveUserPersonalInfoData(me.country, QStringLiteral("m"), me.email, me.name, me.photoUrl, me.userId);
                co_await db->SaveUserGameStatDataFromPrefsAsync();
                co_await db->AddLeaderBoardNewScoreAsync(2600, 4, 7, GameGenreEnum::rock, [](BoardSubmission) {});
            } else {
                log::warning(QStringLiteral("The tour player could not sign up; the boards show no own row"));
            }
        }
        *done = true;
    }(done);
    return done;
}

int tabIndex(const QString& text)
{
    const QList<LeaderBoardTab*> tabs = screen() ? screen()->tabList() : QList<LeaderBoardTab*>();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i]->text == text)
            return i;
    return -1;
}

bool boardShown()
{
    // An empty database gives empty boards, which are pictured too.
    return ui()->currentActiveUI() && ui()->currentActiveUI()->name() == QLatin1String("LeaderBoardPanel") && screen() &&
           !screen()->loadingVisible();
}

// Presses a tab once the screen is up.
void pressTab(const QString& text)
{
    if (ui()->currentActiveUI() && ui()->currentActiveUI()->name() != QLatin1String("LeaderBoardPanel"))
        ui()->OnClick_HighScoreBoardsPanel();
    screen()->OnClick_Tab(tabIndex(text));
}

} // namespace

void addLeaderBoardTourStops(Tour& tour)
{
    auto prepared = std::make_shared<std::shared_ptr<bool>>();
    tour.add(
        QStringLiteral("LeaderBoardPanel-XP"),
        [prepared] { *prepared = preparePlayer(); },
        [prepared, opened = std::make_shared<bool>(false)] {
            if (!*prepared || !**prepared)
                return false;
            if (!*opened) {
                *opened = true;
                ui()->OnClick_HighScoreBoardsPanel();   // the experience tab leads and is read on opening
            }
            return boardShown();
        });
    for (const char* tab : {"rock", "country", "daily"})
        tour.add(QStringLiteral("LeaderBoardPanel-") + QLatin1String(tab), [tab] { pressTab(QLatin1String(tab)); }, boardShown);
    tour.add(
        QStringLiteral("UserProfilePopup"),
        [] {
            pressTab(QStringLiteral("rock"));
            screen()->OnClick_Row(0);
        },
        [] {
            UIUserProfile* profile = SceneManager::instance().findObjectOfType<UIUserProfile>();
            if (screen()->rowList().isEmpty())
                return true;   // nobody to show
            return profile && ui()->GetCurrentActiveSubName() == QLatin1String("UserProfilePopup") &&
                   (!profile->rowList().isEmpty() || profile->noChallengesShown());
        });
}

} // namespace orb
