#pragma once

#include "engine/core/Random.h"
#include "engine/gui/GUI.h"
#include "game/shared/Player.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gui/MovieView.h"
#include "support/LogCapture.h"
#include "support/WorldFiles.h"
#include "support/WorldSystems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

using namespace testsupport::world;

// The world's systems in a folder of the test's own (each test runs as its own process, so it may
// change its working folder), with the panel movie and the shared shader in place. Tests write the
// other data files they need.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* const info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_home = std::filesystem::current_path();
        const std::filesystem::path folder = m_home / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        testsupport::copyGameDataFile("data/gui/CityInfo.gfx");
        writeShader("world.fx");
        std::filesystem::create_directories("data/models");
        tamsic::util::seedRandom(7);
        m_systems = std::make_unique<WorldSystems>();
        m_render = m_systems->render.get();
        m_sound = m_systems->sound.get();
        m_resources = m_systems->resources.get();
        m_particles = m_systems->particles.get();
        m_gui = m_systems->gui.get();
        m_rules = &m_systems->rules;
        m_context = m_systems->context.get();
    }

    void TearDown() override
    {
        releaseWorld();
        m_systems.reset();
        std::filesystem::current_path(m_home);
    }

    // Tests that own world objects release them here, before the systems go.
    virtual void releaseWorld() {}

    platform::gfx::Device& device() const { return *m_render->getDevice(); }

    // The draws the function makes inside one scene, the device's records cleared first.
    template <typename Draw>
    const std::vector<platform::gfx::DrawCall>& drawsOf(Draw draw)
    {
        device().clearRecords();
        m_render->beginScene();
        draw();
        m_render->endScene();
        return device().draws();
    }

    // Every start of the event so far.
    int soundStarts(const std::string& path) const { return m_systems->starts(path); }

    float soundParameter(const std::string& path, const std::string& name) const
    {
        return m_systems->parameter(path, name);
    }

    // The Error lines so far, one a line, for failure messages.
    std::string errors() const
    {
        std::string text;
        for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
            text += std::string(line.begin(), line.end()) + "\n";
        return text;
    }

    // The float a shader was last given under the name, or -1.
    static float shaderFloat(const std::shared_ptr<const platform::gfx::ShaderEffect>& effect, const std::string& name)
    {
        const platform::gfx::ShaderEffect::Value* const value = effect ? effect->parameter(name) : nullptr;
        return value != nullptr && std::holds_alternative<float>(*value) ? std::get<float>(*value) : -1.0f;
    }

    std::filesystem::path m_home;
    testsupport::LogCapture m_log;
    std::unique_ptr<WorldSystems> m_systems;
    tamsic::graphics::RenderSystem* m_render = nullptr;
    tamsic::media::SoundSystem* m_sound = nullptr;
    tamsic::resources::ResourceManager* m_resources = nullptr;
    tamsic::particles::ParticleSystemEngine* m_particles = nullptr;
    tamsic::gui::GUISystem* m_gui = nullptr;
    tamsic::util::ConfigFile* m_rules = nullptr;
    qv::GameContext* m_context = nullptr;
};

} // namespace worldtest
