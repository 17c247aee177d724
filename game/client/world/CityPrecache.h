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
    std::vector<std::pair<EffectAttachmentDef, tamsic::graphics::EffectDef>> m_effects;
    tamsic::graphics::EffectDef m_tombstoneTransitionEffect;
    tamsic::graphics::EffectDef m_deathExplosionEffect;
    tamsic::graphics::EffectDef m_killEffect;
    tamsic::graphics::EffectDef m_contenderEffect;
    tamsic::graphics::EffectDef m_foeEffect;
    tamsic::graphics::EffectDef m_spawnEffect;
    tamsic::graphics::EffectDef m_resEffect;
};

} // namespace qv
