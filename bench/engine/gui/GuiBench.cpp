/*
 * Measures two costs of the GUI layer: a step and frame over a screenful of movies, and a single
 * method call into one movie. Both benchmarks write a small movie to a temporary folder, build a
 * render, input and GUI system around it, and load the movie through the GUI system. Loading and
 * setup stay outside the timed loops. Each benchmark also reads the steady clock itself, because
 * its counter relates the mean iteration time to another figure: the 16 ms step or a baseline
 * loop.
 */
#include "engine/media/InputSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "platform/gui/MovieView.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tamsic;
using namespace tamsic::media;
using namespace tamsic::gui;

constexpr int MOVIES = 20;
// Must not exceed MOVIES, since the draw loop indexes the loaded GUIs directly.
constexpr int DRAWN = 10;

// A HUD-like movie: a few variables and methods, a command every few frames.
const std::string MOVIE = "QVMOVIE 1\nsize 512 256\nrate 30\nframes 60\nvisible 1\nbody text\n"
                           "var name nobody\nvar health 100\n"
                           "method AddChatMessage nothing\nset AddChatMessage name\n"
                           "method UpdateHealth nothing\nset UpdateHealth health\n"
                           "frame 10 Tick\nframe 40 Tock\n";

// A movie file in a folder of its own, removed again when the benchmark ends.
class MovieFolder {
public:
    // The process id in the name keeps two benchmark processes running at once from deleting each
    // other's folder.
    MovieFolder()
        : m_folder(std::filesystem::temp_directory_path() / ("quarvel-gui-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a GUI is loaded from it.
        std::ofstream(m_folder / "Hud.gfx", std::ios::binary) << MOVIE;
    }
    ~MovieFolder() { std::filesystem::remove_all(m_folder); }
    // A copy would name the same folder, and the first of the two to be destroyed would delete it
    // under the other.
    MovieFolder(const MovieFolder&) = delete;
    MovieFolder& operator=(const MovieFolder&) = delete;

    std::string moviePath() const { return (m_folder / "Hud.gfx").string(); }

private:
    std::filesystem::path m_folder;
};

// Owns the systems a GUI needs, built in dependency order: input takes the render system, and the
// GUI system takes both.
struct GuiWorld {
    GuiWorld()
    {
        graphics::RenderMode mode;
        mode.width = 1280;
        mode.height = 1024;
        render = std::make_unique<graphics::RenderSystem>(mode);
        input = std::make_unique<InputSystem>(*render);
        system = std::make_unique<GUISystem>(*render, input.get(), nullptr);
    }
    ~GuiWorld()
    {
        // The GUIs go first, while the system that loaded them still exists.
        guis.clear();
        input.reset();
        system.reset();
    }

    // Declared first and not reset in the destructor body, so it outlives the other members, which
    // were built on it.
    std::unique_ptr<graphics::RenderSystem> render;
    std::unique_ptr<InputSystem> input;
    std::unique_ptr<GUISystem> system;
    std::vector<std::unique_ptr<GUI>> guis;
};

// One fixed step of 20 movies plus one frame drawing 10 of them through the queue, as a percentage
// of the 16 ms step it has to fit in.
void guiStepAndFrame(benchmark::State& state)
{
    // Declared before the world, so it is destroyed after it: the movie file stays on disk until
    // every GUI is gone.
    MovieFolder folder;
    GuiWorld world;
    for (int i = 0; i < MOVIES; ++i) {
        world.guis.push_back(world.system->loadGUI(folder.moviePath(), AspectMode::Keep));
        if (!world.guis.back()) {
            state.SkipWithError("the movie did not load");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        world.system->update(0.016f);
        world.render->beginScene();
        for (int i = 0; i < DRAWN; ++i)
            world.guis[static_cast<std::size_t>(i)]->render(0.016f, nullptr, ViewportFlags::Clear,
                                                            RenderTiming::Queued);
        // The render calls above ask for queued timing, so this call belongs inside the same scene
        // and inside the timed loop; without it the figure would leave out the queue's share.
        world.system->renderQueued(0.016f);
        world.render->endScene();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perStep = spent.count() / static_cast<double>(state.iterations());
    // For example, 0.4 ms per iteration is 0.0004 / 0.016 * 100 = 2.5 percent.
    state.counters["StepSharePercent"] = perStep / 0.016 * 100.0;
}
BENCHMARK(guiStepAndFrame);

// One chat line into a movie ("%ls, %ls" with two wide strings), beside the same call made straight
// on the movie view with values already converted: the ratio is the GUI's own share.
void invokeTwoWideStrings(benchmark::State& state)
{
    MovieFolder folder;
    GuiWorld world;
    world.guis.push_back(world.system->loadGUI(folder.moviePath(), AspectMode::Stretch));
    GUI* gui = world.guis.back().get();
    if (gui == nullptr) {
        state.SkipWithError("the movie did not load");
        return;
    }
    const std::wstring name = L"Player One";
    const std::wstring text = L"good game, well played";

    // A fixed count, timed by hand before the benchmark loop, so the baseline calls do not enter
    // the reported time.
    constexpr int BASELINE_CALLS = 20000;
    // Built once ahead of both loops, so the baseline pays for no string conversion.
    const std::vector<platform::gui::Value> values{std::u16string(u"Player One"),
                                                   std::u16string(u"good game, well played")};
    std::optional<std::u16string> result;
    const auto baselineStart = std::chrono::steady_clock::now();
    for (int i = 0; i < BASELINE_CALLS; ++i)
        benchmark::DoNotOptimize(gui->getMovieView().invoke("AddChatMessage", "%ls, %ls", values, result));
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baselineStart;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(gui->invokeMethod("AddChatMessage", "%ls, %ls", name, text));
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perCall = spent.count() / static_cast<double>(state.iterations());
    // If 20,000 baseline calls take 10 ms, one costs 0.5 us; a GUI call of 0.75 us then gives a
    // ratio of 1.5.
    state.counters["RatioToBareView"] = perCall / (baseline.count() / BASELINE_CALLS);
}
BENCHMARK(invokeTwoWideStrings);

} // namespace
