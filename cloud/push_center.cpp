#include "push_center.h"

#include "api_error.h"
#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_store.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace cloud {

namespace {

constexpr auto kWatchInterval = std::chrono::milliseconds(250);
constexpr size_t kMaxTitle = 256, kMaxBody = 4096, kMaxDataPairs = 50;
// Messages the sub-command gave up on, or whose result it never read, are cleared after this.
constexpr int64_t kOutboxKeepMs = 10 * 60 * 1000;

} // namespace

PushCenter::PushCenter(TreeStore& store, EventHub::Limits limits) : m_store(store), m_limits(limits)
{
    m_store.write([](TreeWriter& w) {
        w.sql().exec(R"(
CREATE TABLE IF NOT EXISTS push_device(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, platform TEXT NOT NULL,
  registered_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS push_device_uid ON push_device(uid, registered_ms);
CREATE TABLE IF NOT EXISTS push_outbox(id INTEGER PRIMARY KEY, uid TEXT NOT NULL, message TEXT NOT NULL,
  queued_ms INTEGER NOT NULL, taken_ms INTEGER, reached INTEGER);
)");
    });
}

PushCenter::~PushCenter()
{
    stop();
}

void PushCenter::start()
{
    if (!m_watcher.joinable())
        m_watcher = std::thread([this] { watch(); });
}

void PushCenter::stop()
{
    {
        std::lock_guard lk(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_watcher.joinable())
        m_watcher.join();
}

std::string PushCenter::registerDevice(const std::string& uid, const std::string& platform,
                                       const std::string& previous)
{
    if (!previous.empty() && ownsDevice(uid, previous)) {
        // A device in use stays among the player's newest.
        m_store.write([&](TreeWriter& w) {
            w.sql().prepare("UPDATE push_device SET registered_ms = ?1 WHERE digest = ?2")
                .bind(1, nowMillis()).bind(2, digestHex(previous)).run();
        });
        return previous;
    }
    const std::string token = randomToken(32);
    m_store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO push_device(digest, uid, platform, registered_ms) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, digestHex(token)).bind(2, uid).bind(3, platform.substr(0, 32)).bind(4, nowMillis()).run();
        // A player's registrations stay bounded however often he registers.
        w.sql().prepare("DELETE FROM push_device WHERE uid = ?1 AND digest NOT IN (SELECT digest FROM push_device"
                        " WHERE uid = ?1 ORDER BY registered_ms DESC, rowid DESC LIMIT ?2)")
            .bind(1, uid).bind(2, int64_t(kDevicesPerPlayer)).run();
    });
    return token;
}

bool PushCenter::ownsDevice(const std::string& uid, const std::string& token)
{
    bool owned = false;
    m_store.read([&](TreeView& v) {
        auto st = v.sql().prepare("SELECT uid FROM push_device WHERE digest = ?1");
        st.bind(1, digestHex(token));
        owned = st.step() && st.text(0) == uid;
    });
    return owned;
}

std::shared_ptr<Listener> PushCenter::open(const std::string& uid, const std::string& token,
                                           const std::string& address, StreamSink sink)
{
    if (token.empty() || !ownsDevice(uid, token))
        throw ApiError(403, "Permission denied: the device is not registered to this account");
    const std::string digest = digestHex(token);
    auto l = std::make_shared<Listener>(TreePath(), Viewer::player(uid), false, address, std::move(sink),
                                        m_limits.backlogBytes);
    std::shared_ptr<Listener> replaced;
    {
        std::lock_guard lk(m_mutex);
        auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Open& o) { return o.digest == digest; });
        // The stream this one replaces does not count against the limits.
        const Open* same = it == m_open.end() ? nullptr : &*it;
        auto counted = [&](auto&& match) {
            return size_t(std::count_if(m_open.begin(), m_open.end(), [&](const Open& o) { return &o != same && match(o); }));
        };
        if (counted([&](const Open& o) { return o.listener->address() == address; }) >= m_limits.perAddress)
            throw ApiError(429, "Too many message streams from this address");
        if (counted([&](const Open& o) { return o.listener->viewer().uid == uid; }) >= m_limits.perAccount)
            throw ApiError(429, "Too many message streams for this account");
        if (it != m_open.end()) {
            replaced = it->listener;
            m_open.erase(it);
        }
        m_open.push_back({l, digest});
    }
    if (replaced)
        replaced->end({});
    return l;
}

void PushCenter::close(const std::shared_ptr<Listener>& listener)
{
    std::lock_guard lk(m_mutex);
    std::erase_if(m_open, [&](const Open& o) { return o.listener == listener; });
}

void PushCenter::endAll()
{
    std::lock_guard lk(m_mutex);
    for (const auto& o : m_open)
        o.listener->end({});
}

