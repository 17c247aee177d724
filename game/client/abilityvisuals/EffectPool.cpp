#include "game/client/abilityvisuals/EffectPool.h"

#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"

#include <memory>

namespace qv {

void fillEffectPool(AbilityPool<tamsic::graphics::Effect>& pool, const AbilityClientContext& context,
                    const std::string& file, std::size_t count)
{
    tamsic::graphics::RenderSystem* const render = context.getRenderSystem();
    tamsic::graphics::ParticleSystemEngine* const particles = context.getParticleEngine();
    tamsic::ResourceManager* const resources = context.getResourceManager();
    tamsic::SoundSystem* const sound = context.getSoundSystem();
    if (render == nullptr || particles == nullptr || resources == nullptr || sound == nullptr)
        return;
    tamsic::graphics::EffectDef definition;
    if (!tamsic::graphics::EffectDefParser::parseEffectDef(file, definition))
        return;
    for (std::size_t i = 0; i < count; ++i)
        pool.add(std::make_shared<tamsic::graphics::Effect>(*render, *particles, *resources, *sound, definition));
}

} // namespace qv
