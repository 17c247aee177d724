#pragma once

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "game/context/GameContext.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gui/GuiMachine.h"
#include "support/GameDataFiles.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport::world {

const std::string SHIELD_UP = "global/sfx/gui/ShieldUp";
const std::string SHIELD_DOWN = "global/sfx/gui/ShieldDown";
const std::string LOCATION_DEATH = "global/sfx/gui/LocationDeath";
const std::string FILL_RESOURCES = "global/sfx/dpc/FillResources";

// The engine systems a world runs on, over the headless device, sound library and movie player, in
// the working folder, with the game context over them: a sound project with the world's events, the
// "spark" particle material, and empty game rules. Made and released in the application's order.
// Systems above the world name the further events they play.
class WorldSystems {
public:
    explicit WorldSystems(const std::vector<std::string>& moreEvents = {})
    {
        platform::gfx::HeadlessMachine::reset();
        copyErrorResources();
        platform::audio::ProjectDefinition project;
        project.groups = {"global/sfx/gui", "global/sfx/dpc"};
        project.events = {{SHIELD_UP, "master", 8, 1.0f, {}},
                          {SHIELD_DOWN, "master", 8, 1.0f, {}},
                          {LOCATION_DEATH, "master", 8, 1.0f, {"Location"}},
                          {FILL_RESOURCES, "master", 8, 1.0f, {"Intensity"}}};
        for (const std::string& path : moreEvents)
            project.events.push_back({path, "master", 8, 1.0f, {}});
        platform::audio::AudioMachine machine;
        machine.projectFiles["data/sounds/master/World.fev"] = project;
        platform::audio::setAudioMachine(machine);

        tamsic::graphics::RenderMode mode;
        mode.width = 1024;
        mode.height = 768;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        m_input = std::make_unique<tamsic::InputSystem>(*m_render);
        m_sound = std::make_unique<tamsic::SoundSystem>("data/sounds/", true);
        if (!m_sound->loadProject("master/World.fev"))
            throw std::runtime_error("the world's sound project did not load");
        m_resources = std::make_unique<tamsic::ResourceManager>(*m_render);
        tamsic::scene::ModelLoader::installFolder(*m_render, *m_resources);
        tamsic::graphics::registerParticleCreators(m_emitterCreators, m_affectorCreators);
        auto loader = tamsic::graphics::ParticleSystemLoader::installFolder(*m_resources);
        loader->setEmitterCreators(&m_emitterCreators);
        loader->setAffectorCreators(&m_affectorCreators);
        m_particles = std::make_unique<tamsic::graphics::ParticleSystemEngine>(*m_render);
        tamsic::graphics::ParticleMaterialDef material;
        material.name = "spark";
        m_particles->addMaterial(std::make_shared<tamsic::graphics::ParticleMaterial>(
            material, std::weak_ptr<tamsic::graphics::Shader>{}, std::weak_ptr<tamsic::graphics::Texture2D>{}, 100));
        m_gui = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
        m_rules = std::make_unique<tamsic::ConfigFile>();

        qv::GameContext::Systems systems;
        systems.renderSystem = m_render.get();
        systems.inputSystem = m_input.get();
        systems.soundSystem = m_sound.get();
        systems.guiSystem = m_gui.get();
        systems.particleSystemEngine = m_particles.get();
        systems.resourceManager = m_resources.get();
        systems.gameRules = m_rules.get();
        m_context = std::make_unique<qv::GameContext>(systems);
    }

    ~WorldSystems()
    {
        m_context.reset();
        m_gui.reset();
        m_particles.reset();
        m_resources.reset();
        m_sound.reset();
        m_input.reset();
        m_render.reset();
        platform::gfx::HeadlessMachine::reset();
        platform::audio::resetAudioMachine();
        platform::gui::GuiMachine::reset();
    }

    WorldSystems(const WorldSystems&) = delete;
    WorldSystems& operator=(const WorldSystems&) = delete;

    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::InputSystem> m_input;
    std::unique_ptr<tamsic::SoundSystem> m_sound;
    std::unique_ptr<tamsic::ResourceManager> m_resources;
    tamsic::graphics::EmitterCreatorRegistry m_emitterCreators;
    tamsic::graphics::AffectorCreatorRegistry m_affectorCreators;
    std::unique_ptr<tamsic::graphics::ParticleSystemEngine> m_particles;
    std::unique_ptr<tamsic::gui::GUISystem> m_gui;
    std::unique_ptr<tamsic::ConfigFile> m_rules;
    std::unique_ptr<qv::GameContext> m_context;
};

} // namespace testsupport::world
