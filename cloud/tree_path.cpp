/*
 * Checks, builds and compares paths held as lists of keys. Text enters through parse() or child(),
 * which run validKey() on what they add, while joined(), prefix() and relativeTo() only rearrange
 * segments already held. The ban on control characters is what lets storageKey() use 0x1f as a
 * separator, and the tree store's range scans depend on it.
 */
#include "tree_path.h"

#include "api_error.h"

namespace cloud {

namespace {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. Such bytes would
// be stored but could never be written out as JSON again.
bool wellFormedUtf8(std::string_view s)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned char lo = 0x80, hi = 0xbf;   // the allowed range of the second byte
        // n is the number of bytes after the lead byte. C0 and C1 could only begin overlong forms,
        // so they end in the refusal below, as do stray continuation bytes. The narrowed second
        // byte does the rest: ED A0 80 would be the surrogate U+D800 and fails because A0 is above
        // 9F.
        if (c >= 0xc2 && c <= 0xdf) {
            n = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            n = 2;
            if (c == 0xe0)
                lo = 0xa0;
            else if (c == 0xed)
                hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            n = 3;
            if (c == 0xf0)
                lo = 0x90;
            else if (c == 0xf4)
                hi = 0x8f;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + n, so a text that ends in the middle of a
        // character is refused before anything past the end is read.
        if (i + n >= s.size())
            return false;
        if (byte(i + 1) < lo || byte(i + 1) > hi)
            return false;
        for (size_t k = 2; k <= n; ++k)
            if ((byte(i + k) & 0xc0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

} // namespace

bool TreePath::validKey(std::string_view key)
{
    // The UTF-8 check has to come before the loop, which reads key[i + 1] after a C2 byte and
    // relies on that byte being there.
    if (key.empty() || key.size() > kMaxKeyBytes || !wellFormedUtf8(key))
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // C0 controls, DEL, and the C1 controls U+0080..U+009F (encoded C2 80..C2 9F).
        if (c < 0x20 || c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(key[i + 1]) < 0xa0))
            return false;
        switch (c) {
        case '.': case '$': case '#': case '[': case ']': case '/':
            return false;
        default:
            break;
        }
    }
    return true;
}

// Empty text gives the root, and "/users//abc/" gives two segments. The depth limit of 32 counts
// only the segments kept.
std::optional<TreePath> TreePath::parse(std::string_view slashPath)
{
    TreePath p;
    size_t i = 0;
    while (i <= slashPath.size()) {
        size_t j = slashPath.find('/', i);
        if (j == std::string_view::npos)
            j = slashPath.size();
        std::string_view seg = slashPath.substr(i, j - i);
        if (!seg.empty()) {
            if (!validKey(seg))
                return std::nullopt;
            p.m_segments.emplace_back(seg);
        }
        i = j + 1;
    }
    if (p.m_segments.size() > 32)
        return std::nullopt;
    return p;
}

const std::string& TreePath::key() const
{
    static const std::string empty;
    return m_segments.empty() ? empty : m_segments.back();
}

TreePath TreePath::child(const std::string& key) const
{
    if (!validKey(key))
        throw ApiError(400, "Invalid data; couldn't parse key beginning at \"" + key.substr(0, 40) + "\"");
    if (m_segments.size() >= 32)
        throw ApiError(400, "Invalid path: too deep");
    TreePath p = *this;
    p.m_segments.push_back(key);
    return p;
}

TreePath TreePath::joined(const TreePath& relative) const
{
    TreePath p = *this;
    // Both halves hold checked keys, so only the depth can be wrong here.
    p.m_segments.insert(p.m_segments.end(), relative.m_segments.begin(), relative.m_segments.end());
    if (p.m_segments.size() > 32)
        throw ApiError(400, "Invalid path: too deep");
    return p;
}

// The parent of the root is the root itself.
TreePath TreePath::parent() const
{
    return prefix(m_segments.empty() ? 0 : m_segments.size() - 1);
}

TreePath TreePath::prefix(size_t n) const
{
    TreePath p;
    p.m_segments.assign(m_segments.begin(), m_segments.begin() + std::min(n, m_segments.size()));
    return p;
}

// Whole segments are compared, so "users/ab" does not contain "users/abc". A path contains itself,
// and the root contains every path.
bool TreePath::contains(const TreePath& other) const
{
    if (other.m_segments.size() < m_segments.size())
        return false;
    for (size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i] != other.m_segments[i])
            return false;
    return true;
}

// Only the length of `ancestor` is used; if it does not contain this path, the result is
// meaningless or the range starts past the end.
TreePath TreePath::relativeTo(const TreePath& ancestor) const
{
    TreePath p;
    p.m_segments.assign(m_segments.begin() + ancestor.size(), m_segments.end());
    return p;
}

std::string TreePath::text() const
{
    if (m_segments.empty())
        return "/";
    std::string s;
    for (const auto& seg : m_segments)
        s += "/" + seg;
    return s;
}

// With the separator in front of each key, everything below a node begins with the node's own
// encoding plus 0x1f.
std::string TreePath::storageKey() const
{
    std::string s;
    for (const auto& seg : m_segments) {
        s += '\x1f';
        s += seg;
    }
    return s;
}

} // namespace cloud
