#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// One own explosion of Attack and Disrupt combos only, at least one of each.
class BatsAndCasketsDPCMission : public DPCMission {
public:
    BatsAndCasketsDPCMission(GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;
};

} // namespace qv
