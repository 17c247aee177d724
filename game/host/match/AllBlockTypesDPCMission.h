#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// The value in own explosions that each hold combos of all four resource kinds. Built with value 1 it
// is the single-explosion mission, which the clients see as the same type.
class AllBlockTypesDPCMission : public DPCMission {
public:
    AllBlockTypesDPCMission(std::int32_t value, GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    // Per player, from 0.
    std::map<std::uint8_t, std::int32_t> m_progress;
};

} // namespace qv
