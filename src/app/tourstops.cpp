// The tour's list: each feature's function that adds its stops. A new feature writes its own
// add…TourStops(Tour&) in its folder and adds it here, where it should come in the tour.
#include "app/tourrunner.h"

namespace orb {

void addMenuTourStops(Tour& tour);
void addGamePlayTourStops(Tour& tour);
void addResultsTourStops(Tour& tour);
void addDialogTourStops(Tour& tour);
void addAccountsTourStops(Tour& tour);
void addRewardsTourStops(Tour& tour);
void addLeaderBoardTourStops(Tour& tour);
void addDuelsTourStops(Tour& tour);
void addChallengesTourStops(Tour& tour);
void addSettingsTourStops(Tour& tour);
void addUpdateNoticeTourStops(Tour& tour);

Tour buildTour()
{
    Tour tour;
    addMenuTourStops(tour);
    addGamePlayTourStops(tour);
    addResultsTourStops(tour);
    addAccountsTourStops(tour);
    addLeaderBoardTourStops(tour);
    addDuelsTourStops(tour);
    addChallengesTourStops(tour);
    addSettingsTourStops(tour);
    addDialogTourStops(tour);
    addRewardsTourStops(tour);
    addUpdateNoticeTourStops(tour); // last: the critical notice cannot be closed
    return tour;
}

} // namespace orb
