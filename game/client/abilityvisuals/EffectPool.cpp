/*
 * Parses an effect definition once and adds the requested number of separate effects built from it
 * to a pool, provided the four systems they are constructed with exist.
 */
#include "game/client/abilityvisuals/EffectPool.h"

#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"

#include <memory>

namespace qv {

void fillEffectPool(AbilityPool<tamsic::particles::Effect>& pool, const AbilityClientContext& context,
                    const std::string& file, std::size_t count)
{
    tamsic::graphics::RenderSystem* const render = context.getRenderSystem();
    tamsic::particles::ParticleSystemEngine* const particles = context.getParticleEngine();
    tamsic::resources::ResourceManager* const resources = context.getResourceManager();
    tamsic::media::SoundSystem* const sound = context.getSoundSystem();
    // Each system is dereferenced in the loop below, so a single missing one rules out all the
    // effects.
    if (render == nullptr || particles == nullptr || resources == nullptr || sound == nullptr)
        return;
    tamsic::particles::EffectDef definition;
    // A failed parse returns before the first add, so the pool never receives effects from a
    // half-read definition.
    if (!tamsic::particles::EffectDefParser::parseEffectDef(file, definition))
        return;
    for (std::size_t i = 0; i < count; ++i)
        pool.add(std::make_shared<tamsic::particles::Effect>(*render, *particles, *resources, *sound, definition));
}

} // namespace qv
