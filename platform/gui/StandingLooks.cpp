/*
 * Tracks how long each pressable thing has looked the same, so that a caller can ask whether it
 * has stood long enough. Each take replaces the stored set, carrying times over for unchanged
 * looks; pressed holds a thing back and answered restarts it. Entries without a start time get one
 * from drawn.
 */
#include "platform/gui/StandingLooks.h"

#include <utility>

namespace platform::gui {

void StandingLooks::take(const std::map<Key, Look>& looks, std::optional<double> since)
{
    std::map<Key, Entry> entries;
    for (const auto& [key, look] : looks) {
        const auto before = m_entries.find(key);
        const bool unchanged = before != m_entries.end() && before->second.look == look;
        // An unchanged look keeps even a missing time, and so goes on waiting for a frame.
        const std::optional<double> stands = unchanged ? before->second.since : since;
        m_waitingForFrame = m_waitingForFrame || !stands;
        // A thing that changed itself shows what its press brought.
        entries.emplace(key, Entry{look, stands, unchanged ? before->second.answerGivenUpAt : std::nullopt});
    }
    m_entries = std::move(entries);
}

void StandingLooks::pressed(const Key& key, double givenUpAt)
{
    // A press on a key that the last take did not bring is ignored.
    if (const auto found = m_entries.find(key); found != m_entries.end())
        found->second.answerGivenUpAt = givenUpAt;
}

void StandingLooks::answered(std::optional<double> since)
{
    for (auto& [key, entry] : m_entries) {
        if (!entry.answerGivenUpAt)
            continue;
        entry.answerGivenUpAt.reset();
        entry.since = since;
        m_waitingForFrame = m_waitingForFrame || !since;
    }
}

void StandingLooks::drawn(double time)
{
    // Reading the flag also clears it, so later frames skip the walk until an entry lacks a time
    // again.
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
    if (found == m_entries.end() || !found->second.since)
        return false;
    const Entry& entry = found->second;
    // Standing since 2 with a press given up at 5, a thing asked for 0.5 seconds fails at 3 and
    // passes from 5.
    return time - *entry.since >= seconds && (!entry.answerGivenUpAt || time >= *entry.answerGivenUpAt);
}

} // namespace platform::gui
