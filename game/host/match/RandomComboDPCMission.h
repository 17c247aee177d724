#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// Each combo of his own explosions counts one, until the count reaches the value.
class RandomComboDPCMission : public DPCMission {
public:
    RandomComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
