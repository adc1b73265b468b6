/*
 * Routes batches of changes to listeners under the hub's lock and keeps each stream in order under
 * its listener's own lock. A stream is registered by subscribe, opened by start with its first
 * event and fed by publish through deliver and push; what arrives before start is held and follows
 * that event. The hub's lock is taken before a listener's, so a sink function must not call a hub
 * method that locks. Ending a stream leaves it registered until unsubscribe frees its place in the
 * counts.
 */
#include "event_hub.h"

#include "api_error.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace cloud {

std::string eventData(const TreePath& relative, const std::string& dataJson)
{
    // Only the path is encoded here; dataJson is pasted in as it stands, so it must already be
    // valid JSON.
    return "{\"path\":" + jsonText(Json(relative.text())) + ",\"data\":" + dataJson + "}";
}

std::string sseEvent(const StreamEvent& e)
{
    // The blank line ends the event. There is one "data:" prefix, so the data must not contain
    // line breaks.
    return "event: " + e.name + "\ndata: " + e.data + "\n\n";
}

void Listener::push(const StreamEvent& e)
{
    std::lock_guard lk(m_mutex);
    if (m_ended)
        return;
    if (!m_started) {
        std::string text = sseEvent(e);
        // The whole SSE text counts. With a bound of 100, held texts of 60 and 40 bytes fit, and
        // one more byte ends the stream.
        m_heldBytes += text.size();
        if (m_heldBytes <= m_holdBytes) {
            m_held.push_back(std::move(text));
            return;
        }
        // The held events are dropped unsent, and a later start() returns at once because the
        // stream has ended.
        m_held.clear();
        m_ended = true;
        m_sink.end();
        return;
    }
    if (!m_sink.write(sseEvent(e))) {
        // Fallen behind (or gone): the client reconnects and gets the node afresh.
        m_ended = true;
        m_sink.end();
    }
}

void Listener::start(const StreamEvent& first)
{
    std::lock_guard lk(m_mutex);
    if (m_ended)
        return;
    m_started = true;
    bool ok = m_sink.write(sseEvent(first));
    // After one refused write the rest are skipped, so the client never receives events with a gap
    // between them.
    for (auto& text : m_held)
        ok = ok && m_sink.write(std::move(text));
    m_held.clear();
    if (!ok) {
        m_ended = true;
        m_sink.end();
    }
}

void Listener::end(const StreamEvent& last)
{
    std::lock_guard lk(m_mutex);
    if (m_ended)
        return;
    // Each path that ends a stream sets this flag under the lock, so the sink's end() runs at most
    // once. The result of the last write does not matter, as the stream finishes either way.
    m_ended = true;
    if (!last.name.empty())
        m_sink.write(sseEvent(last));
    m_sink.end();
}

bool Listener::ended()
{
    std::lock_guard lk(m_mutex);
    return m_ended;
}

void Listener::markChanged()
{
    std::lock_guard lk(m_mutex);
    m_changed = true;
}

bool Listener::takeChanged()
{
    std::lock_guard lk(m_mutex);
    // Reading and clearing is one step under the lock, so a mark set just afterwards is kept for
    // the next call. Several marks in between count as one.
    return std::exchange(m_changed, false);
}

