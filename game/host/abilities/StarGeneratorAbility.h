#pragma once

#include "engine/core/Connection.h"
#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Puts a 2 x 2 star region on its target's own board; it ends when the region is completed or its
// time runs out, and warns the target at 85 % of its time.
class StarGeneratorAbility : public ResourceAbility {
public:
    StarGeneratorAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, float duration);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;

    void onStarRegionCompleted(std::int32_t x, std::int32_t y, std::int32_t packedCell);
    // Stops the clock and the timeout for good.
    void pauseTimer() { m_paused = true; }

    std::int32_t getColumn() const { return m_column; }
    std::int32_t getRow() const { return m_row; }
    bool isTransformed() const { return m_transformed; }

private:
    // Whether an update tells the target that the region's clock started over or that it still runs.
    enum class Clock : std::uint8_t { Running, Restarted };
    void sendUpdate(Clock clock) const;
    void chooseRegion();

    tamsic::util::ConnectionList m_boardConnections;
    bool m_ended = false;
    std::int32_t m_column = -1;
    std::int32_t m_row = -1;
    bool m_transformed = false;
    bool m_paused = false;
    bool m_warned = false;
};

} // namespace qv
