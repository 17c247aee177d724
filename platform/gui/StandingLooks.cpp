#include "platform/gui/StandingLooks.h"

#include <utility>

namespace platform::gui {

void StandingLooks::take(const std::map<Key, Look>& looks, std::optional<double> since)
{
    std::map<Key, Entry> entries;
    for (const auto& [key, look] : looks) {
        const auto before = m_entries.find(key);
        const bool unchanged = before != m_entries.end() && before->second.look == look;
        const std::optional<double> stands = unchanged ? before->second.since : since;
        m_waitingForFrame = m_waitingForFrame || !stands;
        entries.emplace(key, Entry{look, stands});
    }
    m_entries = std::move(entries);
}

void StandingLooks::drawn(double time)
{
    if (!std::exchange(m_waitingForFrame, false))
        return;
    for (auto& [key, entry] : m_entries) {
        if (!entry.since)
            entry.since = time;
    }
}

bool StandingLooks::hasStood(const Key& key, double time, double seconds) const
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() && found->second.since && time - *found->second.since >= seconds;
}

} // namespace platform::gui
