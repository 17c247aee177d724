#pragma once

#include "engine/particles/ParticleCreator.h"
#include "engine/resources/ResourceLoader.h"

#include <memory>
#include <string>

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::particles {

class ParticleSystem;

// Particle systems from particle-system files, their emitters and affectors made by the creators
// registered under the files' type names. Users get clones; the loaded system stays the template.
class ParticleSystemLoader : public resources::ResourceLoader<ParticleSystem> {
public:
    // Gives the manager its particle-system folder, "data/particles/"; the caller sets the loader's
    // creator registries.
    static std::shared_ptr<ParticleSystemLoader> installFolder(resources::ResourceManager& resources);

    void setEmitterCreators(const EmitterCreatorRegistry* registry) { m_emitterCreators = registry; }
    void setAffectorCreators(const AffectorCreatorRegistry* registry) { m_affectorCreators = registry; }

    // Null when the file does not parse or names a type without a creator.
    std::shared_ptr<ParticleSystem> load(const std::string& path) override;
    std::shared_ptr<ParticleSystem> createInstance(const std::shared_ptr<ParticleSystem>& system) override;

private:
    std::shared_ptr<ParticleAffector> createAffector(const ParticleAffectorDef& definition) const;

    const EmitterCreatorRegistry* m_emitterCreators = nullptr;
    const AffectorCreatorRegistry* m_affectorCreators = nullptr;
};

} // namespace tamsic::particles
