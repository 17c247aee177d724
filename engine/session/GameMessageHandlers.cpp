#include "engine/session/GameMessageHandlers.h"

namespace tamsic::session {

void GameMessageHandlers::add(std::uint32_t id, Handler handler)
{
    m_pending.emplace_back(id, std::move(handler));
}

void GameMessageHandlers::activatePending()
{
    // A multimap keeps equal keys in insertion order, which is the calling order.
    while (!m_pending.empty()) {
        m_active.emplace(m_pending.front().first, std::move(m_pending.front().second));
        m_pending.pop_front();
    }
}

void GameMessageHandlers::dispatch(const network::NetworkMessage& message) const
{
    const auto [first, last] = m_active.equal_range(message.getId());
    for (auto it = first; it != last; ++it) {
        // Copies share the payload; each handler still reads it from the start.
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy's read position is its own
        network::NetworkMessage shared(message);
        shared.setReadPosition(0);
        it->second(shared);
    }
}

} // namespace tamsic::session
