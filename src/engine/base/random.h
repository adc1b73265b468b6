#pragma once
// The game's one source of random draws (loading tips, praise texts, the answers a 50:50 greys out, the bonus
// heart's cell). It starts from a seed drawn from the system; a run that must repeat (the autoplayer's --seed,
// a test) seeds it once at its start.
#include <QRandomGenerator>

namespace orb::random {

QRandomGenerator& generator();
void seed(quint32 value);

} // namespace orb::random
