#pragma once

#include "game/puzzle/BoardAction.h"

namespace qv {

// Sets a star region (add) or completes it, turning the named cell into a star (remove).
class StarGeneratorAction : public BoardAction {
public:
    StarGeneratorAction(StarChange change, std::int32_t x, std::int32_t y, std::int32_t packedCell);

    void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) override;
    const char* name() const override { return "StarGeneratorAction"; }
    BoardActionCode code() const override { return BoardActionCode::StarGenerator; }
    void putFields(PlayerBoardActionPayload& payload) const override;

    bool isAdd() const { return m_add; }
    std::int32_t getX() const { return m_x; }
    std::int32_t getY() const { return m_y; }
    std::int32_t getPackedCell() const { return m_packedCell; }

private:
    bool m_add;
    std::int32_t m_x;
    std::int32_t m_y;
    std::int32_t m_packedCell;
};

} // namespace qv
