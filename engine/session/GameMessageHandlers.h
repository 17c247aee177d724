#pragma once

#include "engine/network/NetworkMessage.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace tamsic::session {

// Game-message handlers of one session. Several handlers may serve one id and are called in the
// order they were added. A handler added while messages are being handled waits for the next
// activation, so it never sees the rest of the messages of the update that added it.
class GameMessageHandlers {
public:
    using Handler = std::function<void(const network::NetworkMessage&)>;

    void add(std::uint32_t id, Handler handler);
    // Makes every queued handler active, oldest first.
    void activatePending();
    // Calls every active handler of the message's id; an id without handlers is dropped.
    void dispatch(const network::NetworkMessage& message) const;

    std::size_t getActiveCount() const { return m_active.size(); }

private:
    std::multimap<std::uint32_t, Handler> m_active;
    std::deque<std::pair<std::uint32_t, Handler>> m_pending;
};

} // namespace tamsic::session
