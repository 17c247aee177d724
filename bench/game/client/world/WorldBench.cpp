/*
 * Generates a small world's files in a scratch folder and times two things in it: a full frame
 * with six cities, and adding one city with and without loading its files again. BenchWorld moves
 * the whole process into that folder for its lifetime, because the content is named by relative
 * paths, and moves back when it ends. Both benchmarks time by hand, so warm-up, set-up and the
 * removal of cities stay out of the results.
 */
#include "engine/gui/GUISystem.h"
#include "game/shared/Player.h"
#include "game/client/world/City.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "support/WorldFiles.h"
#include "support/WorldSystems.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport::world;

constexpr float STEP = 0.016f;

// A world in a scratch folder of its own: the globe, six precached cities, a space of three models.
class BenchWorld {
public:
    BenchWorld()
        : m_home(std::filesystem::current_path()),
          m_folder(std::filesystem::temp_directory_path() / ("quarvel-world-bench-" + std::to_string(::getpid())))
    {
        // The process id in the name keeps two benchmark processes running at once from sharing,
        // and deleting, one folder.
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        testsupport::copyGameDataFile("data/gui/CityInfo.gfx");
        writeShader("world.fx");
        writeGlobeData();
        // The space file below refers to this file name and to the clips drift and flash, so a
        // rename here must be made there too.
        writeModel("stars.bpm", {{{"drift", 2.0f}, {"flash", 1.0f}}, {"root"}, "world.fx"});
        writeFile("data/spaces/bench.spa",
                  "space = { models = { a = { modelFile = 'stars.bpm', animationClips = { idle0 = { animationClip = "
                  "'drift', playBackSpeed = 1 }, random_idle0_0 = { animationClip = 'flash', playBackSpeed = 1 } } }, "
                  "b = { modelFile = 'stars.bpm', animationClips = { idle0 = { animationClip = 'flash', "
                  "playBackSpeed = 0.5, looped = true } } }, c = { modelFile = 'stars.bpm' } } }\n");
        m_systems = std::make_unique<WorldSystems>();
        m_view = std::make_unique<qv::GameView>(*m_systems->context);
        // Done before any city is added: the first cached build in BM_BuildCity relies on it.
        m_view->precacheContent();
        m_view->setSpace("data/spaces/bench.spa");
    }

    ~BenchWorld()
    {
        // The view goes before the players whose cities it shows and before the systems whose
        // context it was built on. The working directory is put back before the folder is deleted,
        // or the process would be left in a directory that no longer exists.
        m_view.reset();
        m_players.clear();
        m_systems.reset();
        std::filesystem::current_path(m_home);
        std::filesystem::remove_all(m_folder);
    }

    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // Players are held by pointer so that the returned reference, and those handed to the globe,
    // stay valid when the vector grows.
    qv::Player& player(int slot, int city)
    {
        m_players.push_back(std::make_unique<qv::Player>(
            L"P", static_cast<std::uint8_t>(slot), slot, qv::Player::Seat::Guest, qv::Player::Kind::Human));
        m_players.back()->setCity(city);
        return *m_players.back();
    }

    // Six cities, every dome up, every panel shown.
    void populate()
    {
        for (int slot = 0; slot < 6; ++slot) {
            qv::Player& owner = player(slot, precachedCityIds()[static_cast<std::size_t>(slot)]);
            m_view->getGlobe()->addCity(owner);
            owner.setShield(50);
        }
        // The front player is the one of slot 0, provided that populate runs on a world with no
        // players yet.
        m_view->getGlobe()->placeLocalPlayer(*m_players.front());
    }

    void frame()
    {
        // The world moves on one step before anything is drawn. The GUI queue is drawn last, so
        // whatever the earlier passes put in it is counted in the same frame.
        m_view->preTick();
        m_view->update(STEP);
        m_view->renderSpace(STEP, 0.5f);
        m_view->renderGlobe(STEP, 0.5f);
        m_view->renderCityShields(STEP, 0.5f);
        m_view->renderCityHuds(STEP);
        m_systems->gui->renderQueued(STEP);
    }

    qv::GameView& view() const { return *m_view; }

private:
    std::filesystem::path m_home;
    std::filesystem::path m_folder;
    std::unique_ptr<WorldSystems> m_systems;
    std::unique_ptr<qv::GameView> m_view;
    std::vector<std::unique_ptr<qv::Player>> m_players;
};

// One client frame of the world (update and every pass) as a share of the 16 ms step it runs in.
void BM_WorldFrame(benchmark::State& state)
{
    BenchWorld world;
    world.populate();
    // Thirty untimed frames, 0.48 s of world time, keep the one-off costs of the first frames out
    // of the mean.
    for (int i = 0; i < 30; ++i)
        world.frame();
    double total = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.frame();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
        ++frames;
    }
    const double perFrame = frames > 0 ? total / static_cast<double>(frames) : 0.0;
    state.counters["us_per_frame"] = perFrame * 1e6;
    state.counters["share_of_16ms_step"] = perFrame / STEP;
}
BENCHMARK(BM_WorldFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Building one city from the precache, against reading its files as well (the baseline): the
// ratio is what the precache leaves of the cost.
void BM_BuildCity(benchmark::State& state)
{
    BenchWorld world;
    // The world is not populated here, so the globe holds no other city. City 1 must be the id
    // given to precacheCity below.
    qv::Player& owner = world.player(3, 1);
    qv::Globe& globe = *world.view().getGlobe();
    double cached = 0.0;
    double fromFiles = 0.0;
    std::int64_t builds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Built from the precache: the constructor's in the first iteration, and the one refreshed
        // by the previous iteration after that.
        globe.addCity(owner);
        const double built = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Removed after the clock is read, so that the second build starts from the same empty
        // globe as the first.
        globe.removeCity(owner);
        start = std::chrono::steady_clock::now();
        // Loading and building are timed together. The comparison holds only as long as
        // precacheCity reads the files again for a city that is already cached.
        globe.precacheCity(1);
        globe.addCity(owner);
        const double read = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        globe.removeCity(owner);
        state.SetIterationTime(built);
        cached += built;
        fromFiles += read;
        ++builds;
    }
    if (builds == 0)
        return;
    state.counters["us_per_city"] = cached / static_cast<double>(builds) * 1e6;
    state.counters["us_with_files"] = fromFiles / static_cast<double>(builds) * 1e6;
    // If a cached build takes 200 microseconds and one with files 1000, the ratio is 0.2: a fifth
    // of the cost is left.
    state.counters["ratio_to_files"] = fromFiles > 0.0 ? cached / fromFiles : 0.0;
}
BENCHMARK(BM_BuildCity)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
