#pragma once
// The autoplayer's sign-in before it plays, without a person: "email:ADDRESS:PASSWORD" signs in with the
// e-mail account (creating it when there is none), "social:TESTUSER" signs in with a test user of the social
// network, whose authorization page is answered by following its redirects instead of a browser.
#include <QString>

#include "engine/time/task.h"

namespace orb {

// The sign-in's code (0 success); the sync's experience merge has finished when it completes. A malformed
// account answers -1 at once.
Task<int> signInForAutoplay(QString account);
// " player=UID" or " player=guest", for the autoplayer's header.
QString autoplayPlayerTag();

} // namespace orb
