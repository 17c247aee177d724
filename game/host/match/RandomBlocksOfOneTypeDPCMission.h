#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// The sizes of his combos of the mission's kind, in every explosion, chain steps included, reach the
// value.
class RandomBlocksOfOneTypeDPCMission : public DPCMission {
public:
    RandomBlocksOfOneTypeDPCMission(std::int32_t value, BlockKind kind, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
