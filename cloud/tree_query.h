#pragma once
// The database's query parameters (orderBy, limitToFirst/Last, startAt, endAt, equalTo, shallow) and the
// realtime database's ordering of values and keys, which both the in-memory evaluation and the stored
// order indexes follow.
#include "tree_path.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cloud {

using Json = nlohmann::json;
using Children = std::vector<std::pair<std::string, Json>>;   // ordered children of a node

// A value's place in the ordering: null < false < true < numbers < strings < objects.
struct SortKey {
    int rank = 0;
    double num = 0;
    std::string str;
    auto operator<=>(const SortKey&) const = default;
};
SortKey sortKeyOf(const Json& v);
// Keys that read as 32-bit integers come first, in numeric order, then the others byte-wise.
bool keyLess(const std::string& a, const std::string& b);
std::optional<int32_t> integerKey(const std::string& key);

struct TreeQuery {
    enum class Order { None, Key, Value, Child };
    Order order = Order::None;
    TreePath childPath;   // for Order::Child
    std::optional<Json> startAt, endAt, equalTo;
    std::optional<size_t> limitToFirst, limitToLast;
    bool shallow = false;

    bool ordered() const { return order != Order::None; }
    // Reads the URL parameters through `param`; throws ApiError 400 for malformed ones.
    static TreeQuery fromParams(const std::function<std::optional<std::string>(const char*)>& param);
    // The children of `node` that the query keeps, in its order.
    Children apply(const Json& node) const;
    SortKey orderValueOf(const std::string& key, const Json& child) const;
};

// JSON text of a value; bytes that are not UTF-8 (which no checked input holds) become U+FFFD instead
// of failing the answer.
std::string jsonText(const Json& value);
// Writes children as one JSON object keeping their order.
std::string dumpChildren(const Children& children);

} // namespace cloud
