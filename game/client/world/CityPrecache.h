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
    std::vector<std::pair<EffectAttachmentDef, tamsic::scene::EffectDef>> m_effects;
    tamsic::scene::EffectDef m_tombstoneTransitionEffect;
    tamsic::scene::EffectDef m_deathExplosionEffect;
    tamsic::scene::EffectDef m_killEffect;
    tamsic::scene::EffectDef m_contenderEffect;
    tamsic::scene::EffectDef m_foeEffect;
    tamsic::scene::EffectDef m_spawnEffect;
    tamsic::scene::EffectDef m_resEffect;
};

} // namespace qv
