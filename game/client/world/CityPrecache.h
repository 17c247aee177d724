#pragma once

#include "engine/particles/EffectDef.h"
#include "game/cities/CityDef.h"

#include <utility>
#include <vector>

namespace qv {

// What building one city needs, read once: its definition, the effect definitions its attachments
// name (only those that parsed) and the seven fixed effects every city plays.
struct CityPrecache {
    CityDef m_cityDef;
    std::vector<std::pair<EffectAttachmentDef, tamsic::particles::EffectDef>> m_effects;
    tamsic::particles::EffectDef m_tombstoneTransitionEffect;
    tamsic::particles::EffectDef m_deathExplosionEffect;
    tamsic::particles::EffectDef m_killEffect;
    tamsic::particles::EffectDef m_contenderEffect;
    tamsic::particles::EffectDef m_foeEffect;
    tamsic::particles::EffectDef m_spawnEffect;
    tamsic::particles::EffectDef m_resEffect;
};

} // namespace qv
