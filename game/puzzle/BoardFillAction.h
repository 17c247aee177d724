#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Empties the board and fills it from a seed, at once (fill time 0) or one block per step over the
// fill time. Only the fill time travels: the host fills with its own chosen seed, and sees the
// client's seed only in the checksum.
class BoardFillAction : public BoardAction {
public:
    BoardFillAction(std::uint32_t seed, float fillTime);

    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "BoardFillAction"; }
    BoardActionCode code() const override { return BoardActionCode::Fill; }
    void putFields(PlayerBoardActionPayload& payload) const override;

    std::uint32_t getSeed() const { return m_seed; }
    float getFillTime() const { return m_fillTime; }

private:
    std::uint32_t m_seed;
    float m_fillTime;
};

} // namespace qv