std::shared_ptr<Listener> EventHub::subscribe(const TreePath& path, const Viewer& viewer, bool queried,
                                              const std::string& address, StreamSink sink)
{
    auto l = std::make_shared<Listener>(path, viewer, queried, address, std::move(sink), m_limits.backlogBytes);
    std::lock_guard lk(m_mutex);
    auto count = [](const std::unordered_map<std::string, size_t>& counts, const std::string& key) {
        auto c = counts.find(key);
        return c == counts.end() ? size_t(0) : c->second;
    };
    // Both limits are checked before either count rises, so a refusal leaves the counts as they
    // were. With a limit of 100, the stream that finds a count of 99 is let in and the next one is
    // refused.
    if (count(m_perAddress, address) >= m_limits.perAddress)
        throw ApiError(429, "Too many listeners from this address");
    if (viewer.isPlayer() && count(m_perAccount, viewer.uid) >= m_limits.perAccount)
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
    // A listener that is no longer registered is ignored, so a repeated call cannot lower the
    // counts twice.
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

std::vector<std::shared_ptr<Listener>> EventHub::listeners()
{
    std::lock_guard lk(m_mutex);
    // The copy lets the caller walk the list without the hub's lock, and its shared pointers keep
    // listeners alive even if they are unsubscribed meanwhile.
    return m_listeners;
}

void EventHub::publish(const std::vector<Change>& changes)
{
    bool marked = false;
    // Held for the whole batch, so that all listeners see concurrent batches in the same order.
    std::lock_guard lk(m_mutex);
    for (const auto& l : m_listeners) {
        try {
            for (const auto& c : changes)
                deliver(*l, c, marked);
        } catch (const std::exception& e) {
            // One listener's failure ends that stream only; its client reconnects to a fresh snapshot.
            std::cerr << "orbitune-cloud: an event could not be delivered: " << e.what() << std::endl;
            l->end({});
        }
    }
    // Runs once per batch, however many listeners were marked, and with m_mutex still held: the
    // notifier must not call a hub method that locks.
    if (marked && m_notifyChanged)
        m_notifyChanged();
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
    // Walks by pointer, so only the final subtree is copied. In {"a":{"b":1}} the segments a, b
    // give 1, while a, x give null, as does a step into something that is not an object.
    const Json* v = &data;
    for (const auto& seg : rest.segments()) {
        if (!v->is_object() || !v->contains(seg))
            return nullptr;
        v = &(*v)[seg];
    }
    return *v;
}

} // namespace

void EventHub::deliver(Listener& l, const Change& c, bool& marked) const
{
    const TreePath& at = l.path();
    // A patch's parts lie below its path, so an unrelated path means unrelated parts.
    if (!at.contains(c.path) && !c.path.contains(at))
        return;
    const Viewer& viewer = l.viewer();

    // Each changed location with its new value, as absolute paths.
    std::vector<std::pair<TreePath, const Json*>> parts;
    // A patch's keys are paths relative to c.path and must parse. The parts point into c.data, so
    // they are good only while the change lives.
    if (c.patch) {
        for (auto it = c.data.begin(); it != c.data.end(); ++it)
            parts.emplace_back(c.path.joined(*TreePath::parse(it.key())), &it.value());
    } else {
        parts.emplace_back(c.path, &c.data);
    }
    // A patch at a with keys b and c passes the first test for a listener on a/d, but neither part
    // touches a/d, so it stops here.
    if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return at.contains(p.first) || p.first.contains(at); }))
        return;
    if (l.queried()) {
        l.markChanged();
        marked = true;
        return;
    }

    // Such a patch stays one event. For a listener on a and a patch at a/b with keys x and y,
    // where y may not be read, it has the relative path b and holds only x. With no key left,
    // nothing is sent.
    if (c.patch && at.contains(c.path)) {
        Json data = Json::object();
        for (auto it = c.data.begin(); it != c.data.end(); ++it) {
            TreePath p = c.path.joined(*TreePath::parse(it.key()));
            if (!m_rules.mayRead(viewer, p))
                continue;
            // Copied because redact edits the value in place, and the same change still goes to
            // other listeners.
            Json v = it.value();
            m_rules.redact(viewer, p, v);
            data[it.key()] = std::move(v);
        }
        if (!data.empty())
            l.push({"patch", eventData(c.path.relativeTo(at), jsonText(data))});
        return;
    }
    // Handles puts, and patches made above the listener's path, whose matching parts each become a
    // put. When a is set to {"b":{"c":1}}, a listener on a/b gets {"c":1} at its own root.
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
