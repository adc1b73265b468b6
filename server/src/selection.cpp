/*
 * Picks questions and artists from lists the caller already has, with all chance drawn from the
 * Rng passed in. The question functions hand back pointers they were given, so the index behind
 * those must outlive the result. Both measure nearness as the absolute difference in difficulty,
 * but drawQuestions walks one sorted list while questionsForClips groups by clip and follows the
 * ids.
 */
#include "selection.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace orbitune::web {

// With 3 wanted and difficulties 1 to 5 on hand, the 3 comes first, then 2 and 4 in shuffled
// order, then 1 and 5.
std::vector<const ServedQuestion *> drawQuestions(std::vector<const ServedQuestion *> candidates, int difficulty,
                                                 int amount, Rng &rng) {
    std::shuffle(candidates.begin(), candidates.end(), rng);
    // Stable, so the shuffled order survives inside each distance.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const ServedQuestion *a, const ServedQuestion *b) {
        return std::abs(a->difficulty - difficulty) < std::abs(b->difficulty - difficulty);
    });
    std::vector<const ServedQuestion *> picked;
    std::set<std::string_view> usedClips;
    for (const ServedQuestion *q : candidates) {
        if (static_cast<int>(picked.size()) >= amount) break;
        // insert() reports false for a clip already used, so its other questions are passed over
        // and the result may stay below the amount.
        if (usedClips.insert(q->youtubeId).second) picked.push_back(q);
    }
    return picked;
}

std::vector<const ServedQuestion *> questionsForClips(const std::vector<const ServedQuestion *> &candidates,
                                                     const std::vector<std::string> &youtubeIds, int difficulty,
                                                     int amount, Rng &rng) {
    std::map<std::string_view, std::vector<const ServedQuestion *>> byClip;
    for (const ServedQuestion *q : candidates) byClip[q->youtubeId].push_back(q);
    std::vector<const ServedQuestion *> picked;
    std::set<std::string> done;
    for (const std::string &id : youtubeIds) {
        if (static_cast<int>(picked.size()) >= amount) break;
        auto it = byClip.find(id);
        // Unknown and repeated ids are skipped without using up a place in the amount.
        if (it == byClip.end() || !done.insert(id).second) continue;
        std::vector<const ServedQuestion *> nearest;
        int best = 1 << 30;
        for (const ServedQuestion *q : it->second) {
            const int distance = std::abs(q->difficulty - difficulty);
            // A nearer question throws out the ties so far: with 2 wanted and 5, 3, 1 seen in
            // turn, 3 replaces 5 and 1 joins 3.
            if (distance < best) {
                best = distance;
                nearest.clear();
            }
            if (distance == best) nearest.push_back(q);
        }
        std::uniform_int_distribution<size_t> pick(0, nearest.size() - 1);
        picked.push_back(nearest[pick(rng)]);
    }
    return picked;
}

std::vector<ArtistRecord> chooseArtists(std::vector<ArtistRecord> artists, const ArtistQuery &query, Rng &rng) {
    // Filtering comes before the cut to the amount, so artists left out take no places.
    std::erase_if(artists, [&](const ArtistRecord &a) {
        return query.ignored.count(a.mbid) || (query.rankLimited && a.artistRank > query.rankLimit);
    });
    if (query.random) {
        std::shuffle(artists.begin(), artists.end(), rng);
    } else {
        std::sort(artists.begin(), artists.end(), [](const ArtistRecord &a, const ArtistRecord &b) {
            return a.artistRank != b.artistRank ? a.artistRank < b.artistRank : a.name < b.name;
        });
    }
    if (static_cast<int>(artists.size()) > query.amount) artists.resize(static_cast<size_t>(query.amount));
    return artists;
}

}  // namespace orbitune::web
