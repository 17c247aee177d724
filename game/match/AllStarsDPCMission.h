#pragma once

#include "game/match/DPCMission.h"

namespace qv {

// Each participant is given the value in stars when he joins (a whole board of them with the fill
// flag); he completes on the finished sequence that removes a star and leaves none on his board. The
// stars left are cleared when the mission ends or goes.
class AllStarsDPCMission : public DPCMission {
public:
    AllStarsDPCMission(std::int32_t value, bool fillBoard, GameServer& server, float countdownDuration);
    ~AllStarsDPCMission() override;

    void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount) override;
    void end() override;

protected:
    void onPlayerAdded(ServerPlayer& player) override;

private:
    bool m_fillBoard;
};

} // namespace qv
