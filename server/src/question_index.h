#pragma once
// The questions the service hands out, held in memory with their reply text ready, and the
// cache that reads them again from the store when the bank has changed.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store.h"

namespace orbitune::web {

struct ServedQuestion {
    std::string youtubeId;
    int difficulty = 1;
    int year = 0;
    std::string json;  // the question object as it goes into a reply
};

// Questions of clips that are not retired, found by genre, artist or clip.
class QuestionIndex {
public:
    explicit QuestionIndex(const std::vector<BankQuestion> &bank);

    std::vector<const ServedQuestion *> byGenre(const std::string &genre, int firstYear, int lastYear) const;
    std::vector<const ServedQuestion *> byArtist(const std::string &mbid) const;
    std::vector<const ServedQuestion *> byClips(const std::vector<std::string> &youtubeIds) const;

private:
    using Positions = std::unordered_map<std::string, std::vector<size_t>>;
    std::vector<const ServedQuestion *> pick(const Positions &positions, const std::string &key) const;

    std::vector<ServedQuestion> questions_;
    Positions genre_, artist_, clip_;
};

// Hands out the current index. Changes made here (invalidate()) and changes another process
// announces through the store are seen at once; otherwise the store's version is looked at again
// every `recheck`.
class QuestionCache {
public:
    explicit QuestionCache(Store &store, std::chrono::milliseconds recheck = std::chrono::milliseconds(500));
    std::shared_ptr<const QuestionIndex> current();
    void invalidate();

private:
    Store &store_;
    const std::chrono::milliseconds recheck_;
    std::mutex mutex_;
    std::shared_ptr<const QuestionIndex> index_;
    std::int64_t version_ = -1;
    std::chrono::steady_clock::time_point checked_{};
    std::atomic<bool> stale_{true};
};

}  // namespace orbitune::web
