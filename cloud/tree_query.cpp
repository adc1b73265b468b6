/*
 * Reads query parameters into a TreeQuery and evaluates it over a node in memory. fromParams()
 * refuses bad values and combinations; apply() gives each child a SortKey, sorts, drops what is
 * outside the bounds and then applies the limit. TreeView::query() calls apply() when no stored
 * index fits, so the ordering here and the columns of the child_order table must change together.
 */
#include "tree_query.h"

#include "api_error.h"

#include <algorithm>
#include <charconv>

namespace cloud {

// Fields that do not matter for a rank keep the same value, so the member-wise comparison decides
// by rank, then number, then text: false is {1, 0, ""}, 7 is {3, 7, ""}. Objects and arrays all
// tie at rank 5, which leaves their order to the keys. Integers beyond 2^53 can tie too, since
// they are compared as doubles.
SortKey sortKeyOf(const Json& v)
{
    if (v.is_null())
        return {0, 0, {}};
    if (v.is_boolean())
        return {v.get<bool>() ? 2 : 1, 0, {}};
    if (v.is_number())
        return {3, v.get<double>(), {}};
    if (v.is_string())
        return {4, 0, v.get<std::string>()};
    return {5, 0, {}};
}

// Accepts only the one usual spelling of each integer: "0", "7" and "-12" qualify, while "07",
// "-0", "+7" and "2147483648" count as text. Eleven characters is the length of "-2147483648".
std::optional<int32_t> integerKey(const std::string& key)
{
    if (key.empty() || key.size() > 11 || (key.size() > 1 && key[0] == '0') || key == "-" ||
        (key.size() > 1 && key[0] == '-' && key[1] == '0'))
        return std::nullopt;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
    if (ec != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    return v;
}

// Gives "2", "10", "07", "a": the first two as numbers, the others as bytes.
bool keyLess(const std::string& a, const std::string& b)
{
    auto ia = integerKey(a), ib = integerKey(b);
    if (ia && ib)
        return *ia < *ib;
    if (ia || ib)
        return ia.has_value();
    return a < b;
}

namespace {

// A missing parameter gives nullopt, but the text null gives a JSON null, which is a bound like
// any other. Strings need their JSON quotes.
std::optional<Json> jsonParam(const std::function<std::optional<std::string>(const char*)>& param,
                              const char* name)
{
    auto raw = param(name);
    if (!raw)
        return std::nullopt;
    Json v = Json::parse(*raw, nullptr, false);
    if (v.is_discarded() || v.is_object() || v.is_array())
        throw ApiError(400, std::string(name) + " must be a JSON primitive");
    return v;
}

// The whole text has to be digits: "", "-1", "10x" and "0" are refused.
std::optional<size_t> limitParam(const std::function<std::optional<std::string>(const char*)>& param,
                                 const char* name)
{
    auto raw = param(name);
    if (!raw)
        return std::nullopt;
    size_t v = 0;
    auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), v);
    if (ec != std::errc() || end != raw->data() + raw->size() || v == 0)
        throw ApiError(400, std::string(name) + " must be a positive integer");
    return v;
}

} // namespace

