#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Makes one element a star or takes the star away. A client request without an element picks a
// random eligible cell when it runs; a request that finds none is dropped and never sent.
class StarElementAction : public BoardAction {
public:
    explicit StarElementAction(StarChange change);
    StarElementAction(StarChange change, std::int32_t elementId);

    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "StarElementAction"; }
    BoardActionCode code() const override { return BoardActionCode::StarElement; }
    void putFields(PlayerBoardActionPayload& payload) const override;

    bool isAdd() const { return m_add; }
    std::int32_t getElementId() const { return m_elementId; }

private:
    // Picks the cell on the client; false when no cell qualifies.
    bool chooseCell(const Board& board);

    std::int32_t m_elementId;
    std::int32_t m_cellX = -1;
    std::int32_t m_cellY = -1;
    bool m_add;
};

} // namespace qv
