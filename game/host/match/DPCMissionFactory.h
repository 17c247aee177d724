#pragma once

#include "game/host/match/DPCMissionDef.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class DPCMission;
class GameServer;

// Whether missions of the type roll their target number from minValue and maxValue.
bool dpcMissionHasValue(std::int32_t missionType);

// Draws the next mission from the group by weight, never the definition drawn last (unless the group
// holds only one), rolls its numbers from the definition's parameters and constructs it, which
// announces it to every client. None for an empty group, a missing parameter or a type that is no
// mission; the caller owns the result.
std::unique_ptr<DPCMission> createRandomDPCMission(
    GameServer& server, const std::vector<DPCMissionDef>& group, float countdownDuration);

// Forgets the definition drawn last, as at program start (the first definition of a group counts as
// drawn last then).
void resetDPCMissionChoice();

} // namespace qv
