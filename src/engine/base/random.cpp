/*
 * Keeps one shared generator, seeded from the system on first use; seed() restarts its sequence.
 */
#include "engine/base/random.h"

namespace orb::random {

QRandomGenerator& generator()
{
    static QRandomGenerator g(QRandomGenerator::system()->generate());
    return g;
}

void seed(quint32 value) { generator().seed(value); }

} // namespace orb::random
