#pragma once
// The rules that turn results into experience: the threshold of a level, the share of a level a completed
// artist level gives, and how a stored level is read. Pure functions, shared by the top bar and the results.
#include <algorithm>

namespace orb::experience {

// A stored level below 1 (a fresh or damaged record, a database node of 0) counts as level 1, so no level's
// threshold is ever 0.
inline int validLevel(int level) { return std::max(1, level); }

// truncate(factor x float(level x base)), in single precision as the game always computed it.
inline int threshold(int level, float factor, int base)
{
    return int(factor * float(validLevel(level) * base));
}

// The artist level whose share counts: 1 when the challenge was completed before, else the level just played.
inline int artistShareLevel(int levelPlayed, bool completedBefore) { return completedBefore ? 1 : levelPlayed; }

// Level experience of a completed artist level: truncate(p / 100 x threshold), in single precision.
inline int artistLevelKP(int percentage, int levelThreshold)
{
    return int((float(percentage) / 100.0f) * float(levelThreshold));
}

// The on-screen counts of experience: each point waits this long, shrinking after every point (the first 40
// points take about 2.2 s); at 0 or below the remaining points are counted at once.
inline constexpr double kFirstCountInterval = 0.13;
inline double nextCountInterval(double interval)
{
    if (interval > 0.01)
        return interval - 0.004;
    return interval > 0 ? interval - 0.001 : interval;
}

} // namespace orb::experience
