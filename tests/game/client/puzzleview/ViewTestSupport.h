#pragma once

#include "ControllerTestSupport.h"

#include "engine/core/MathUtil.h"
#include "engine/gui/GUI.h"
#include "game/context/GameContext.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gui/MovieView.h"
#include "support/EngineStack.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/MovieCalls.h"
#include "support/TestPaths.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

// The step the visuals are advanced by: a few frames at a time.
constexpr float STEP = 0.05f;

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

// The engine stack a puzzle view runs on, over the game's own data files: a 1200 x 1200 window, a
// camera at the origin looking down -z at the board, a sound project with every event of the view,
// and empty game rules.
class ViewSystems : public testsupport::EngineStack {
public:
    explicit ViewSystems(bool copyData = true) : EngineStack(settings(copyData)) {}

    // The events started at least once, by path.
    std::vector<std::string> startedEvents() const
    {
        std::vector<std::string> started;
        for (const std::string& path : viewSoundEvents())
            if (starts(path) > 0)
                started.push_back(path);
        return started;
    }

private:
    static Settings settings(bool copyData)
    {
        if (copyData)
            copyViewData();
        platform::audio::ProjectDefinition project;
        project.categories = {"sfx"};
        for (const std::string& path : viewSoundEvents())
            project.events.push_back({path, "sfx", 64, 1.0f, {"Chain", "ComboSize"}});
        Settings s;
        s.width = 1200;
        s.height = 1200;
        s.soundProject = SOUND_PROJECT;
        s.soundDefinition = project;
        s.scene = Scene::ShippedMaterials;
        s.perspective = true;
        return s;
    }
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

    void drag(qv::Board::Axis axis, float offset)
    {
        m_grabbed = true;
        m_rowDrag = axis == qv::Board::Axis::Row;
        m_columnDrag = !m_rowDrag;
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
