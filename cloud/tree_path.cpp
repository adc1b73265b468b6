#include "tree_path.h"

#include "api_error.h"

namespace cloud {

namespace {

bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : 99;
        if (n == 99 || i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2)
                return false;
        i += n + 1;
    }
    return true;
}

} // namespace

bool TreePath::validKey(std::string_view key)
{
    if (key.empty() || key.size() > 768 || !validUtf8(key))
        return false;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f)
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
    p.m_segments.insert(p.m_segments.end(), relative.m_segments.begin(), relative.m_segments.end());
    if (p.m_segments.size() > 32)
        throw ApiError(400, "Invalid path: too deep");
    return p;
}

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

bool TreePath::contains(const TreePath& other) const
{
    if (other.m_segments.size() < m_segments.size())
        return false;
    for (size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i] != other.m_segments[i])
            return false;
    return true;
}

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