Json PushCenter::message(const std::string& title, const std::string& body, const std::string& dataJson)
{
    if (title.size() > kMaxTitle)
        throw std::invalid_argument("the title is longer than " + std::to_string(kMaxTitle) + " bytes");
    if (body.size() > kMaxBody)
        throw std::invalid_argument("the body is longer than " + std::to_string(kMaxBody) + " bytes");
    Json message = {{"title", title}, {"body", body}, {"from", "orbitune-cloud"}};
    if (!dataJson.empty()) {
        const Json data = Json::parse(dataJson, nullptr, false);
        if (data.is_discarded() || !data.is_object())
            throw std::invalid_argument("the data must be a JSON object of texts");
        if (data.size() > kMaxDataPairs)
            throw std::invalid_argument("the data holds more than " + std::to_string(kMaxDataPairs) + " pairs");
        for (auto it = data.begin(); it != data.end(); ++it)
            if (!it.value().is_string())
                throw std::invalid_argument("the data's value of \"" + it.key() + "\" is not a text");
        message["data"] = data;
    }
    // Invalid UTF-8 would not survive the trip as JSON text; dump() throws on it.
    try {
        if (message.dump().size() > kMaxMessageBytes)
            throw std::invalid_argument("the message is larger than " + std::to_string(kMaxMessageBytes) + " bytes");
    } catch (const Json::type_error&) {
        throw std::invalid_argument("the message is not valid UTF-8");
    }
    return message;
}

std::optional<int> PushCenter::send(TreeStore& store, const std::string& uid, const Json& message,
                                    std::chrono::milliseconds wait)
{
    int64_t id = 0;
    const std::string text = message.dump();
    store.write([&](TreeWriter& w) {
        w.sql().prepare("INSERT INTO push_outbox(uid, message, queued_ms) VALUES(?1, ?2, ?3)")
            .bind(1, uid).bind(2, text).bind(3, nowMillis()).run();
        auto st = w.sql().prepare("SELECT last_insert_rowid()");
        st.step();
        id = st.integer(0);
    });
    const auto until = std::chrono::steady_clock::now() + wait;
    while (true) {
        std::optional<int> reached;
        store.read([&](TreeView& v) {
            auto st = v.sql().prepare("SELECT reached FROM push_outbox WHERE id = ?1 AND taken_ms IS NOT NULL");
            st.bind(1, id);
            if (st.step())
                reached = int(st.integer(0));
        });
        if (reached) {
            store.write([&](TreeWriter& w) { w.sql().prepare("DELETE FROM push_outbox WHERE id = ?1").bind(1, id).run(); });
            return reached;
        }
        if (std::chrono::steady_clock::now() >= until) {
            // Withdrawn unless a server took it at this very moment.
            bool withdrawn = false;
            store.write([&](TreeWriter& w) {
                w.sql().prepare("DELETE FROM push_outbox WHERE id = ?1 AND taken_ms IS NULL").bind(1, id).run();
                withdrawn = w.sql().changes() > 0;
            });
            if (withdrawn)
                return std::nullopt;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void PushCenter::watch()
{
    std::unique_lock lk(m_wakeMutex);
    while (!m_stopping) {
        m_wake.wait_for(lk, kWatchInterval, [&] { return m_stopping; });
        if (m_stopping)
            break;
        lk.unlock();
        // Nothing may escape into the watcher: a failure is logged and the next round tries again.
        try {
            deliverQueued();
        } catch (const std::exception& e) {
            std::cerr << "orbitune-cloud: queued push messages could not be delivered: " << e.what() << std::endl;
        }
        lk.lock();
    }
}

int PushCenter::deliver(const std::string& uid, const std::string& message)
{
    int n = 0;
    std::lock_guard lk(m_mutex);
    for (const Open& o : m_open) {
        if ((!uid.empty() && o.listener->viewer().uid != uid) || o.listener->ended())
            continue;
        o.listener->push({"message", message});
        ++n;
    }
    return n;
}

void PushCenter::deliverQueued()
{
    struct Queued {
        int64_t id;
        std::string uid, message;
    };
    std::vector<Queued> queued;
    m_store.read([&](TreeView& v) {
        // A message left behind by a sub-command that never came back is stale: it is not delivered late.
        auto st = v.sql().prepare("SELECT id, uid, message FROM push_outbox WHERE taken_ms IS NULL AND queued_ms >= ?1"
                                  " ORDER BY id LIMIT 100");
        st.bind(1, nowMillis() - kOutboxKeepMs);
        while (st.step())
            queued.push_back({st.integer(0), st.text(1), st.text(2)});
    });
    if (queued.empty())
        return;
    std::vector<std::pair<int64_t, int>> reached;
    for (const Queued& q : queued)
        reached.emplace_back(q.id, deliver(q.uid, q.message));
    m_store.write([&](TreeWriter& w) {
        for (const auto& [id, n] : reached)
            w.sql().prepare("UPDATE push_outbox SET taken_ms = ?1, reached = ?2 WHERE id = ?3")
                .bind(1, nowMillis()).bind(2, int64_t(n)).bind(3, id).run();
        w.sql().prepare("DELETE FROM push_outbox WHERE queued_ms < ?1").bind(1, nowMillis() - kOutboxKeepMs).run();
    });
}

} // namespace cloud
