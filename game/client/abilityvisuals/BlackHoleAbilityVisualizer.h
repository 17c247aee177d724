#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Matrix4.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/AbilityTarget.h"
#include "game/client/abilityvisuals/AbilityUser.h"

#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityVisualPools;

// A black hole over the city of the player it works on: a spiral and a ring of stars turning, which
// react to each missile it swallows and collapse when it ends. The target hears it for as long as it
// lasts.
class BlackHoleAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    // The visual leases its part from the pools, which outlive it.
    BlackHoleAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools, std::int32_t instanceId,
                               std::shared_ptr<tamsic::scene::Entity> city, AbilityTarget target, AbilityUser user);
    ~BlackHoleAbilityVisualizer();

    BlackHoleAbilityVisualizer(const BlackHoleAbilityVisualizer&) = delete;
    BlackHoleAbilityVisualizer& operator=(const BlackHoleAbilityVisualizer&) = delete;

    // Fills the pool with this visual's parts, as many as it holds.
    static void fillPool(AbilityVisualPools& pools, const AbilityClientContext& context);

    void restart(AbilityUser user);
    void onMissileSwallowed();
    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    const std::shared_ptr<tamsic::scene::Entity>& getCity() const { return m_city; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part.item(); }

private:
    void startActiveSound();
    void stopActiveSound();

    AbilityClientContext& m_context;
    std::int32_t m_instanceId;
    std::shared_ptr<tamsic::scene::Entity> m_city;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    AbilityPool<AbilityModelPart>::Lease m_part;
    bool m_targetIsLocal;
    tamsic::media::SoundEvent m_activeSound;
    bool m_done = false;
};

} // namespace qv
