#pragma once
// The operator's clip checker: resolves and prepares one clip headless through the game's own video pipeline,
// prints every step with its time since start, plays it for two seconds and says whether it works.
//   --check-video ID_OR_ADDRESS [--backend builtin|media] [--resolver ytdlp|service]
// Returns 0 when the clip reached its start point and played, 1 otherwise (the reason is printed).
#include <QStringList>

namespace orb {

int runCheckVideo(const QStringList& args);

} // namespace orb
