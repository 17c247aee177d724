#pragma once

#include "engine/core/Matrix4.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/AbilityTarget.h"
#include "game/client/abilityvisuals/AbilityUser.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityVisualPools;

// A power-up over its owner's city: it grows, idles while the power-up lasts, grows again when the
// power-up is refreshed and dies away when it ends.
class PowerUpAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    // The visual leases its part from the pools, which outlive it.
    PowerUpAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools, std::int32_t instanceId,
                             const std::shared_ptr<tamsic::scene::Entity>& city, AbilityTarget owner, AbilityUser user);
    ~PowerUpAbilityVisualizer();

    PowerUpAbilityVisualizer(const PowerUpAbilityVisualizer&) = delete;
    PowerUpAbilityVisualizer& operator=(const PowerUpAbilityVisualizer&) = delete;

    // Fills the pool with this visual's parts, as many as it holds.
    static void fillPool(AbilityVisualPools& pools, const AbilityClientContext& context);

    void restart(AbilityUser user);
    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part.item(); }

private:
    void finish();

    AbilityClientContext& m_context;
    std::int32_t m_instanceId;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    AbilityPool<AbilityModelPart>::Lease m_part;
    bool m_ownerIsLocal;
    bool m_done = false;
};

} // namespace qv
