#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// As the chain-combo mission, but a sequence without a chain sets his sum back to 0.
class MultipleChainsInARowDPCMission : public DPCMission {
public:
    MultipleChainsInARowDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
