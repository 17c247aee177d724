#pragma once

#include "ControllerTestSupport.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "engine/scene/Projection.h"
#include "game/context/GameContext.h"
#include "game/puzzleview/PuzzleController.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gui/GuiMachine.h"
#include "platform/gui/MovieView.h"
#include "platform/input/PadMachine.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/MovieCalls.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace viewtest {

const std::string SOUND_MEDIA = "data/sounds/";
const std::string SOUND_PROJECT = "master/PuzzleViewTest.fev";

// Every event the puzzle view and its block visuals play, as the sound designer would name them.
inline std::vector<std::string> viewSoundEvents()
{
    return {"global/sfx/puzzle/PuzzleRowMove",       "global/sfx/puzzle/BlockSpawn",
            "global/sfx/puzzle/PuzzleFillDrop",      "global/sfx/puzzle/BoardClear",
            "global/sfx/puzzle/ChainCombo",          "global/sfx/puzzle/PuzzleCombo",
            "global/sfx/puzzle/StarSegmentTransformed", "global/sfx/puzzle/LineCombo",
            "global/sfx/puzzle/PuzzleRowGrab",       "global/sfx/puzzle/PuzzleRowPlace",
            "global/sfx/puzzle/PuzzleMarkerMove",    "global/sfx/puzzle/PuzzleRowMouseMove",
            "global/sfx/rsa/PuzzleLockRowLocked",    "global/sfx/dpc/PoisonBlockHighlight",
            "global/sfx/dpc/PoisonBlockAppears",     "global/sfx/dpc/PoisonBlockTurnsFresh",
            "global/sfx/dpc/PoisonBlockTransformed", "global/sfx/dpc/PoisonBlockTransformedFresh"};
}

// Copies one folder of the project's data into the working directory, where the engine looks.
inline void copyGameDataFolder(const std::string& folder)
{
    const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.is_regular_file())
            testsupport::copyGameDataFile(folder + "/" + entry.path().filename().string());
}

inline void copyViewData()
{
    for (const char* folder : {"data/models", "data/textures", "data/shaders", "data/particles", "data/effects",
                               "data/gui"})
        copyGameDataFolder(folder);
}

// While it lives the process works in a folder of its own, where a test may take data files away
// without touching the tests that run beside it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_home(std::filesystem::current_path()),
          m_folder(m_home / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(m_home);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path m_home;
    std::filesystem::path m_folder;
};

// The engine systems a puzzle view runs on, all headless, over the game's own data files: a 1200 x 1200
// window, a camera at the origin looking down -z at the board, a sound project with every event of the
// view, and the game context pointing at them.
class ViewSystems {
public:
    explicit ViewSystems(bool copyData = true)
    {
        platform::gfx::HeadlessMachine::reset();
        platform::gui::GuiMachine::reset();
        if (copyData)
            copyViewData();
        testsupport::copyErrorResources();
        platform::audio::AudioMachine machine;
        platform::audio::ProjectDefinition project;
        project.categories = {"sfx"};
        for (const std::string& path : viewSoundEvents())
            project.events.push_back({path, "sfx", 64, 1.0f, {"Chain", "ComboSize"}});
        machine.projectFiles[SOUND_MEDIA + SOUND_PROJECT] = project;
        platform::audio::setAudioMachine(machine);

        tamsic::graphics::RenderMode mode;
        mode.width = 1200;
        mode.height = 1200;
        render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        input = std::make_unique<tamsic::InputSystem>(*render);
        sound = std::make_unique<tamsic::SoundSystem>(SOUND_MEDIA, true);
        // The benchmarks share this fixture, so a failure is thrown rather than expected.
        if (!sound->loadProject(SOUND_PROJECT))
            throw std::runtime_error("the test sound project does not load");
        resources = std::make_unique<tamsic::ResourceManager>(*render);
        tamsic::scene::ModelLoader::installFolder(*render, *resources);
        tamsic::graphics::registerParticleCreators(emitterCreators, affectorCreators);
        particleLoader = tamsic::graphics::ParticleSystemLoader::installFolder(*resources);
        particleLoader->setEmitterCreators(&emitterCreators);
        particleLoader->setAffectorCreators(&affectorCreators);
        particles = std::make_unique<tamsic::graphics::ParticleSystemEngine>(*render);
        tamsic::graphics::loadParticleMaterials("data/particles/particle_materials.psm", *resources, *particles);
        gui = std::make_unique<tamsic::gui::GUISystem>(*render, input.get(), sound.get());

        qv::GameContext::Systems systems;
        systems.renderSystem = render.get();
        systems.inputSystem = input.get();
        systems.soundSystem = sound.get();
        systems.guiSystem = gui.get();
        systems.particleSystemEngine = particles.get();
        systems.resourceManager = resources.get();
        systems.gameRules = &rules;
        context = std::make_unique<qv::GameContext>(systems);
        tamsic::scene::makePerspectiveFov(context->m_projectionMatrix, 0.7853982f, 1.0f, 1.0f, 4000.0f, true, true);
    }

