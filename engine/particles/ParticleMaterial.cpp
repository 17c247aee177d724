/*
 * Builds a material by copying the name and drawing states out of its definition and storing the
 * weak references it is given; the capacity comes from the separate argument, not from the
 * definition's own field.
 */
#include "engine/particles/ParticleMaterial.h"

#include <utility>

namespace tamsic::particles {

ParticleMaterial::ParticleMaterial(const ParticleMaterialDef& definition, std::weak_ptr<graphics::Shader> effect,
                                   std::weak_ptr<graphics::Texture2D> texture, std::int32_t capacity)
    : m_name(definition.name),
      m_effect(std::move(effect)),
      m_texture(std::move(texture)),
      m_alphaBlendEnable(definition.alphaBlendEnable),
      m_srcBlend(definition.srcBlend),
      m_destBlend(definition.destBlend),
      m_zEnable(definition.zEnable),
      m_zWriteEnable(definition.zWriteEnable),
      m_capacity(capacity)
{
}

} // namespace tamsic::particles
