#pragma once

#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamsic::scene {

// The model-lib format version the reader accepts.
constexpr std::uint32_t MODEL_LIB_VERSION = 7;

struct VertexInfluence {
    float weight = 0.0f;
    std::int32_t boneIndex = 0; // position in the model's bone list

    bool operator==(const VertexInfluence&) const = default;
};

struct VertexRecord {
    util::Vector3 position;
    util::Vector3 normal;
    std::vector<util::Vector2> textureCoordinates; // (u, v) per set; the model uses the first three
    std::vector<VertexInfluence> influences;

    bool operator==(const VertexRecord&) const = default;
};

struct MaterialRecord {
    std::string name;
    std::string effectFile;   // under "data/shaders/"
    util::Color ambient;
    util::Color diffuse;
    util::Color specular;
    float shininess = 0.0f;
    std::vector<std::string> textureFiles; // under "data/textures/"

    bool operator==(const MaterialRecord&) const = default;
};

struct MeshRecord {
    MaterialRecord material;
    std::vector<std::uint16_t> indices; // triangle list into the model's vertices

    bool operator==(const MeshRecord&) const = default;
};

struct BoneRecord {
    std::string name;
    std::int32_t parentIndex = -1; // an earlier position in the bone list, -1 for a root
    std::int32_t boneId = 0;       // the slot of the bone's animation track
    std::vector<std::int32_t> links;
    util::Matrix4 localMatrix;  // relative to the parent (model space for a root)
    util::Matrix4 offsetMatrix; // model space to bone space

    bool operator==(const BoneRecord&) const = default;
};

struct AnimationTrackRecord {
    std::vector<util::Matrix4> keys; // the bone's local matrix at each key time
    std::vector<float> times;  // seconds, rising

    bool operator==(const AnimationTrackRecord&) const = default;
};

struct AnimationRecord {
    std::string name;
    float length = 0.0f; // seconds
    std::vector<AnimationTrackRecord> tracks; // track i belongs to bone i of the list

    bool operator==(const AnimationRecord&) const = default;
};

// Everything one model-lib file holds.
struct ModelData {
    std::uint8_t geometryless = 0; // non-zero: only the bones and animations are used
    std::uint32_t version = 0;
    std::string name;
    std::vector<MeshRecord> meshes;
    std::vector<BoneRecord> bones;
    std::vector<AnimationRecord> animations;
    std::vector<VertexRecord> vertices;

    bool operator==(const ModelData&) const = default;
};

} // namespace tamsic::scene
