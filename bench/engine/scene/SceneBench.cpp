// Model loading and skeleton posing. Loading is measured per MB of model-lib file against a bare read
// of the same file; posing a 55-bone skeleton as a share of the 16 ms fixed step.

#include "engine/core/FileAccess.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/resources/ResourceFolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Bone.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/ModelLoader.h"
#include "engine/scene/Skeleton.h"
#include "engine/scene/SkeletonInstance.h"
#include "support/ModelLibWriter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace tamsic;
using namespace tamsic::resources;
using namespace tamsic::scene;

// Builds one synthetic character in memory and runs it through two paths: written to disk and
// loaded again through the model folder, or turned directly into a skeleton and posed step by
// step. The character builder feeds both, with the vertex count deciding how heavy the meshes are.
// Each benchmark does its setup before the measured loop, takes its own wall-clock time around
// that loop, and derives its counters from the mean per iteration.
constexpr int BONES = 55;
constexpr int KEYS_PER_TRACK = 30;
// The step as a float for advancing the animation. The step share at the end of the posing
// benchmark divides by its own 0.016 literal, so the two must change together.
constexpr float STEP_SECONDS = 0.016f;

// Turns by angle about the y axis, then writes offset into row 3, column 0, which is the x
// translation when matrices multiply row vectors.
util::Matrix4 pose(float angle, float offset)
{
    util::Matrix4 matrix = util::matrixFromQuaternion(util::quaternionFromAxisAngle({0.0f, 1.0f, 0.0f}, angle));
    matrix(3, 0) = offset;
    return matrix;
}

// A skinned character of about a megabyte: 55 bones in a tree four deep, one looping animation with
// keys on every bone, and vertices with two texture sets and four influences in four meshes.
ModelData character(int vertexCount)
{
    ModelData data;
    data.version = MODEL_LIB_VERSION;
    data.name = "character";
    for (int b = 0; b < BONES; ++b) {
        BoneRecord bone;
        bone.name = "bone" + std::to_string(b);
        // Each bone has up to four children: bones 1 to 4 hang from bone 0, bones 5 to 8 from bone
        // 1, and bone 54 from bone 13. A parent's index is always lower than its child's, which
        // lets the skeleton be built in one forward pass.
        bone.parentIndex = b == 0 ? -1 : (b - 1) / 4;
        bone.boneId = b;
        bone.localMatrix = pose(0.1f * static_cast<float>(b), 1.0f);
        data.bones.push_back(bone);
    }
    AnimationRecord walk;
    walk.name = "walk";
    walk.length = 1.0f;
    walk.tracks.resize(BONES);
    for (AnimationTrackRecord& track : walk.tracks) {
        for (int k = 0; k < KEYS_PER_TRACK; ++k) {
            // The cast makes this a float division. Keys run from 0 to 29/30, about 0.967, so the
            // last one falls short of the animation's length of 1.
            const float time = static_cast<float>(k) / KEYS_PER_TRACK;
            track.times.push_back(time);
            track.keys.push_back(pose(time * 6.0f, 1.0f));
        }
    }
    data.animations.push_back(walk);
    for (int v = 0; v < vertexCount; ++v) {
        VertexRecord vertex;
        const float f = static_cast<float>(v);
        vertex.position = {std::sin(f), std::cos(f), f * 0.001f};
        vertex.normal = {0.0f, 1.0f, 0.0f};
        vertex.textureCoordinates = {{f * 0.01f, 0.5f}, {0.25f, 0.75f}};
        // The weights 0.1, 0.2, 0.3 and 0.4 add up to 1, and steps of seven keep the four bones
        // distinct. Vertex 50 gets bones 50, 2, 9 and 16.
        for (int i = 0; i < 4; ++i)
            vertex.influences.push_back({0.1f * static_cast<float>(i + 1), (v + i * 7) % BONES});
        data.vertices.push_back(vertex);
    }
    for (int m = 0; m < 4; ++m) {
        MeshRecord mesh;
        mesh.material.name = "skin" + std::to_string(m);
        mesh.material.effectFile = "character.fx";
        mesh.material.textureFiles = {"character.dds"};
        // With no vertices the condition fails at once, so the modulo by vertexCount is never
        // reached. Indices are stored in 16 bits, which limits vertexCount to 65536.
        for (int i = 0; i + 2 < vertexCount; i += 1)
            mesh.indices.push_back(static_cast<std::uint16_t>((i + m) % vertexCount));
        data.meshes.push_back(mesh);
    }
    return data;
}

