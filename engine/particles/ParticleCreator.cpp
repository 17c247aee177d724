/*
 * Binds the type names used in particle files to creators, one shared creator object per kind,
 * with separate registries for emitters and affectors. It has to run before a file naming these
 * kinds is loaded, since the loader looks them up by name.
 */
#include "engine/particles/ParticleCreator.h"

#include "engine/particles/BoxEmitter.h"
#include "engine/particles/ColorAffector.h"
#include "engine/particles/ColorInterpolatorAffector.h"
#include "engine/particles/DirectionAffector.h"
#include "engine/particles/DiscEmitter.h"
#include "engine/particles/ForceAffector.h"
#include "engine/particles/PointEmitter.h"
#include "engine/particles/RotationAffector.h"
#include "engine/particles/ScaleAffector.h"
#include "engine/particles/SphereEmitter.h"

namespace tamsic::particles {

void registerParticleCreators(EmitterCreatorRegistry& emitters, AffectorCreatorRegistry& affectors)
{
    // An emitter class needs a constructor taking the settings and the custom parameters, because
    // the template passes on both.
    emitters.registerCreator("Point", std::make_shared<EmitterCreatorOf<PointEmitter>>());
    emitters.registerCreator("Sphere", std::make_shared<EmitterCreatorOf<SphereEmitter>>());
    emitters.registerCreator("Box", std::make_shared<EmitterCreatorOf<BoxEmitter>>());
    emitters.registerCreator("Disc", std::make_shared<EmitterCreatorOf<DiscEmitter>>());
    // Affectors are built from their definition alone. The key is the text a file must use, so
    // renaming it breaks files that name it.
    affectors.registerCreator("Scale", std::make_shared<AffectorCreatorOf<ScaleAffector>>());
    affectors.registerCreator("Force", std::make_shared<AffectorCreatorOf<ForceAffector>>());
    affectors.registerCreator("Color", std::make_shared<AffectorCreatorOf<ColorAffector>>());
    affectors.registerCreator("Direction", std::make_shared<AffectorCreatorOf<DirectionAffector>>());
    affectors.registerCreator("Rotation", std::make_shared<AffectorCreatorOf<RotationAffector>>());
    affectors.registerCreator("ColorInterpolator", std::make_shared<AffectorCreatorOf<ColorInterpolatorAffector>>());
}

} // namespace tamsic::particles
