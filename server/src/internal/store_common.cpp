#include "internal/store_common.h"

#include "store.h"

namespace orbitune::web::storage {
namespace {
// A character no answer text holds.
constexpr char kAnswerSeparator = '\x1f';
}  // namespace

std::string joinAnswers(const std::vector<std::string> &answers) {
    std::string joined;
    for (size_t i = 0; i < answers.size(); ++i) {
        if (i) joined += kAnswerSeparator;
        joined += answers[i];
    }
    return joined;
}

std::vector<std::string> splitAnswers(const std::string &joined) {
    std::vector<std::string> answers;
    if (joined.empty()) return answers;
    size_t start = 0;
    for (;;) {
        const size_t end = joined.find(kAnswerSeparator, start);
        answers.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return answers;
}

}  // namespace orbitune::web::storage

namespace orbitune::web {

std::int64_t storedBytes(const FeedbackRecord &f) {
    return static_cast<std::int64_t>(f.email.size() + f.subject.size() + f.message.size());
}

std::int64_t storedBytes(const VideoErrorRecord &r) {
    return static_cast<std::int64_t>(r.youtubeId.size() + r.error.size() + r.question.size() + r.installation.size() +
                                     r.network.size());
}

}  // namespace orbitune::web
