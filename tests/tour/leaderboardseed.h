#pragma once
// Sample players for the tour's leaderboard stops, written by the operator into the stand-in's tree.
#include "../accounts/cloudserver.h"

namespace tourtest {

// Genre boards, experience totals, daily standings and one player's challenges; false when a write failed.
bool seedLeaderBoards(const accountstest::CloudServer& cloud);

} // namespace tourtest
