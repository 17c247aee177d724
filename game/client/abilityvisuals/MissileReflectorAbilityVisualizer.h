#pragma once

#include "engine/core/Matrix4.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/AbilityUser.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsic::particles {
class Effect;
}

namespace tamsic::scene {
class Entity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class AbilityClientContext;
class AbilityVisualPools;

// The reflector's flash over its user's city: an effect whose model fades out between 0.2 and 0.4
// seconds and which ends by itself when its definition's time is up.
class MissileReflectorAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 18;
    static constexpr const char* EFFECT = "data/effects/reflector.pe";

    // Leases its effect from the pools, which outlive it; throws std::runtime_error when every pooled
    // effect is in use.
    MissileReflectorAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools, std::int32_t instanceId,
                                      const std::shared_ptr<tamsic::scene::Entity>& city, AbilityUser user);
    ~MissileReflectorAbilityVisualizer();

    MissileReflectorAbilityVisualizer(const MissileReflectorAbilityVisualizer&) = delete;
    MissileReflectorAbilityVisualizer& operator=(const MissileReflectorAbilityVisualizer&) = delete;

    // Fills the pool with reflector effects, as many as it holds.
    static void fillPool(AbilityVisualPools& pools, const AbilityClientContext& context);
    // The model's opacity t seconds into the effect.
    static float alphaAt(float t);

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<tamsic::particles::Effect>& getEffect() const { return m_effect.item(); }

private:
    void onMeshRender(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;

    AbilityClientContext& m_context;
    std::int32_t m_instanceId;
    AbilityPool<tamsic::particles::Effect>::Lease m_effect;
    bool m_done = false;
};

} // namespace qv
