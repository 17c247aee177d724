#pragma once

#include "engine/particles/EffectDef.h"

#include <memory>
#include <string>

namespace tamsic::scene {
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace tamsic::particles {
class Effect;
}

namespace tamsic::graphics {
class Shader;
} // namespace tamsic::graphics

namespace qv {

class GameContext;

// The shared model of the name, loaded into the model cache on first use; false when it cannot be.
bool fetchModel(const GameContext& context, const std::string& name);
// A model entity over the shared model of the name; null when it cannot be made.
std::shared_ptr<tamsic::scene::ModelEntity> createWorldModel(const GameContext& context, const std::string& name);
// A running instance of the definition (its models, particle systems and sounds load on the way).
std::unique_ptr<tamsic::particles::Effect> createWorldEffect(const GameContext& context,
                                                         const tamsic::particles::EffectDef& definition);
// Parses the effect file and makes and drops one instance, so its resources sit in the caches;
// a file that does not parse is an Error line and false, leaving the definition empty.
bool loadEffectDefinition(const GameContext& context, const std::string& fileName,
                          tamsic::particles::EffectDef& definition);
// The shader of a mesh's material, or null when it has none.
std::shared_ptr<tamsic::graphics::Shader> meshShader(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh);

} // namespace qv
