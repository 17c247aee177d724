#pragma once

#include "engine/core/Signal.h"
#include "game/puzzle/BoardAction.h"

namespace qv {

// Reports the puzzle-lock axis the client now enforces (0 none, 1 rows, 2 columns). The board
// itself does not change; the client tells its view, the host adopts the axis.
class BoardLockedAction : public BoardAction {
public:
    // The signal is the client's; the host's copy has none.
    BoardLockedAction(tamsic::util::Signal<std::int32_t>* lockSignal, std::int32_t axis);

    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "BoardLockedAction"; }
    BoardActionCode code() const override { return BoardActionCode::Locked; }
    void putFields(PlayerBoardActionPayload& payload) const override;

    std::int32_t getAxis() const { return m_axis; }

private:
    tamsic::util::Signal<std::int32_t>* m_lockSignal;
    std::int32_t m_axis;
};

} // namespace qv
