#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUISystem.h"
#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "engine/scene/Projection.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "support/GameDataFiles.h"
#include "support/ScopedAudioMachine.h"
#include "support/ScopedGuiMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/ScopedPadMachine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

inline const std::string SOUND_MEDIA = "data/sounds/";

// The engine systems a game's screens run on, over the headless device, sound library and movie
// player, in the working folder, with the game context over them; made and released in the
// application's order, the machines reset on both sides. What a level's fixture needs beyond the
// window and the sound is chosen in the settings; it adds its own objects above the stack.
class EngineStack {
public:
    // The resource manager with its model and particle-system loaders and the particle engine, with
    // the shipped particle materials or none (the test adds its own); or none of them.
    enum class Scene { None, NoMaterials, ShippedMaterials };

    struct Settings {
        std::uint32_t width = 1024;
        std::uint32_t height = 768;
        // The sound project under data/sounds/; when a definition is given the sound library serves it
        // under that name, otherwise the project is read from the working folder.
        std::string soundProject;
        std::optional<platform::audio::ProjectDefinition> soundDefinition;
        bool music = false;
        Scene scene = Scene::None;
        // The game rules' file; none leaves the rules empty.
        std::string rulesFile;
        // The player's settings the context reads, when the level has them.
        qv::UserSettings* userSettings = nullptr;
        tamsic::util::ConfigFile* userSettingsFile = nullptr;
        // A 45 degree perspective camera in the context, as the play state sets it.
        bool perspective = false;
    };

    explicit EngineStack(const Settings& settings)
    {
        if (settings.soundDefinition) {
            platform::audio::AudioMachine machine;
            machine.projectFiles[SOUND_MEDIA + settings.soundProject] = *settings.soundDefinition;
            m_audioMachine.use(machine);
        }
        if (!settings.rulesFile.empty() && !rules.load(settings.rulesFile))
            throw std::runtime_error("the game rules did not load: " + settings.rulesFile);

        tamsic::graphics::RenderMode mode;
        mode.width = settings.width;
        mode.height = settings.height;
        render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        input = std::make_unique<tamsic::media::InputSystem>(*render);
        sound = std::make_unique<tamsic::media::SoundSystem>(SOUND_MEDIA, tamsic::media::SoundMode::Enabled);
        if (!sound->loadProject(settings.soundProject))
            throw std::runtime_error("the sound project did not load: " + settings.soundProject);
        if (settings.music)
            music = std::make_unique<tamsic::media::MusicSystem>(*sound);
        if (settings.scene != Scene::None)
            makeScene(settings.scene);
        gui = std::make_unique<tamsic::gui::GUISystem>(*render, input.get(), sound.get());

        qv::GameContext::Systems systems;
        systems.renderSystem = render.get();
        systems.inputSystem = input.get();
        systems.soundSystem = sound.get();
        systems.musicSystem = music.get();
        systems.guiSystem = gui.get();
        systems.particleSystemEngine = particles.get();
        systems.resourceManager = resources.get();
        systems.gameRules = &rules;
        systems.userSettingsFile = settings.userSettingsFile;
        systems.userSettings = settings.userSettings;
        context = std::make_unique<qv::GameContext>(systems);
        if (settings.perspective)
            tamsic::scene::makePerspectiveFov(context->m_projectionMatrix, 0.7853982f, 1.0f, 1.0f, 4000.0f,
                                              tamsic::util::Handedness::Right, tamsic::util::DepthRange::ZeroToOne);
    }

    ~EngineStack()
    {
        context.reset();
        gui.reset();
        particles.reset();
        particleLoader.reset();
        resources.reset();
        music.reset();
        sound.reset();
        input.reset();
        render.reset();
    }

    EngineStack(const EngineStack&) = delete;
    EngineStack& operator=(const EngineStack&) = delete;

    // How often the event was started since the project was loaded.
    int starts(const std::string& path) const
    {
        int count = 0;
        for (const auto& instance : sound->getEventSystem()->getInstances(path))
            count += instance->getStartCount();
        return count;
    }

    // The last value a started instance of the event got for the parameter, or -1.
    float parameter(const std::string& path, const std::string& name) const
    {
        float value = -1.0f;
        for (const auto& instance : sound->getEventSystem()->getInstances(path))
            if (instance->getStartCount() > 0)
                instance->getParameterValue(name, value);
        return value;
    }

    // Some instance of the event is playing now.
    bool isPlaying(const std::string& path) const
    {
        for (const auto& instance : sound->getEventSystem()->getInstances(path))
            if (instance->isPlaying())
                return true;
        return false;
    }

private:
    // First, so the systems go before the machines they ran on are set back.
    ScopedHeadlessMachine m_headless;
    ScopedGuiMachine m_guiMachine;
    ScopedAudioMachine m_audioMachine;
    ScopedPadMachine m_pads;

public:
    tamsic::util::ConfigFile rules;
    std::unique_ptr<tamsic::graphics::RenderSystem> render;
    std::unique_ptr<tamsic::media::InputSystem> input;
    std::unique_ptr<tamsic::media::SoundSystem> sound;
    std::unique_ptr<tamsic::media::MusicSystem> music;
    std::unique_ptr<tamsic::resources::ResourceManager> resources;
    tamsic::particles::EmitterCreatorRegistry emitterCreators;
    tamsic::particles::AffectorCreatorRegistry affectorCreators;
    std::shared_ptr<tamsic::particles::ParticleSystemLoader> particleLoader;
    std::unique_ptr<tamsic::particles::ParticleSystemEngine> particles;
    std::unique_ptr<tamsic::gui::GUISystem> gui;
    std::unique_ptr<qv::GameContext> context;

private:
    void makeScene(Scene scene)
    {
        copyErrorResources();
        resources = std::make_unique<tamsic::resources::ResourceManager>(*render);
        tamsic::scene::ModelLoader::installFolder(*render, *resources);
        tamsic::particles::registerParticleCreators(emitterCreators, affectorCreators);
        particleLoader = tamsic::particles::ParticleSystemLoader::installFolder(*resources);
        particleLoader->setEmitterCreators(&emitterCreators);
        particleLoader->setAffectorCreators(&affectorCreators);
        particles = std::make_unique<tamsic::particles::ParticleSystemEngine>(*render);
        if (scene == Scene::ShippedMaterials)
            tamsic::particles::loadParticleMaterials("data/particles/particle_materials.psm", *resources, *particles);
    }
};

} // namespace testsupport
