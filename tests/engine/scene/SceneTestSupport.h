/*
 * Supplies the hand-made records that the model and skeleton tests share: a translation matrix, a
 * bone record and a complete sample model built from both. The tests compare against exact numbers
 * from here, such as 4 vertices, 3 bones and shininess 12, so a change to the sample needs
 * matching changes in them.
 */
#pragma once

#include "engine/scene/ModelData.h"

#include <cstdint>
#include <string>

namespace tamsic::scene::test {

// Sets the first three elements of the fourth row, where matrices for row vectors keep their
// translation. The other elements keep what the default constructor gives them.
inline util::Matrix4 translation(float x, float y, float z)
{
    util::Matrix4 matrix;
    matrix(3, 0) = x;
    matrix(3, 1) = y;
    matrix(3, 2) = z;
    return matrix;
}

inline BoneRecord boneRecord(const std::string& name, std::int32_t parent, std::int32_t id, const util::Matrix4& local)
{
    BoneRecord bone;
    bone.name = name;
    bone.parentIndex = parent;
    bone.boneId = id;
    bone.localMatrix = local;
    // Every bone gets the same offset, whatever its local matrix, so along x a skinning matrix is
    // simply the pose minus 1.
    bone.offsetMatrix = translation(-1.0f, 0.0f, 0.0f);
    return bone;
}

// A small model that uses every part of the format: two meshes (one textured three times, one with
// no texture), vertices with and without texture coordinates and influences, a chain of three bones
// with links, and an animation with one empty track.
inline ModelData sampleModel()
{
    ModelData data;
    data.version = MODEL_LIB_VERSION;
    data.name = "sample";
    for (int i = 0; i < 4; ++i) {
        VertexRecord vertex;
        vertex.position = {static_cast<float>(i), 1.5f, -2.0f};
        vertex.normal = {0.0f, 1.0f, 0.0f};
        // Vertices 0 and 2 get texture coordinates and vertices 0 to 2 get influences, so vertex 1
        // has influences only and vertex 3 has neither.
        if (i % 2 == 0)
            vertex.textureCoordinates = {{0.25f, 0.75f}, {1.0f, 0.0f}};
        if (i != 3)
            vertex.influences = {{0.75f, 1}, {0.25f, 2}};
        data.vertices.push_back(vertex);
    }
    MeshRecord textured;
    textured.indices = {0, 1, 2, 2, 1, 3};
    textured.material.name = "stone";
    textured.material.effectFile = "model.fx";
    textured.material.ambient = {0.1f, 0.2f, 0.3f, 1.0f};
    textured.material.diffuse = {0.4f, 0.5f, 0.6f, 1.0f};
    textured.material.specular = {0.7f, 0.8f, 0.9f, 0.5f};
    textured.material.shininess = 12.0f;
    textured.material.textureFiles = {"stone.dds", "stone_normal.dds", "stone_glow.dds"};
    MeshRecord plain;
    plain.indices = {3, 2, 1};
    plain.material.name = "plain";
    plain.material.effectFile = "plain.fx";
    plain.material.shininess = 1.0f;
    data.meshes = {textured, plain};

    data.bones = {boneRecord("root", -1, 0, translation(0.0f, 1.0f, 0.0f)),
                  boneRecord("arm", 0, 1, translation(2.0f, 0.0f, 0.0f)),
                  boneRecord("hand", 1, 2, translation(0.0f, 0.0f, 3.0f))};
    data.bones[1].links = {7, -3};

    AnimationRecord wave;
    wave.name = "wave";
    wave.length = 2.0f;
    // One track for each bone. The third is left without times and keys.
    wave.tracks.resize(3);
    wave.tracks[0].times = {0.0f};
    wave.tracks[0].keys = {translation(0.0f, 1.0f, 0.0f)};
    wave.tracks[1].times = {0.0f, 1.0f, 1.5f};
    wave.tracks[1].keys = {translation(2.0f, 0.0f, 0.0f), translation(2.0f, 4.0f, 0.0f), translation(2.0f, 8.0f, 0.0f)};
    data.animations = {wave};
    return data;
}

} // namespace tamsic::scene::test