// From the file to a built model through the model folder, each time anew.
void BM_LoadModelFile(benchmark::State& state)
{
    // The process id in the name keeps benchmark processes running side by side out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quarvel-scene-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "character.bpm").string();
    const testsupport::ModelLibWriter file = testsupport::ModelLibWriter().model(character(10000));
    if (!file.save(path)) {
        state.SkipWithError("could not write the model file");
        return;
    }
    const double megabytes = static_cast<double>(file.bytes().size()) / (1024.0 * 1024.0);

    graphics::RenderMode mode;
    mode.width = 640;
    mode.height = 480;
    graphics::RenderSystem renderSystem(mode);
    ResourceManager resources(renderSystem);
    ResourceFolder<Model> models(std::make_shared<ModelLoader>(renderSystem, resources));
    models.setPrefix(folder.string() + "/");

    constexpr int BASELINE_READS = 20;
    const auto baselineStart = std::chrono::steady_clock::now();
    // The buffer is declared inside the loop, so every read starts from an empty one.
    for (int i = 0; i < BASELINE_READS; ++i) {
        util::FileBuffer bytes;
        std::uint32_t size = 0;
        benchmark::DoNotOptimize(util::readFileToBuffer(path, bytes, size));
    }
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baselineStart;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Only asks whether the returned handle is still alive. Nothing is locked or kept, so this
        // loop holds no model from one load to the next.
        if (models.load("character.bpm").expired())
            state.SkipWithError("the model did not load");
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perLoad = spent.count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes().size()));
    // A mean load of 0.004 s for a 2 MB file gives 2 ms per MB.
    state.counters["MsPerMB"] = perLoad * 1000.0 / megabytes;
    // Divides by the mean of the baseline reads: if 20 reads took 40 ms, one took 2 ms, and a load
    // of 10 ms gives a ratio of 5.
    state.counters["RatioToFileRead"] = perLoad / (baseline.count() / BASELINE_READS);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);

// One fixed step of an animated character: the state moves on, the sampled pose goes into the
// instance's bones, the bones are posed and the 55 skinning matrices made.
void BM_PoseSkeleton(benchmark::State& state)
{
    // Posing needs only the bones and the animation, so the character is made without vertices.
    const ModelData data = character(0);
    auto skeleton = std::make_shared<Skeleton>();
    // Bones are added in record order, so a parent is already in the skeleton when its child looks
    // it up by index.
    for (const BoneRecord& record : data.bones) {
        const auto parent =
            record.parentIndex < 0 ? nullptr : skeleton->getBone(static_cast<std::size_t>(record.parentIndex));
        skeleton->addBone(
            std::make_shared<Bone>(record.name, record.boneId, parent, record.localMatrix, record.offsetMatrix));
    }
    skeleton->addAnimation(std::make_shared<Animation>(*skeleton, data.animations[0]));
    SkeletonInstance instance(skeleton);
    AnimationState walking(skeleton->getAnimation(0));
    // At 0.016 per step the animation's length of 1 is passed on the 63rd step, so without looping
    // a longer run would measure a finished animation.
    walking.setLoop(true);
    walking.setEnabled(true);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        walking.applyPose();
        walking.addTime(STEP_SECONDS);
        const Pose& current = walking.getCurrentPose();
        for (std::size_t b = 0; b < instance.getBoneCount(); ++b) {
            const std::shared_ptr<Bone>& bone = instance.getBone(b);
            // The pose is indexed by bone id, not by position in the instance. Both agree here
            // because the builder sets each id to the bone's index.
            const PoseEntry& entry = current[static_cast<std::size_t>(bone->getId())];
            if (entry.hasKeys)
                bone->setLocalMatrix(entry.matrix);
        }
        // Comes after all local matrices are set and before the skinning matrices are read, since
        // a bone's place depends on its parents.
        instance.updatePose();
        benchmark::DoNotOptimize(instance.getSkinningMatrices().data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perStep = spent.count() / static_cast<double>(state.iterations());
    // A mean of 80 microseconds per step gives 0.00008 / 0.016 * 100, or 0.5 percent.
    state.counters["StepSharePercent"] = perStep / 0.016 * 100.0;
}
BENCHMARK(BM_PoseSkeleton)->Unit(benchmark::kMicrosecond);

} // namespace
