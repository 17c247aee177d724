#pragma once

#include "game/client/abilityvisuals/AbilityPool.h"

#include <cstddef>
#include <string>

namespace tamsic::particles {
class Effect;
}

namespace qv {

class AbilityClientContext;

// Builds count effects of one definition file into the pool. Without the systems an effect plays on, or
// when the file does not parse, the pool stays as it was: the visual that draws from it then shows nothing.
void fillEffectPool(AbilityPool<tamsic::particles::Effect>& pool, const AbilityClientContext& context,
                    const std::string& file, std::size_t count);

} // namespace qv
