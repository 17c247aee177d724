#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// One own explosion of at least the value in combos, every one of the mission's kind.
class SizedComboOfOneTypeDPCMission : public DPCMission {
public:
    SizedComboOfOneTypeDPCMission(std::int32_t value, BlockKind kind, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;
};

} // namespace qv
