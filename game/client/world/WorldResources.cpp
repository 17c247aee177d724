/*
 * Wraps the engine's loaders so that callers need only a GameContext and a name or a definition.
 * Models and effects are built from the systems the context points at, so those must be set before
 * the calls; only fetchModel allows for a missing model folder. Loading an effect definition also
 * builds one effect from it, by the same path as a real one.
 */
#include "game/client/world/WorldResources.h"

#include "engine/core/Log.h"
#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/context/GameContext.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

bool fetchModel(const GameContext& context, const std::string& name)
{
    tamsic::resources::ResourceFolder<tamsic::scene::Model>* const folder = context.m_resourceManager->getModelFolder();
    return folder != nullptr && !folder->get(name).expired();
}

std::shared_ptr<tamsic::scene::ModelEntity> createWorldModel(const GameContext& context, const std::string& name)
{
    return tamsic::scene::createModelEntity(name, *context.m_renderSystem, *context.m_resourceManager,
                                            tamsic::scene::ModelCopy::Shared);
}

std::unique_ptr<tamsic::particles::Effect> createWorldEffect(const GameContext& context,
                                                         const tamsic::particles::EffectDef& definition)
{
    return std::make_unique<tamsic::particles::Effect>(*context.m_renderSystem, *context.m_particleSystemEngine,
                                                   *context.m_resourceManager, *context.m_soundSystem, definition);
}

bool loadEffectDefinition(const GameContext& context, const std::string& fileName,
                          tamsic::particles::EffectDef& definition)
{
    // Parsed into a local so that a half-read record never reaches the caller; after a failure the
    // caller gets an empty definition, not its former one.
    tamsic::particles::EffectDef parsed;
    if (!tamsic::particles::EffectDefParser::parseEffectDef(fileName, parsed)) {
        log(LogLevel::Error, "Could not parse effect definition file: ", fileName);
        definition = {};
        return false;
    }
    definition = std::move(parsed);
    createWorldEffect(context, definition).reset();
    return true;
}

std::shared_ptr<tamsic::graphics::Shader> meshShader(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh)
{
    // The material gives only a weak reference: lock yields null once the shader is gone, and
    // otherwise the result keeps it alive for the caller.
    return mesh ? mesh->getMaterial().getEffect().lock() : nullptr;
}

} // namespace qv
