#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// The chain counts of his finished sequences, added up, reach the value.
class RandomChainComboDPCMission : public DPCMission {
public:
    RandomChainComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