TreeQuery TreeQuery::fromParams(const std::function<std::optional<std::string>(const char*)>& param)
{
    TreeQuery q;
    if (auto order = param("orderBy")) {
        Json v = Json::parse(*order, nullptr, false);
        if (!v.is_string())
            throw ApiError(400, "orderBy must be a valid JSON encoded path");
        auto path = v.get<std::string>();
        if (path == "$key") {
            q.order = Order::Key;
        } else if (path == "$value") {
            q.order = Order::Value;
        } else {
            // validKey() forbids '$', so other names beginning with it are refused here.
            auto p = TreePath::parse(path);
            if (!p || p->isRoot())
                throw ApiError(400, "orderBy must be a valid JSON encoded path");
            q.order = Order::Child;
            q.childPath = *p;
        }
    }
    q.startAt = jsonParam(param, "startAt");
    q.endAt = jsonParam(param, "endAt");
    q.equalTo = jsonParam(param, "equalTo");
    q.limitToFirst = limitParam(param, "limitToFirst");
    q.limitToLast = limitParam(param, "limitToLast");
    if (auto shallow = param("shallow"))
        q.shallow = *shallow == "true";
    bool filtered = q.startAt || q.endAt || q.equalTo || q.limitToFirst || q.limitToLast;
    if (filtered && !q.ordered())
        throw ApiError(400, "orderBy must be defined when other query parameters are defined");
    if (q.limitToFirst && q.limitToLast)
        throw ApiError(400, "limitToFirst and limitToLast cannot both be set");
    if (q.equalTo && (q.startAt || q.endAt))
        throw ApiError(400, "equalTo cannot be combined with startAt or endAt");
    // Bounds and limits without an order were refused above, so testing ordered() covers them as
    // well.
    if (q.shallow && q.ordered())
        throw ApiError(400, "Mixing 'shallow' and querying parameters is not supported");
    if (q.order == Order::Key) {
        for (const auto* bound : {&q.startAt, &q.endAt, &q.equalTo})
            if (*bound && !(*bound)->is_string())
                throw ApiError(400, "Ordering by $key requires string bounds");
    }
    return q;
}

// A child that lacks the ordering path counts as null and so comes first. Key order uses rank 4,
// the rank of the string bounds it is compared with.
SortKey TreeQuery::orderValueOf(const std::string& key, const Json& child) const
{
    switch (order) {
    case Order::Key:
        return {4, 0, key};
    case Order::Value:
        return sortKeyOf(child);
    case Order::Child: {
        const Json* v = &child;
        for (const auto& seg : childPath.segments()) {
            if (!v->is_object() || !v->contains(seg))
                return {0, 0, {}};
            v = &(*v)[seg];
        }
        return sortKeyOf(*v);
    }
    case Order::None:
        break;
    }
    return {0, 0, {}};
}

// The items only point into `node`, so values are copied for the kept children alone. A node that
// is not an object gives no children.
Children TreeQuery::apply(const Json& node) const
{
    struct Item {
        SortKey sort;
        const std::string* key;
        const Json* value;
    };
    std::vector<Item> items;
    if (node.is_object()) {
        items.reserve(node.size());
        for (auto it = node.begin(); it != node.end(); ++it)
            items.push_back({orderValueOf(it.key(), it.value()), &it.key(), &it.value()});
    }
    // Key order skips the SortKey, which would put "10" before "2"; keyLess() also settles ties
    // between equal values.
    std::stable_sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        if (order != Order::Key && a.sort != b.sort)
            return a.sort < b.sort;
        return keyLess(*a.key, *b.key);
    });
    auto boundKey = [](const Json& b) { return sortKeyOf(b); };
    std::vector<Item> kept;
    for (const auto& item : items) {
        // Both bounds are inclusive, and equalTo keeps every child that ties with it.
        if (equalTo && item.sort != boundKey(*equalTo))
            continue;
        if (startAt && item.sort < boundKey(*startAt))
            continue;
        if (endAt && boundKey(*endAt) < item.sort)
            continue;
        kept.push_back(item);
    }
    // Limits count after the bounds: with 5 children kept, limitToLast 2 sets `from` to 3, and the
    // result still ascends.
    size_t from = 0, to = kept.size();
    if (limitToFirst && *limitToFirst < kept.size())
        to = *limitToFirst;
    if (limitToLast && *limitToLast < kept.size())
        from = kept.size() - *limitToLast;
    Children out;
    for (size_t i = from; i < to; ++i)
        out.emplace_back(*kept[i].key, *kept[i].value);
    return out;
}

std::string jsonText(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Written by hand because a Json object would sort the keys by bytes and lose the query's order.
std::string dumpChildren(const Children& children)
{
    std::string s = "{";
    bool first = true;
    for (const auto& [key, value] : children) {
        if (!first)
            s += ',';
        first = false;
        s += jsonText(Json(key));
        s += ':';
        s += jsonText(value);
    }
    s += '}';
    return s;
}

} // namespace cloud
