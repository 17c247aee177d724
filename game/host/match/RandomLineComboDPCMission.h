#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// Full lines in the combos of his own explosions, added up, reach the value.
class RandomLineComboDPCMission : public DPCMission {
public:
    RandomLineComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
