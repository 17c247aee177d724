#pragma once

#include "game/host/match/DPCMission.h"

#include <map>

namespace qv {

// A chain, an own explosion with a combo without full lines and one with a combo with a full line, in
// any order.
class OneOfEachDPCMission : public DPCMission {
public:
    OneOfEachDPCMission(GameServer& server, float countdownDuration);

    void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep) override;

private:
    struct Seen {
        bool chain = false;
        bool plainCombo = false;
        bool lineCombo = false;
    };
    std::map<std::uint8_t, Seen> m_seen;
};

} // namespace qv
