#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// A finished sequence removed blocks of the mission's kind and left none of it on his board. Also the
// poison mission, with the poison kind.
class AllBlocksOfOneTypeDPCMission : public DPCMission {
public:
    AllBlocksOfOneTypeDPCMission(std::int32_t missionType, BlockKind kind, GameServer& server, float countdownDuration);

    void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount) override;
};

} // namespace qv
