#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// Two own explosions in a row, each holding at least the value in combos; one that falls short starts
// him again from nothing. Chain steps change nothing.
class MultipleCombosInARowDPCMission : public DPCMission {
public:
    MultipleCombosInARowDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
