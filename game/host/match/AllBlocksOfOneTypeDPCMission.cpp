/*
 * Judges a finished sequence in two passes: the first looks through its waves for a removed block
 * of the mission's kind, the second scans the player's board for one that is left.
 */
#include "game/host/match/AllBlocksOfOneTypeDPCMission.h"

#include "game/host/match/ServerPlayer.h"
#include "game/board/Board.h"

#include <algorithm>

namespace qv {

AllBlocksOfOneTypeDPCMission::AllBlocksOfOneTypeDPCMission(std::int32_t missionType, BlockKind kind, GameServer& server, float countdownDuration)
    : DPCMission(missionType, -1, toWire(kind), server, countdownDuration)
{
}

void AllBlocksOfOneTypeDPCMission::onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t)
{
    if (!mayCount(player))
        return;
    const auto ofKind = [this](const std::shared_ptr<BlockElement>& element) {
        return element && element->getKind() == getBlockKind();
    };
    bool removed = false;
    for (const ComboList& wave : waves)
        for (const BoardCombo& combo : wave)
            removed = removed || std::any_of(combo.elements.begin(), combo.elements.end(), ofKind);
    // Without this return, a board that never held the kind would complete the mission on the
    // first sequence of any other blocks.
    if (!removed)
        return;
    const Board& board = *player.getBoard();
    for (std::int32_t y = 0; y < board.getHeight(); ++y)
        for (std::int32_t x = 0; x < board.getWidth(); ++x)
            if (ofKind(board.getElement(x, y)))
                return;
    onMissionComplete(player.getId());
}

} // namespace qv
