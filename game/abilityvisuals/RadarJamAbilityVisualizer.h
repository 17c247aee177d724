#pragma once

#include "engine/core/Matrix4.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityModelPart;

// A radar jam over the city of another jammed player (the jammed player himself sees it on his
// radar): it starts, idles and plays its end. It makes no sound.
class RadarJamAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    RadarJamAbilityVisualizer(AbilityClientContext& context, std::int32_t instanceId,
                              const std::shared_ptr<tamsic::scene::Entity>& city);
    ~RadarJamAbilityVisualizer();

    RadarJamAbilityVisualizer(const RadarJamAbilityVisualizer&) = delete;
    RadarJamAbilityVisualizer& operator=(const RadarJamAbilityVisualizer&) = delete;

    static void loadResources(AbilityClientContext& context);
    static void releaseResources();
    static std::size_t getPoolSize();

    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::Matrix4& view, const tamsic::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part; }

private:
    std::int32_t m_instanceId;
    std::shared_ptr<AbilityModelPart> m_part;
    bool m_done = false;
};

} // namespace qv
