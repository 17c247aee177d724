#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// The requests that make the host send a message to every player, each kind with an allowance of its own.
enum class Relay : std::uint8_t { Chat, City, Ready };
inline constexpr std::size_t RELAY_KIND_COUNT = static_cast<std::size_t>(Relay::Ready) + 1;

// What one sender may make the host send to every player by one kind of request: BURST at once, then
// PER_SECOND a second, on the host's stepped time. Each relay goes to every player, so a sender without
// it would make the host send as many times more than he sent as there are players, and queue it for
// those whose links are slower than his. A player who chats, picks a city or readies as people do
// never spends it; a sender who floods gets his requests relayed at that pace, whatever he sends.
class RelayAllowance {
public:
    static constexpr double BURST = 6.0;
    static constexpr double PER_SECOND = 2.0;

    // One relay at the host's time in seconds, which never goes back: false, and nothing taken, once
    // the allowance is spent. It starts whole, whenever the first one comes.
    bool take(double now);

private:
    double m_left = BURST;
    double m_time = 0.0;
};

} // namespace qv
