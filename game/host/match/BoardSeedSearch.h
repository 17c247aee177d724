#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct BoardSettings;

// Picks the number every board of a round is filled from: the current clock value, or the next one
// above it whose boards, filled at once or falling in, start without a ready combo.
class BoardSeedSearch {
public:
    // Milliseconds; the steady clock, or the fixed clock seed of a run that must come out the same
    // every time.
    using Clock = std::function<std::uint32_t()>;

    BoardSeedSearch();

    void setClock(Clock clock) { m_clock = std::move(clock); }
    std::uint32_t draw(const BoardSettings& board) const;

private:
    Clock m_clock;
};

} // namespace qv
