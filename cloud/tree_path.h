#pragma once
// A checked location in the JSON tree. Every key that comes from outside (URL, request body, generated)
// passes validKey() here before it can name a node, and storageKey() is the only encoding of a path
// into the database.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

class TreePath {
public:
    TreePath() = default;

    // "users/abc/stat" (leading, trailing and doubled '/' are ignored); nullopt when a key is invalid.
    static std::optional<TreePath> parse(std::string_view slashPath);
    static constexpr size_t kMaxKeyBytes = 768;
    // The realtime database's key rule: 1..768 bytes of well-formed UTF-8, none of . $ # [ ] / and no
    // control characters (C0, DEL, C1).
    static bool validKey(std::string_view key);

    const std::vector<std::string>& segments() const { return m_segments; }
    size_t size() const { return m_segments.size(); }
    bool isRoot() const { return m_segments.empty(); }
    const std::string& operator[](size_t i) const { return m_segments[i]; }
    const std::string& key() const;   // last segment; "" for the root

    TreePath child(const std::string& key) const;          // throws ApiError 400 for an invalid key
    TreePath joined(const TreePath& relative) const;
    TreePath parent() const;
    TreePath prefix(size_t n) const;
    bool contains(const TreePath& other) const;            // other is this path or below it
    TreePath relativeTo(const TreePath& ancestor) const;   // requires ancestor.contains(*this)

    std::string text() const;         // "/users/abc"; "/" for the root
    std::string storageKey() const;   // each segment preceded by the unit separator; "" for the root

    bool operator==(const TreePath&) const = default;

private:
    std::vector<std::string> m_segments;
};

} // namespace cloud
