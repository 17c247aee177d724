#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv {

// One model of a city and the clips it plays in each animation state.
struct CityModelDef {
    std::string m_modelFile;
    std::string m_name;
    std::map<std::string, std::string> m_animationClips; // state name -> clip name
    std::vector<std::string> m_childModels;
};

// An effect attached to a model (or one of its bones), playing in the listed animation states.
struct EffectAttachmentDef {
    std::string m_name;
    std::string m_effectFile;
    std::string m_skeleton;
    std::string m_bone; // empty: the model itself
    std::vector<std::string> m_animationClips;
};

// What a city definition file describes.
struct CityDef {
    std::string m_name;
    float m_curveLaunchDistance = 0.0f;
    float m_curveCityHitDistance = 0.0f;
    float m_curveCityHitDistanceShield = 0.0f;
    std::string m_tombstoneEmblemModel;
    std::map<std::string, CityModelDef> m_models;
    std::vector<EffectAttachmentDef> m_effects;
    float m_randomAnimationChance = 0.1f;
};

// "data/locations/location_" + (id + 1) + ".loc".
std::string cityDefFileName(std::int32_t cityId);

} // namespace qv
