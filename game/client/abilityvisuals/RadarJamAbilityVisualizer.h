#pragma once

#include "engine/core/Matrix4.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityVisualPools;

// A radar jam over the city of another jammed player (the jammed player himself sees it on his
// radar): it starts, idles and plays its end. It makes no sound.
class RadarJamAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    // The visual leases its part from the pools, which outlive it.
    RadarJamAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools, std::int32_t instanceId,
                              const std::shared_ptr<tamsic::scene::Entity>& city);
    ~RadarJamAbilityVisualizer();

    RadarJamAbilityVisualizer(const RadarJamAbilityVisualizer&) = delete;
    RadarJamAbilityVisualizer& operator=(const RadarJamAbilityVisualizer&) = delete;

    // Fills the pool with this visual's parts, as many as it holds.
    static void fillPool(AbilityVisualPools& pools, const AbilityClientContext& context);

    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part.item(); }

private:
    std::int32_t m_instanceId;
    AbilityPool<AbilityModelPart>::Lease m_part;
    bool m_done = false;
};

} // namespace qv
