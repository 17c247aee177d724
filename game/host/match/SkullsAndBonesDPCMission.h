#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// One own explosion of Defense and Boost combos only, at least one of each.
class SkullsAndBonesDPCMission : public DPCMission {
public:
    SkullsAndBonesDPCMission(GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;
};

} // namespace qv
