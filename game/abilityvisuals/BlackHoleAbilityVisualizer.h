#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Matrix4.h"

#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityModelPart;

// A black hole over the city of the player it works on: a spiral and a ring of stars turning, which
// react to each missile it swallows and collapse when it ends. The target hears it for as long as it
// lasts.
class BlackHoleAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    BlackHoleAbilityVisualizer(AbilityClientContext& context, std::int32_t instanceId,
                               std::shared_ptr<tamsic::scene::Entity> city, bool targetIsLocal, bool usedByLocal);
    ~BlackHoleAbilityVisualizer();

    BlackHoleAbilityVisualizer(const BlackHoleAbilityVisualizer&) = delete;
    BlackHoleAbilityVisualizer& operator=(const BlackHoleAbilityVisualizer&) = delete;

    static void loadResources(AbilityClientContext& context);
    static void releaseResources();
    static std::size_t getPoolSize();

    void restart(bool usedByLocal);
    void onMissileSwallowed();
    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::Matrix4& view, const tamsic::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    const std::shared_ptr<tamsic::scene::Entity>& getCity() const { return m_city; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part; }

private:
    void startActiveSound();
    void stopActiveSound();

    AbilityClientContext& m_context;
    std::int32_t m_instanceId;
    std::shared_ptr<tamsic::scene::Entity> m_city;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::shared_ptr<AbilityModelPart> m_part;
    bool m_targetIsLocal;
    tamsic::SoundEvent m_activeSound;
    bool m_done = false;
};

} // namespace qv
