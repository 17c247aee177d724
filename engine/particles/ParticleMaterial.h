/*
 * Keeps the drawing state of one material, set at construction and then read through getters.
 * Name, states and capacity are the material's own copies, while effect and texture are weak
 * references that the getters turn into owning pointers on request.
 */
#pragma once

#include "engine/particles/ParticleMaterialDef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::graphics {
class Shader;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::particles {

// How the particles of one material are drawn: effect, texture, blend and depth states, and how many
// particles its renderer holds per frame.
class ParticleMaterial {
public:
    ParticleMaterial(const ParticleMaterialDef& definition, std::weak_ptr<graphics::Shader> effect,
                     std::weak_ptr<graphics::Texture2D> texture, std::int32_t capacity);

    const std::string& getName() const { return m_name; }
    // Null once the effect is gone, so callers have to test it; a non-null result keeps the effect
    // alive while it is held.
    std::shared_ptr<graphics::Shader> getEffect() const { return m_effect.lock(); }
    std::shared_ptr<graphics::Texture2D> getTexture() const { return m_texture.lock(); }
    bool isAlphaBlendEnabled() const { return m_alphaBlendEnable; }
    std::int32_t getSourceBlend() const { return m_srcBlend; }
    std::int32_t getDestinationBlend() const { return m_destBlend; }
    bool isZEnabled() const { return m_zEnable; }
    bool isZWriteEnabled() const { return m_zWriteEnable; }
    std::int32_t getCapacity() const { return m_capacity; }

private:
    std::string m_name;
    // Weak, so that a material does not prolong the life of a resource owned elsewhere.
    std::weak_ptr<graphics::Shader> m_effect;
    std::weak_ptr<graphics::Texture2D> m_texture;
    bool m_alphaBlendEnable;
    std::int32_t m_srcBlend;
    std::int32_t m_destBlend;
    bool m_zEnable;
    bool m_zWriteEnable;
    std::int32_t m_capacity;
};

} // namespace tamsic::particles
