#pragma once

#include "engine/particles/EffectDef.h"
#include "game/cities/CityDef.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct SpaceClipDef {
    std::string m_animationClip;
    float m_playBackSpeed = 1.0f;
    bool m_looped = false;
};

// One backdrop model and the clip it plays in each state.
struct SpaceModelDef {
    std::string m_modelFile;
    std::string m_name;
    std::map<std::string, SpaceClipDef> m_animationClips; // state name -> clip
    std::vector<std::string> m_childModels;
    float m_randomAnimationChance = 0.1f;
};

// What a space definition file (".spa") describes.
struct SpaceDef {
    std::string m_name;
    std::map<std::string, SpaceModelDef> m_models;
    std::vector<EffectAttachmentDef> m_effects;
};

// A parsed space with the effect definitions of its attachments, kept for the whole run.
struct SpacePrecache {
    SpaceDef m_spaceDef;
    std::vector<std::pair<EffectAttachmentDef, tamsic::particles::EffectDef>> m_effects;
};

} // namespace qv
