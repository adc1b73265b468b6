#include "question_index.h"

#include <nlohmann/json.hpp>

namespace orbitune::web {
namespace {

std::string replyJson(const QuestionRecord &q) {
    // correctAnswer counts from 1: with four answers, 4 gives answers[3], while 0 or 5 gives an
    // empty title.
    const std::string correct =
        q.correctAnswer >= 1 && q.correctAnswer <= static_cast<int>(q.answers.size()) ? q.answers[q.correctAnswer - 1]
                                                                                       : std::string();
    const nlohmann::json j{{"Title", q.title},         {"YouTubeVideoID", q.youtubeId},
                           {"CorrectAnswerTitle", correct}, {"Answers", q.answers},
                           {"CorrectAnswer", q.correctAnswer}, {"LicenseID", q.licenseId},
                           {"Ranked", q.ranked},       {"Year", q.year},
                           {"Difficulty", q.difficulty}};
    // Invalid UTF-8 becomes a replacement character; the default handler would throw and stop the
    // whole index from being built.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

QuestionIndex::QuestionIndex(const std::vector<BankQuestion> &bank) {
    for (const BankQuestion &b : bank) {
        if (b.retired) continue;
        // A position stays right while the vector grows; a pointer taken here would dangle after a
        // reallocation.
        const size_t at = questions_.size();
        questions_.push_back({b.question.youtubeId, b.question.difficulty, b.question.year, replyJson(b.question)});
        genre_[b.genre].push_back(at);
        if (!b.artistMbid.empty()) artist_[b.artistMbid].push_back(at);
        clip_[b.question.youtubeId].push_back(at);
    }
}

std::vector<const ServedQuestion *> QuestionIndex::pick(const Positions &positions, const std::string &key) const {
    std::vector<const ServedQuestion *> out;
    if (auto it = positions.find(key); it != positions.end())
        for (size_t at : it->second) out.push_back(&questions_[at]);
    return out;
}

std::vector<const ServedQuestion *> QuestionIndex::byGenre(const std::string &genre, int firstYear, int lastYear) const {
    std::vector<const ServedQuestion *> out = pick(genre_, genre);
    // Both years belong to the range.
    std::erase_if(out, [&](const ServedQuestion *q) { return q->year < firstYear || q->year > lastYear; });
    return out;
}

std::vector<const ServedQuestion *> QuestionIndex::byArtist(const std::string &mbid) const { return pick(artist_, mbid); }

std::vector<const ServedQuestion *> QuestionIndex::byClips(const std::vector<std::string> &youtubeIds) const {
    std::vector<const ServedQuestion *> out;
    for (const std::string &id : youtubeIds) {
        auto some = pick(clip_, id);
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

QuestionCache::QuestionCache(Store &store, std::chrono::milliseconds recheck) : store_(store), recheck_(recheck) {}

std::shared_ptr<const QuestionIndex> QuestionCache::current() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // A change announced by another process is looked at at once; the periodic look covers a
    // store that cannot announce.
    const bool announced = store_.bankChangedElsewhere();
    if (stale_.exchange(false) || announced || now - checked_ >= recheck_) {
        checked_ = now;
        const std::int64_t version = store_.bankVersion();
        if (!index_ || version != version_) {
            index_ = std::make_shared<const QuestionIndex>(store_.bankQuestions());
            version_ = version;
        }
    }
    return index_;
}

void QuestionCache::invalidate() { stale_ = true; }

}  // namespace orbitune::web
