#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/resources/CreatorRegistry.h"

#include <memory>

namespace tamsic::particles {

// Emitter creators build an emitter kind from its settings and custom parameters, affector creators
// an affector kind from its definition; the loader finds them by the type names of the files.
using ParticleEmitterCreator = resources::Creator<ParticleEmitter, const EmitterSettings&, const ParticleParameters&>;
using ParticleAffectorCreator = resources::Creator<ParticleAffector, const ParticleAffectorDef&>;
using EmitterCreatorRegistry = resources::CreatorRegistry<ParticleEmitterCreator>;
using AffectorCreatorRegistry = resources::CreatorRegistry<ParticleAffectorCreator>;

template <typename Emitter>
class EmitterCreatorOf : public ParticleEmitterCreator {
public:
    std::unique_ptr<ParticleEmitter> create(const EmitterSettings& settings, const ParticleParameters& parameters) override
    {
        return std::make_unique<Emitter>(settings, parameters);
    }
};

template <typename Affector>
class AffectorCreatorOf : public ParticleAffectorCreator {
public:
    std::unique_ptr<ParticleAffector> create(const ParticleAffectorDef& definition) override
    {
        return std::make_unique<Affector>(definition);
    }
};

// The engine's kinds: emitters "Point", "Sphere", "Box", "Disc"; affectors "Scale", "Force",
// "Color", "Direction", "Rotation", "ColorInterpolator".
void registerParticleCreators(EmitterCreatorRegistry& emitters, AffectorCreatorRegistry& affectors);

} // namespace tamsic::particles
