#pragma once

#include "game/host/match/GameSystemServer.h"

#include <cstdint>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// At a fixed interval of live play announces a star rain to everybody and, STAR_DELAY seconds later,
// gives every living player in the round some stars on his board.
class StarRainSystemServer : public GameSystemServer {
public:
    // Seconds between the announcement and the stars.
    static constexpr float STAR_DELAY = 2.5f;

    // Reads "StarRainInterval" (divided by the rate) and "StarRainNumStars" from the game rules.
    StarRainSystemServer(GameServer& server, const tamsic::util::ConfigFile& rules, float rate);

    // A rain still pending is dropped, and the next round counts from 0.
    void stop() override;
    void update(float dt) override;

    float getInterval() const { return m_interval; }
    std::int32_t getNumStars() const { return m_stars; }
    bool isRainPending() const { return m_pending >= 0.0f; }

private:
    void giveStars();

    float m_interval;
    float m_elapsed = 0.0f;
    // Seconds since the announcement; -1 while no rain is pending.
    float m_pending = -1.0f;
    std::int32_t m_stars;
};

} // namespace qv