    ~ViewSystems()
    {
        context.reset();
        gui.reset();
        particles.reset();
        particleLoader.reset();
        resources.reset();
        sound.reset();
        input.reset();
        render.reset();
        platform::input::padMachine::reset();
        platform::gfx::HeadlessMachine::reset();
        platform::audio::resetAudioMachine();
        platform::gui::GuiMachine::reset();
    }

    // How often the event was started since the project was loaded.
    int starts(const std::string& path) const
    {
        int count = 0;
        for (const auto& instance : sound->getEventSystem()->getInstances(path))
            count += instance->getStartCount();
        return count;
    }

    // The events started at least once, by path.
    std::vector<std::string> startedEvents() const
    {
        std::vector<std::string> started;
        for (const std::string& path : viewSoundEvents())
            if (starts(path) > 0)
                started.push_back(path);
        return started;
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

    tamsic::ConfigFile rules;
    std::unique_ptr<tamsic::graphics::RenderSystem> render;
    std::unique_ptr<tamsic::InputSystem> input;
    std::unique_ptr<tamsic::SoundSystem> sound;
    std::unique_ptr<tamsic::ResourceManager> resources;
    tamsic::graphics::EmitterCreatorRegistry emitterCreators;
    tamsic::graphics::AffectorCreatorRegistry affectorCreators;
    std::shared_ptr<tamsic::graphics::ParticleSystemLoader> particleLoader;
    std::unique_ptr<tamsic::graphics::ParticleSystemEngine> particles;
    std::unique_ptr<tamsic::gui::GUISystem> gui;
    std::unique_ptr<qv::GameContext> context;
};

// Log lines joined for a failure message (their characters narrowed, which the game's lines are).
inline std::string joinedLines(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines) {
        for (const wchar_t c : line)
            text += static_cast<char>(c);
        text += "\n";
    }
    return text;
}

// A controller the test moves by hand: grab, drag axis, offset, selection and type.
class ScriptedController : public qv::PuzzleController {
public:
    ScriptedController(qv::PuzzleControlContext& context, qv::PuzzleModel& model, std::int32_t type)
        : PuzzleController(context, model), m_type(type)
    {
    }

    bool isCursorOverBoard() const override { return cursorOverBoard; }
    std::int32_t getType() const override { return m_type; }
    float getLastOffset() const override { return lastOffset; }
    float getOffset() const override { return m_offset; }

    void drag(bool isRow, float offset)
    {
        m_grabbed = true;
        m_rowDrag = isRow;
        m_columnDrag = !isRow;
        m_offset = offset;
    }
    void release()
    {
        m_grabbed = false;
        m_rowDrag = false;
        m_columnDrag = false;
        m_offset = 0.0f;
    }
    void select(std::int32_t column, std::int32_t row)
    {
        m_selectedColumn = column;
        m_selectedRow = row;
    }

    bool cursorOverBoard = true;
    float lastOffset = 0.0f;

private:
    std::int32_t m_type;
};

} // namespace viewtest
