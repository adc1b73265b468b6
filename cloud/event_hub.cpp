#include "event_hub.h"

#include "api_error.h"

#include <algorithm>
#include <iostream>

namespace cloud {

std::string eventData(const TreePath& relative, const std::string& dataJson)
{
    return "{\"path\":" + jsonText(Json(relative.text())) + ",\"data\":" + dataJson + "}";
}

Listener::Batch Listener::wait(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lk(m_mutex);
    m_cv.wait_until(lk, until, [&] { return !m_pending.empty() || m_changed || m_end; });
    Batch b;
    b.events.swap(m_pending);
    m_pendingBytes = 0;
    b.changed = m_changed;
    m_changed = false;
    b.end = m_end;
    return b;
}

void Listener::push(StreamEvent e)
{
    {
        std::lock_guard lk(m_mutex);
        if (m_end)
            return;
        m_pendingBytes += e.name.size() + e.data.size();
        if (m_pendingBytes > m_backlogBytes) {
            // Fallen behind: the client reconnects and gets the node afresh.
            m_pending.clear();
            m_pendingBytes = 0;
            m_end = StreamEvent{};
        } else {
            m_pending.push_back(std::move(e));
        }
    }
    m_cv.notify_one();
}

void Listener::markChanged()
{
    {
        std::lock_guard lk(m_mutex);
        m_changed = true;
    }
    m_cv.notify_one();
}

void Listener::end(StreamEvent last)
{
    {
        std::lock_guard lk(m_mutex);
        if (!m_end)
            m_end = std::move(last);
    }
    m_cv.notify_one();
}

std::shared_ptr<Listener> EventHub::subscribe(const TreePath& path, const Viewer& viewer, bool queried,
                                              const std::string& address)
{
    auto l = std::make_shared<Listener>(path, viewer, queried, address, m_limits.backlogBytes);
    std::lock_guard lk(m_mutex);
    if (m_perAddress[address] >= m_limits.perAddress)
        throw ApiError(429, "Too many listeners from this address");
    if (viewer.isPlayer() && m_perAccount[viewer.uid] >= m_limits.perAccount)
        throw ApiError(429, "Too many listeners for this account");
    ++m_perAddress[address];
    if (viewer.isPlayer())
        ++m_perAccount[viewer.uid];
    m_listeners.push_back(l);
    return l;
}

void EventHub::unsubscribe(const std::shared_ptr<Listener>& listener)
{
    std::lock_guard lk(m_mutex);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    auto release = [](std::unordered_map<std::string, size_t>& counts, const std::string& key) {
        auto c = counts.find(key);
        if (c != counts.end() && --c->second == 0)
            counts.erase(c);
    };
    release(m_perAddress, listener->address());
    if (listener->viewer().isPlayer())
        release(m_perAccount, listener->viewer().uid);
}

size_t EventHub::size()
{
    std::lock_guard lk(m_mutex);
    return m_listeners.size();
}

void EventHub::publish(const std::vector<Change>& changes)
{
    std::lock_guard lk(m_mutex);
    for (const auto& l : m_listeners) {
        try {
            for (const auto& c : changes)
                deliver(*l, c);
        } catch (const std::exception& e) {
            // One listener's failure ends that stream only; its client reconnects to a fresh snapshot.
            std::cerr << "orbitune-cloud: an event could not be delivered: " << e.what() << std::endl;
            l->end({});
        }
    }
}

void EventHub::endStreamsOf(const std::string& uid, const StreamEvent& last)
{
    std::lock_guard lk(m_mutex);
    for (const auto& l : m_listeners)
        if (l->viewer().isPlayer() && l->viewer().uid == uid)
            l->end(last);
}

void EventHub::endAll()
{
    std::lock_guard lk(m_mutex);
    for (const auto& l : m_listeners)
        l->end({"", ""});
}

namespace {

// The part of `data` (the node at the change's path) found at `rest` below it.
Json navigate(const Json& data, const TreePath& rest)
{
    const Json* v = &data;
    for (const auto& seg : rest.segments()) {
        if (!v->is_object() || !v->contains(seg))
            return nullptr;
        v = &(*v)[seg];
    }
    return *v;
}

} // namespace

void EventHub::deliver(Listener& l, const Change& c) const
{
    const TreePath& at = l.path();
    // A patch's parts lie below its path, so an unrelated path means unrelated parts.
    if (!at.contains(c.path) && !c.path.contains(at))
        return;
    const Viewer& viewer = l.viewer();

    // Each changed location with its new value, as absolute paths.
    std::vector<std::pair<TreePath, const Json*>> parts;
    if (c.patch) {
        for (auto it = c.data.begin(); it != c.data.end(); ++it)
            parts.emplace_back(c.path.joined(*TreePath::parse(it.key())), &it.value());
    } else {
        parts.emplace_back(c.path, &c.data);
    }
    if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return at.contains(p.first) || p.first.contains(at); }))
        return;
    if (l.queried()) {
        l.markChanged();
        return;
    }

    if (c.patch && at.contains(c.path)) {
        Json data = Json::object();
        for (auto it = c.data.begin(); it != c.data.end(); ++it) {
            TreePath p = c.path.joined(*TreePath::parse(it.key()));
            if (!m_rules.mayRead(viewer, p))
                continue;
            Json v = it.value();
            m_rules.redact(viewer, p, v);
            data[it.key()] = std::move(v);
        }
        if (!data.empty())
            l.push({"patch", eventData(c.path.relativeTo(at), jsonText(data))});
        return;
    }
    for (const auto& [p, value] : parts) {
        Json v;
        TreePath target;
        if (at.contains(p)) {
            if (!m_rules.mayRead(viewer, p))
                continue;
            v = *value;
            target = p;
        } else if (p.contains(at)) {
            v = navigate(*value, at.relativeTo(p));
            target = at;
        } else {
            continue;
        }
        m_rules.redact(viewer, target, v);
        l.push({"put", eventData(target.relativeTo(at), jsonText(v))});
    }
}

} // namespace cloud
