#pragma once
// Splits a server-sent event stream into its events as the bytes arrive. A line longer than the bound
// (a stream gone wrong) is dropped rather than kept growing.
#include <QByteArray>
#include <functional>
#include <utility>

namespace orb::internal {

class SseReader {
public:
    static constexpr qsizetype kMaxPending = 4 * 1024 * 1024;
    using Event = std::function<void(const QByteArray& name, const QByteArray& data)>;

    void clear()
    {
        m_buffer.clear();
        m_name.clear();
        m_data.clear();
    }

    // Calls `event` for each complete event; stops early when `more` says the stream was closed meanwhile.
    void feed(const QByteArray& bytes, const Event& event, const std::function<bool()>& more)
    {
        m_buffer += bytes;
        qsizetype nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty()) {
                event(std::exchange(m_name, {}), std::exchange(m_data, {}));
                if (!more())
                    return;
            } else if (line.startsWith("event:")) {
                m_name = line.mid(6).trimmed();
            } else if (line.startsWith("data:")) {
                if (!m_data.isEmpty())
                    m_data += '\n';
                m_data += line.mid(5).trimmed();
            }
        }
        if (m_buffer.size() + m_data.size() > kMaxPending)
            clear();
    }

private:
    QByteArray m_buffer, m_name, m_data;
};

} // namespace orb::internal
