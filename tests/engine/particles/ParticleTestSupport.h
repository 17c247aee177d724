/*
 * Builds the inputs and the engine surroundings that particle tests share. Settings come either as
 * a ready EmitterSettings value, or as Lua text that EmitterLua assembles key by key and systemLua
 * wraps into a whole particle-system table, which a test can write to disk and load. The fixture
 * copies files into place, builds a render system, then a resource manager on top of it, and
 * connects the particle loader to its own creator registries. Teardown runs the other way round,
 * because the later objects refer to the earlier ones.
 */
#pragma once

#include "engine/core/FileAccess.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/particles/EmitterSettings.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/HeadlessMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::particles::test {

using testsupport::LogCapture;

// Written whole and renamed into place: tests of one binary run side by side in one folder.
inline void writeTextFile(const std::string& path, const std::string& text)
{
    // A failed ASSERT returns from this helper alone. The calling test runs on, with the failure
    // recorded.
    ASSERT_TRUE(testsupport::writeDataFile(path, text));
}

// An emitter that emits for ever at 10 particles a second from the origin, straight up, particles
// living 1 s; a test changes what it is about.
inline EmitterSettings steadySettings()
{
    EmitterSettings settings;
    settings.materialName = "spark";
    // At 10 particles a second living 1 s, about 10 are alive at once, so this limit stays out of
    // play until a test raises the rate or the lifetime tenfold.
    settings.maxNumParticles = 100;
    settings.emissionRate = 10.0f;
    // Each min and max pair below is set equal, which leaves a random pick between them a single
    // possible value.
    settings.minDuration = settings.maxDuration = 1000.0f;
    settings.direction = {0.0f, 1.0f, 0.0f};
    settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 1.0f;
    settings.particleMinVelocity = settings.particleMaxVelocity = 1.0f;
    settings.particleMinSize = settings.particleMaxSize = 1.0f;
    settings.particleMinMass = settings.particleMaxMass = 1.0f;
    settings.particleMinStartColor = settings.particleMaxStartColor = {1.0f, 1.0f, 1.0f, 1.0f};
    return settings;
}

// The keys of one emitter table of a particle-system file, each replaceable or removable by name.
class EmitterLua {
public:
    // Values are Lua source pasted in as they stand, so a string carries its own inner quotes:
    // 'spark' with them is a string, without them a variable name.
    EmitterLua()
        : m_keys{{"emitterType", "'Point'"},        {"materialName", "'spark'"},
                 {"maxNumParticles", "100"},        {"emissionRate", "10"},
                 {"minDuration", "1000"},           {"maxDuration", "1000"},
                 {"minRepeatDelay", "0"},           {"maxRepeatDelay", "0"},
                 {"particleMinTimeToLive", "1"},    {"particleMaxTimeToLive", "1"},
                 {"particleMinVelocity", "1"},      {"particleMaxVelocity", "1"},
                 {"particleMinRotation", "0"},      {"particleMaxRotation", "0"},
                 {"particleMinSize", "1"},          {"particleMaxSize", "1"},
                 {"particleMinMass", "1"},          {"particleMaxMass", "1"},
                 {"angle", "0"},                    {"position", "{0, 0, 0}"},
                 {"direction", "{0, 1, 0}"},        {"particleMinStartColor", "{1, 1, 1, 1}"},
                 {"particleMaxStartColor", "{1, 1, 1, 1}"}, {"isParticlesOriented", "false"},
                 {"customInitParameters", "{}"}}
    {
    }

    // Replaces the value where the key already stands, or appends a new key, so a key appears once
    // in the table. Returns the object for chaining, as in EmitterLua().set("angle",
    // "30").remove("direction").
    EmitterLua& set(const std::string& key, const std::string& value)
    {
        for (auto& entry : m_keys)
            if (entry.first == key) {
                entry.second = value;
                return *this;
            }
        m_keys.emplace_back(key, value);
        return *this;
    }

    // Leaves the key out of the text altogether, for tests of absent values. An unknown key
    // changes nothing.
    EmitterLua& remove(const std::string& key)
    {
        std::erase_if(m_keys, [&key](const auto& entry) { return entry.first == key; });
        return *this;
    }

    // Writes "{ key = value, key = value, }". Lua accepts the comma before the closing brace, so
    // the last entry needs no special case, and with no keys the result is "{ }".
    std::string text() const
    {
        std::string text = "{ ";
        for (const auto& [key, value] : m_keys)
            text += key + " = " + value + ", ";
        return text + "}";
    }

private:
    std::vector<std::pair<std::string, std::string>> m_keys;
};

// Each emitter is a complete table such as EmitterLua::text() gives: one "{ }" yields
// "particleSystem = { emitters = { { }, } }". The emitters get their outer braces here, but
// affectors is pasted as is and must bring its own.
inline std::string systemLua(const std::vector<std::string>& emitters, const std::string& affectors = "")
{
    std::string text = "particleSystem = { emitters = { ";
    for (const std::string& emitter : emitters)
        text += emitter + ", ";
    text += "}";
    if (!affectors.empty())
        text += ", affectors = " + affectors;
    return text + " }\n";
}

// A headless render system and a resource manager with the model and particle-system folders and the engine's
// emitter and affector creators.
class ParticleResourceTest : public ::testing::Test {
protected:
    // The files are copied before the render system and the resource manager are built, so they
    // are there for whatever loads them. A derived fixture calls this first, as the members are
    // null until then.
    void SetUp() override
    {
        testsupport::copyErrorResources();
        testsupport::copyGameDataFile("data/shaders/default_particle.fx");
        graphics::RenderMode mode;
        mode.width = 640;
        mode.height = 480;
        m_renderSystem = std::make_unique<graphics::RenderSystem>(mode);
        m_resources = std::make_unique<resources::ResourceManager>(*m_renderSystem);
        scene::ModelLoader::installFolder(*m_renderSystem, *m_resources);
        registerParticleCreators(m_emitterCreators, m_affectorCreators);
        m_loader = ParticleSystemLoader::installFolder(*m_resources);
        // The loader is handed the addresses of this fixture's registries, so they must outlive
        // its use of them.
        m_loader->setEmitterCreators(&m_emitterCreators);
        m_loader->setAffectorCreators(&m_affectorCreators);
    }

    // The resource manager was built on a reference to the render system and has to go first. A
    // derived fixture releases its own graphics objects before calling this.
    void TearDown() override
    {
        m_resources.reset();
        m_renderSystem.reset();
    }

    platform::gfx::Device& device() const { return *m_renderSystem->getDevice(); }

    // Declared first, so it is constructed before the members below and destroyed after them.
    testsupport::ScopedHeadlessMachine m_headless;
    std::unique_ptr<graphics::RenderSystem> m_renderSystem;
    std::unique_ptr<resources::ResourceManager> m_resources;
    EmitterCreatorRegistry m_emitterCreators;
    AffectorCreatorRegistry m_affectorCreators;
    std::shared_ptr<ParticleSystemLoader> m_loader;
};

} // namespace tamsic::particles::test
