/*
 * Turns the entries of a material file into ParticleMaterial objects, looking up each entry's
 * effect and texture by file name before handing the material to the engine.
 */
#include "engine/particles/LoadParticleMaterials.h"

#include "engine/core/Log.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemParser.h"
#include "engine/resources/ResourceManager.h"

#include <vector>

namespace tamsic::particles {

void loadParticleMaterials(const std::string& file, resources::ResourceManager& resources, ParticleSystemEngine& engine)
{
    std::vector<ParticleMaterialDef> definitions;
    // A failure is logged without a return, so the loop below runs on whatever the vector holds,
    // possibly nothing.
    if (!ParticleSystemParser::parseParticleMaterial(file, definitions))
        util::log(util::LogLevel::Error, "Unable to load particle materials from file: ", file);
    for (const ParticleMaterialDef& definition : definitions) {
        // The material gets weak pointers and does not keep its effect or texture alive.
        const std::weak_ptr<graphics::Shader> effect = resources.getShaderFolder().get(definition.effectFile);
        const std::weak_ptr<graphics::Texture2D> texture = resources.getTexture2DFolder().get(definition.textureFile);
        engine.addMaterial(std::make_shared<ParticleMaterial>(definition, effect, texture, definition.capacity));
    }
}

} // namespace tamsic::particles
