#pragma once

#include "game/host/match/DPCMission.h"

namespace qv {

// Each participant is given the value in stars when he joins (or a whole board of them); he
// completes on the finished sequence that removes a star and leaves none on his board. The stars
// left are cleared when the mission ends or goes.
class AllStarsDPCMission : public DPCMission {
public:
    // Whether a participant is given the mission's value in stars or a star on every cell.
    enum class StarCount : std::uint8_t { Value, WholeBoard };

    AllStarsDPCMission(std::int32_t value, StarCount stars, GameServer& server, float countdownDuration);
    ~AllStarsDPCMission() override;

    void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount) override;
    void end() override;

protected:
    void onPlayerAdded(ServerPlayer& player) override;

private:
    StarCount m_stars;
};

} // namespace qv
