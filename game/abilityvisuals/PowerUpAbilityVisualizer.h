/*
 * Declares the visual of one power-up instance over one city. Resources are loaded and released by
 * static methods, apart from any single visual. Whoever holds the object drives it through
 * update(), preUpdate() and render(), can restart or end it, and reads isDone() to see whether it
 * has finished.
 */
#pragma once

#include "engine/core/Matrix4.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsic::scene {
// Declared only, since this header uses the type through shared pointers and needs no definition.
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityModelPart;

// A power-up over its owner's city: it grows, idles while the power-up lasts, grows again when the
// power-up is refreshed and dies away when it ends.
class PowerUpAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    PowerUpAbilityVisualizer(AbilityClientContext& context, std::int32_t instanceId,
                             const std::shared_ptr<tamsic::scene::Entity>& city, bool ownerIsLocal, bool usedByLocal);
    ~PowerUpAbilityVisualizer();

    // A copy would share the same node and part through the shared pointers, so copying is ruled
    // out.
    PowerUpAbilityVisualizer(const PowerUpAbilityVisualizer&) = delete;
    PowerUpAbilityVisualizer& operator=(const PowerUpAbilityVisualizer&) = delete;

    static void loadResources(AbilityClientContext& context);
    static void releaseResources();
    static std::size_t getPoolSize();

    void restart(bool usedByLocal);
    void end();

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::Matrix4& view, const tamsic::Matrix4& projection);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part; }

private:
    void finish();

    // Held by reference: the context has to outlive the visual.
    AbilityClientContext& m_context;
    std::int32_t m_instanceId;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::shared_ptr<AbilityModelPart> m_part;
    bool m_ownerIsLocal;
    bool m_done = false;
};

} // namespace qv
