/*
 * Builds a particle system from its parsed definition in two passes: first each emitter with its
 * own affectors, then the affectors of the whole file. Types are found by name in the two creator
 * registries, which have to be set before the first load. A type without a creator gives up the
 * whole system instead of leaving that part out.
 */
#include "engine/particles/ParticleSystemLoader.h"

#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemParser.h"
#include "engine/resources/ResourceManager.h"

namespace tamsic::particles {

using util::LogLevel;

std::shared_ptr<ParticleSystemLoader> ParticleSystemLoader::installFolder(resources::ResourceManager& resources)
{
    // Shared between the folder, which loads through it, and the caller, who still has to set its
    // registries.
    auto loader = std::make_shared<ParticleSystemLoader>();
    auto folder = std::make_unique<resources::ResourceFolder<ParticleSystem>>(loader);
    folder->setPrefix("data/particles/");
    resources.setParticleSystemFolder(std::move(folder));
    return loader;
}

std::shared_ptr<ParticleSystem> ParticleSystemLoader::load(const std::string& path)
{
    ParticleSystemDef definition;
    if (!ParticleSystemParser::parseParticleSystem(path, definition))
        return nullptr;
    auto system = std::make_shared<ParticleSystem>();
    for (const ParticleEmitterDef& emitterDef : definition.emitters) {
        // A registry that was never set counts as one without the type, so the load ends in a
        // logged Error and not in a null access.
        const auto creator = m_emitterCreators ? m_emitterCreators->findCreator(emitterDef.emitterType) : nullptr;
        if (!creator) {
            util::log(LogLevel::Error, "Could not find particle system emitter creator: ", emitterDef.emitterType);
            return nullptr;
        }
        std::shared_ptr<ParticleEmitter> emitter = creator->create(emitterDef.settings, emitterDef.customInitParameters);
        for (const ParticleAffectorDef& affectorDef : emitterDef.affectors) {
            std::shared_ptr<ParticleAffector> affector = createAffector(affectorDef);
            if (!affector)
                return nullptr;
            emitter->addAffector(std::move(affector));
        }
        system->addEmitter(std::move(emitter));
    }
    // Runs once all the emitters exist. One object serves them all: with 3 emitters and 2 shared
    // affectors, 2 affectors are created, not 6, so any state kept in one is common to the 3
    // emitters. Shared affectors come after an emitter's own.
    for (const ParticleAffectorDef& affectorDef : definition.affectors) {
        const std::shared_ptr<ParticleAffector> affector = createAffector(affectorDef);
        if (!affector)
            return nullptr;
        for (const std::shared_ptr<ParticleEmitter>& emitter : system->getEmitters())
            emitter->addAffector(affector);
    }
    return system;
}

// Null, after a log line, when the type has no creator. Both passes of load turn that into a
// failed load.
std::shared_ptr<ParticleAffector> ParticleSystemLoader::createAffector(const ParticleAffectorDef& definition) const
{
    const auto creator = m_affectorCreators ? m_affectorCreators->findCreator(definition.affectorType) : nullptr;
    if (!creator) {
        util::log(LogLevel::Error, "Could not find particle affector creator: ", definition.affectorType);
        return nullptr;
    }
    return creator->create(definition);
}

std::shared_ptr<ParticleSystem> ParticleSystemLoader::createInstance(const std::shared_ptr<ParticleSystem>& system)
{
    return system->clone();
}

} // namespace tamsic::particles
