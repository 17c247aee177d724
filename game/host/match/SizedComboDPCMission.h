#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// One own explosion holds at least the value in combos.
class SizedComboDPCMission : public DPCMission {
public:
    SizedComboDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;
};

} // namespace qv
