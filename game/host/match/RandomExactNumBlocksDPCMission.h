#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// One own explosion whose combos hold exactly the value in blocks.
class RandomExactNumBlocksDPCMission : public DPCMission {
public:
    RandomExactNumBlocksDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;
};

} // namespace qv
