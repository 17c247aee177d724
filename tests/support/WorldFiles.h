/*
 * Builds small but complete sets of game data under "data/", from single files up to a whole city
 * or globe. The single-file writers turn a few parameters into a binary model or a short text and
 * pass it to writeFile, which throws on failure. The set writers combine them, and the files refer
 * to each other by name: a location names models, clips, bones and effects, an effect names a
 * model, a clip or a particle system, and a model names its shader. A name changed in one writer
 * must therefore change in the others that mention it.
 */
#pragma once

#include "engine/scene/ModelData.h"
#include "support/GameDataFiles.h"
#include "support/ModelLibWriter.h"

#include <stdexcept>
#include <string>
#include <vector>

// Writers of the world's data files (models, shaders, particle systems, effects) for tests and
// benchmarks that make their own small worlds.
namespace testsupport::world {

// The length serves both as the animation's length and as the time of its last key.
struct ClipShape {
    std::string name;
    float length = 1.0f;
};

// A model with one triangle drawn with the given shader, a chain of bones and the clips.
struct ModelShape {
    // Callers fill this struct with positional braces, so the order clips, bones, shader must
    // stay; leaving out the later ones keeps their defaults.
    std::vector<ClipShape> clips;
    std::vector<std::string> bones{"root"};
    std::string shader = "world.fx";
};

// Builds the model in memory only; writeModel turns it into bytes and stores it. Every shape gets
// the same triangle, so shapes differ just in name, shader, bones and clips.
inline tamsic::scene::ModelData modelData(const std::string& name, const ModelShape& shape)
{
    using namespace tamsic::scene;
    ModelData data;
    data.version = MODEL_LIB_VERSION;
    data.name = name;
    for (int i = 0; i < 3; ++i) {
        VertexRecord vertex;
        // Gives the corners (0,0), (1,1) and (2,0), a triangle with a real area.
        vertex.position = {static_cast<float>(i), static_cast<float>(i % 2), 0.0f};
        vertex.normal = {0.0f, 0.0f, 1.0f};
        vertex.influences = {{1.0f, 0}};
        data.vertices.push_back(vertex);
    }
    MeshRecord mesh;
    mesh.indices = {0, 1, 2};
    mesh.material.name = name;
    mesh.material.effectFile = shape.shader;
    data.meshes = {mesh};
    for (std::size_t b = 0; b < shape.bones.size(); ++b) {
        BoneRecord bone;
        bone.name = shape.bones[b];
        // Each bone hangs from the one before it and the first gets parent -1. For {"root",
        // "chimney"} the parents are -1 and 0.
        bone.parentIndex = static_cast<std::int32_t>(b) - 1;
        bone.boneId = static_cast<std::int32_t>(b);
        data.bones.push_back(bone);
    }
    for (const ClipShape& clip : shape.clips) {
        AnimationRecord animation;
        animation.name = clip.name;
        animation.length = clip.length;
        // One track for each bone, in bone order, so the tracks line up with data.bones.
        animation.tracks.resize(shape.bones.size());
        for (AnimationTrackRecord& track : animation.tracks) {
            // Two equal keys, at the start and the end, give the clip its full length while
            // nothing moves: a clip of length 2 has keys at 0 and 2.
            track.times = {0.0f, clip.length};
            track.keys = {tamsic::util::Matrix4{}, tamsic::util::Matrix4{}};
        }
        data.animations.push_back(animation);
    }
    return data;
}

// Throwing stops the test at the file that could not be written, rather than at a later load that
// misses it.
inline void writeFile(const std::string& path, const std::string& text)
{
    if (!testsupport::writeDataFile(path, text))
        throw std::runtime_error("cannot write " + path);
}

inline void writeModel(const std::string& name, const ModelShape& shape)
{
    const std::vector<std::uint8_t> bytes = testsupport::writeModelLib(modelData(name, shape));
    writeFile("data/models/" + name, std::string(bytes.begin(), bytes.end()));
}

// Writes a minimal effect text with one technique and an empty pass; the name must carry its ".fx"
// ending, as it is used unchanged.
inline void writeShader(const std::string& name)
{
    writeFile("data/shaders/" + name, "float time;\ntechnique Main { pass P0 { } }\n");
}

// A particle system of one point emitter with the "spark" material.
inline void writeParticleSystem(const std::string& name)
{
    writeFile("data/particles/" + name,
              "particleSystem = { emitters = { { emitterType = 'Point', materialName = 'spark', maxNumParticles = 10, "
              "emissionRate = 10, minDuration = 1000, maxDuration = 1000, minRepeatDelay = 0, maxRepeatDelay = 0, "
              "particleMinTimeToLive = 1, particleMaxTimeToLive = 1, particleMinVelocity = 1, "
              "particleMaxVelocity = 1, particleMinRotation = 0, particleMaxRotation = 0, particleMinSize = 1, "
              "particleMaxSize = 1, particleMinMass = 1, particleMaxMass = 1, angle = 0, position = {0, 0, 0}, "
              "direction = {0, 1, 0}, particleMinStartColor = {1, 1, 1, 1}, particleMaxStartColor = {1, 1, 1, 1}, "
              "isParticlesOriented = false, customInitParameters = {} } } }\n");
}

// An effect of the duration, optionally with an animated model and a particle system.
inline void writeEffect(const std::string& name, float duration, const std::string& skeleton = "",
                        const std::string& animation = "", const std::string& particles = "")
{
    std::string text = "effect = { duration = " + std::to_string(duration);
    // The animation is written only together with a skeleton; given alone it is dropped.
    if (!skeleton.empty())
        text += ", skeleton = '" + skeleton + "', animation = '" + animation + "'";
    // The particle system runs from 0 to the effect's whole duration, so a 10-second effect ends
    // it at 10.
    if (!particles.empty())
        text += ", particleSystems = { { particleSystem = '" + particles + "', startTime = 0, endTime = " +
                std::to_string(duration) + " } }";
    writeFile("data/effects/" + name, text + " }\n");
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
inline const std::vector<std::string>& fixedEffectFiles()
{
    static const std::vector<std::string> files = {"tombstone_transition.pe", "death_explosion.pe", "kill_effect.pe",
                                                   "contender_effect.pe",     "foe_effect.pe",       "spawn_effect.pe",
                                                   "res_effect.pe"};
    return files;
}

// These names have no file ending, unlike the globe's; writeCityModels appends ".bpm" to them.
inline const std::vector<std::string>& shieldModelNames()
{
    static const std::vector<std::string> names = {"shield_spawn_norrsken", "shield_spawn_sphere",
                                                   "shield_idle_norrsken",  "shield_idle_sphere",
                                                   "shield_die_norrsken",   "shield_die_sphere"};
    return names;
}

// Every city state clip of the small test cities, one second each.
inline std::vector<ClipShape> cityClips(bool withIdle2)
{
    std::vector<ClipShape> clips;
    for (const char* name : {"idle0", "idle1", "hit0", "hit1", "transition0", "transition1", "random0", "win", "lose",
                             "ghosttransition", "talk"})
        clips.push_back({name, 1.0f});
    // Eleven clips without "idle2", twelve with it.
    if (withIdle2)
        clips.push_back({"idle2", 1.0f});
    return clips;
}

// The models a city, the globe and the shield read: "base" has no "idle2" and a bone for the smoke
// effect, its child "tower" has every idle.
inline void writeCityModels()
{
    // The "chimney" bone is the one locText attaches the smoke effect to, so it must stay in this
    // model.
    writeModel("base.bpm", {cityClips(false), {"root", "chimney"}});
    writeModel("tower.bpm", {cityClips(true)});
    writeModel("tombstone.bpm", {{{"spawn", 1.0f}, {"idle", 1.0f}}, {"root"}, "tombstone.fx"});
    writeModel("emblem.bpm", {{{"spawn", 0.5f}, {"idle", 1.0f}}, {"root"}, "emblem.fx"});
    // The "fade" clip lasts 6 seconds, the same as the tombstone transition effect that plays it
    // in writeFixedEffects.
    writeModel("tombstone_fx.bpm", {{{"fade", 6.0f}}, {"root"}, "tombstone_fx.fx"});
    writeModel("dpc_dead_city_halo.bpm", {{{"spawn", 1.0f}, {"idle", 2.0f}}, {"root", "bone4"}, "halo.fx"});
    for (const std::string& name : shieldModelNames())
        writeModel(name + ".bpm", {{{"play", 1.0f}}, {"root"}, "shield.fx"});
    for (const char* shader : {"tombstone.fx", "emblem.fx", "tombstone_fx.fx", "halo.fx", "shield.fx"})
        writeShader(shader);
    writeParticleSystem("dpc_dead_city_halo.ps");
    writeParticleSystem("smoke.ps");
}

// The seven fixed effects, the tombstone transition with an animated model.
inline void writeFixedEffects()
{
    for (const std::string& file : fixedEffectFiles())
        if (file == "tombstone_transition.pe")
            writeEffect(file, 6.0f, "tombstone_fx.bpm", "fade");
        else
            writeEffect(file, 1.0f);
    // Not one of the fixed effects: locText names this file for the city's smoke, and the
    // "smoke.ps" it uses comes from writeCityModels.
    writeEffect("city_smoke.pe", 10.0f, "", "", "smoke.ps");
}

// Returns the location text for a base model with a "tower" child. A different base model must
// bring the clips mapped here, from "idle0" to "ghosttransition", and a "chimney" bone for the
// smoke, which is tied to the "idle1" clip. The tower's map has "idle2" but no random idle or
// ghost transition.
inline std::string locText(float chance, const std::string& baseModel = "base.bpm")
{
    return "city = { curveLaunchDistance = 1, curveCityHitDistance = 2, curveCityHitDistanceShield = 3,\n"
           "  tombstoneEmblemModel = 'emblem.bpm', randomAnimationChance = " +
           std::to_string(chance) +
           ",\n"
           "  models = {\n"
           "    base = { modelFile = '" +
           baseModel +
           "', childModels = { 'tower' }, animationClips = { idle0 = 'idle0', idle1 = 'idle1',\n"
           "      hit0 = 'hit0', hit1 = 'hit1', transition0 = 'transition0', transition1 = 'transition1',\n"
           "      random_idle0_0 = 'random0', win = 'win', lose = 'lose', ghosttransition = 'ghosttransition' } },\n"
           "    tower = { modelFile = 'tower.bpm', animationClips = { idle0 = 'idle0', idle1 = 'idle1', idle2 = 'idle2',\n"
           "      hit0 = 'hit0', hit1 = 'hit1', transition0 = 'transition0', transition1 = 'transition1', win = 'win',\n"
           "      lose = 'lose' } },\n"
           "  },\n"
           "  effects = { smoke = { effectFile = 'city_smoke.pe', skeleton = 'base', bone = 'chimney',\n"
           "                        animationClips = { 'idle1' } } },\n"
           "}\n";
}

inline void writeLocation(int cityId, float chance, const std::string& baseModel = "base.bpm")
{
    // File numbers start at 1 while ids start at 0, so city 0 is written to location_1.loc.
    writeFile("data/locations/location_" + std::to_string(cityId + 1) + ".loc", locText(chance, baseModel));
}

// Writes everything a city of the id needs.
inline void writeCityData(int cityId, float chance)
{
    // The location keeps the default "base.bpm", which writeCityModels has just written. A test
    // that wants another base model calls writeLocation with its name and writes that model
    // itself.
    writeCityModels();
    writeFixedEffects();
    writeLocation(cityId, chance);
}

inline const std::vector<std::string>& globeModelNames()
{
    static const std::vector<std::string> names = {"globe.bpm",         "halo.bpm",          "halo_clouds.bpm",
                                                   "moving_clouds.bpm", "globe_islands.bpm", "fog.bpm"};
    return names;
}

// With the shift by one in writeLocation, these ids give location files 1, 2, 9, 10, 11 and 12.
inline const std::vector<int>& precachedCityIds()
{
    static const std::vector<int> ids = {0, 1, 8, 9, 10, 11};
    return ids;
}

// The globe's six models (each with a looping "spin" and its own shader), and every precached city.
inline void writeGlobeData()
{
    // The city models and fixed effects are shared by every city, so they are written once, and
    // the loop at the end adds only a location for each id.
    writeCityModels();
    writeFixedEffects();
    for (const std::string& name : globeModelNames()) {
        // Cuts the four characters of ".bpm" before adding the new ending, so "fog.bpm" gets
        // "fog.fx". A name in the globe list must keep that ending for this to work.
        const std::string shader = name.substr(0, name.size() - 4) + ".fx";
        writeModel(name, {{{"spin", 4.0f}}, {"root"}, shader});
        writeShader(shader);
    }
    // A chance of 0 is written into each location as its randomAnimationChance.
    for (const int id : precachedCityIds())
        writeLocation(id, 0.0f);
}

} // namespace testsupport::world
