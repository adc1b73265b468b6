// Requests, responses, byte ranges and percent-decoding: the parts of the core that need no
// event loop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "httpcore/http_server.h"
#include "internal.h"

namespace httpcore {
namespace {

// The lengths are compared first, so strncasecmp reads at most a.size() characters from each view
// and neither has to end in a NUL.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> parseOffset(std::string_view s) {
    // Nineteen digits reach at most 10^19 - 1, which fits in 64 bits. Longer input is refused
    // before parsing, and leading zeros count toward the limit.
    if (s.empty() || s.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so without the end check "12x" would
    // pass as 12.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Header values never carry a line break into the answer.
std::string withoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

}  // namespace

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A '%' that is not followed by
// two hex digits is copied as it stands: "100%" and "%zz" come out unchanged.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// The first header of that name wins. The view points into the request, so it must not outlive it.
// An empty result means either an absent header or an empty value; hasHeader tells the two apart.
std::string_view Request::header(std::string_view name) const {
    for (const auto &[k, v] : headers_)
        if (equalsIgnoreCase(k, name)) return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    return std::any_of(headers_.begin(), headers_.end(), [&](const auto &h) { return equalsIgnoreCase(h.first, name); });
}

bool Request::hasParam(std::string_view key) const { return paramCount(key) > 0; }

std::size_t Request::paramCount(std::string_view key) const {
    return static_cast<std::size_t>(
        std::count_if(params_.begin(), params_.end(), [&](const auto &p) { return p.first == key; }));
}

std::string Request::param(std::string_view key, std::size_t index) const {
    // index-- runs only when the key matches, so index counts occurrences of this key alone: with
    // a=1&b=2&a=3, param("a", 1) skips the first a and returns "3".
    for (const auto &[k, v] : params_)
        if (k == key && index-- == 0) return v;
    return {};
}

const std::string &Request::match(std::size_t index) const {
    // The method returns a reference, so an index out of range needs an empty string that outlives
    // the call.
    static const std::string none;
    return index < matches_.size() ? matches_[index] : none;
}

void RequestAccess::setTarget(Request &r, std::string target) {
    // The target has to be stored before it is parsed, because t and query are views into
    // r.target_.
    r.target_ = std::move(target);
    const std::string_view t = r.target_;
    const size_t q = t.find('?');
    // A '+' in the path stays a plus; only the query reads it as a space. Without a '?', q is npos
    // and substr takes the whole target.
    r.path_ = percentDecode(t.substr(0, q), false);
    r.params_.clear();
    if (q == std::string_view::npos) return;
    std::string_view query = t.substr(q + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (!part.empty()) {
            // Splitting comes before decoding, so "a=x%26y" stays one parameter with the value
            // "x&y". Only the first '=' separates: "a=b=c" gives a the value "b=c", and a bare "a"
            // gets an empty value.
            const size_t eq = part.find('=');
            r.params_.emplace_back(percentDecode(part.substr(0, eq), true),
                                   eq == std::string_view::npos ? std::string() : percentDecode(part.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

Response Response::text(int status, std::string contentType, std::string body) {
    Response r;
    r.status_ = status;
    r.body_ = std::move(body);
    r.header("Content-Type", std::move(contentType));
    return r;
}

// Appends without looking for an earlier header of the same name, so setting a name twice keeps
// both entries.
Response &Response::header(std::string name, std::string value) {
    headers_.emplace_back(withoutLineBreaks(std::move(name)), withoutLineBreaks(std::move(value)));
    return *this;
}

Response Response::stream(int status, std::string contentType, std::shared_ptr<ResponseStream> stream) {
    Response r;
    r.status_ = status;
    r.header("Content-Type", std::move(contentType));
    r.stream_ = std::move(stream);
    return r;
}

// Returns nullopt when the file cannot be opened or is not a regular file. Otherwise the response
// carries only the path, offset and length; no content is read here. errorBody is called only to
// build the 416 answer.
std::optional<Response> Response::file(const std::filesystem::path &file, std::string contentType,
                                       const Request *request, const std::function<Response(int)> &errorBody) {
    struct stat st {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A directory can also be opened read-only, so a successful open is not enough and the type is
    // checked on the open descriptor.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);

    Response r;
    r.status_ = 200;
    r.header("Content-Type", std::move(contentType));
    r.header("Accept-Ranges", "bytes");
    r.file_ = file;
    r.hasFile_ = true;
    r.fileOffset_ = 0;
    r.fileLength_ = size;
    if (!request || !request->hasHeader("Range")) return r;
    const auto ranges = parseByteRanges(request->header("Range"), size);
    if (!ranges) return r;  // not a byte-range set: the whole file
    // An empty list (nothing satisfiable, or too many parts) and several separate ranges both end
    // in 416. Ranges that merge into one are served as that one.
    if (ranges->size() != 1) {
        Response refused = errorBody(416);
        refused.header("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    const ByteRange range = ranges->front();
    r.status_ = 206;
    r.fileOffset_ = range.first;
    // Both ends are inclusive, hence the + 1: bytes 0 to 499 have length 500.
    r.fileLength_ = range.last - range.first + 1;
    r.header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                  std::to_string(size));
    return r;
}

// The two failure results differ: nullopt means the header is malformed or uses another unit, and
// file() then sends the whole file; an empty vector means it was understood but gives no usable
// range, and file() answers 416.
std::optional<std::vector<ByteRange>> parseByteRanges(std::string_view header, std::uint64_t size,
                                                      std::size_t maxRanges) {
    header = trim(header);
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size() || !equalsIgnoreCase(header.substr(0, unit.size()), unit)) return std::nullopt;
    header.remove_prefix(unit.size());
    std::vector<ByteRange> ranges;
    std::size_t parts = 0;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view part = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        if (part.empty()) continue;
        // Empty parts were skipped above and do not count toward the limit.
        if (++parts > maxRanges) return std::vector<ByteRange>{};
        const size_t dash = part.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        const std::string_view a = trim(part.substr(0, dash)), b = trim(part.substr(dash + 1));
        if (a.empty()) {  // the last b bytes
            const auto n = parseOffset(b);
            if (!n) return std::nullopt;
            // A suffix of zero bytes, or one on an empty file, selects nothing. Skipping it here
            // also keeps size - 1 from wrapping around when size is 0.
            if (*n == 0 || size == 0) continue;
            // With size 1000, "-200" gives 800 to 999; "-5000" is longer than the file and gives 0
            // to 999.
            ranges.push_back({*n >= size ? 0 : size - *n, size - 1});
            continue;
        }
        const auto first = parseOffset(a);
        if (!first) return std::nullopt;
        std::uint64_t last = size == 0 ? 0 : size - 1;
        if (!b.empty()) {
            const auto l = parseOffset(b);
            // The order is checked against the end as sent, before clamping. "500-100" makes the
            // whole header malformed, while "2000-3000" on 1000 bytes is well formed and is only
            // skipped below.
            if (!l || *l < *first) return std::nullopt;
            last = std::min(*l, last);
        }
        if (*first >= size) continue;  // unsatisfiable on its own
        ranges.push_back({*first, last});
    }
    if (parts == 0) return std::nullopt;
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange &x, const ByteRange &y) { return x.first < y.first; });
    std::vector<ByteRange> merged;
    for (const ByteRange &r : ranges) {
        // Sorting by first lets each range be compared with the last merged one only. The + 1
        // joins neighbours too: 0-4 and 5-9 become 0-9. It cannot overflow, since last is below
        // size.
        if (!merged.empty() && r.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, r.last);
        else
            merged.push_back(r);
    }
    return merged;
}

// False means the piece was not queued, because the stream has ended or the piece would push the
// queue past limit_; a full queue does not end the stream. An empty piece queues nothing and only
// reports whether the stream is still open.
bool ResponseStream::write(std::string piece) {
    if (piece.empty()) return !ended();
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || queued_ + piece.size() > limit_) return false;
        queued_ += piece.size();
        queue_.push_back(std::move(piece));
        wake = wake_;
    }
    // Called after the lock is released, so the wake-up may itself call take or another method
    // that locks the same mutex.
    if (wake) wake();
    return true;
}

void ResponseStream::end() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // Only the first call wakes the core. Pieces already queued stay there for take.
        if (ended_) return;
        ended_ = true;
        wake = wake_;
    }
    if (wake) wake();
}

bool ResponseStream::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

// Replaces an earlier callback. It has to be set before finish runs, which calls only what is
// stored at that moment.
void ResponseStream::onFinished(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    finished_ = std::move(callback);
}

std::size_t ResponseStream::queuedBytes() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

void StreamAccess::attach(ResponseStream &s, std::function<void()> wake) {
    std::lock_guard lock(s.mutex_);
    s.wake_ = std::move(wake);
}

bool StreamAccess::take(ResponseStream &s, std::deque<std::string> &out) {
    std::lock_guard lock(s.mutex_);
    // Whatever out held before the call is swapped in and then dropped, so the caller must have
    // used it up. Zeroing queued_ gives write its full limit again.
    out.swap(s.queue_);
    s.queue_.clear();
    s.queued_ = 0;
    // Read under the same lock as the swap: write refuses pieces once ended_ is set, so true means
    // that out holds the last ones.
    return s.ended_;
}

void StreamAccess::finish(ResponseStream &s) {
    std::function<void()> finished;
    {
        std::lock_guard lock(s.mutex_);
        s.ended_ = true;
        s.wake_ = nullptr;
        s.queue_.clear();
        s.queued_ = 0;
        // Swapping the callback out leaves an empty one behind, so a second finish calls nothing.
        // It runs outside the lock and may use the stream's own methods.
        finished.swap(s.finished_);
    }
    if (finished) finished();
}

}  // namespace httpcore
