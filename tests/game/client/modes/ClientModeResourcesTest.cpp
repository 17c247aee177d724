#include "ClientModeFixture.h"

#include "engine/resources/ResourceFolder.h"
#include "engine/scene/Model.h"
#include "game/client/modes/ClientModeResources.h"

#include <filesystem>
#include <stdexcept>

namespace clientmodetest {
namespace {

using qv::ClientModeResources;

std::string describe(const std::vector<SharedPool>& pools)
{
    std::string text;
    for (const SharedPool& pool : pools)
        text += pool.name + " " + std::to_string(pool.available) + "/" + std::to_string(pool.full) + "; ";
    return text;
}

// The shipped model loader with a watch on what it hands out: a model still held beyond the folder's
// own cache, or an instance still alive, is in use by something built on it. Loading the named model
// throws, as a failing disk or allocation would in the middle of a load.
class WatchedModelLoader : public tamsic::resources::ResourceLoader<tamsic::scene::Model> {
public:
    WatchedModelLoader(ClientSystems& systems, std::string failing)
        : m_loader(*systems.render, *systems.resources), m_failing(std::move(failing))
    {
    }

    // Gives the systems a fresh model folder that loads through a watched loader.
    static std::shared_ptr<WatchedModelLoader> install(ClientSystems& systems, std::string failing = {})
    {
        auto loader = std::make_shared<WatchedModelLoader>(systems, std::move(failing));
        auto folder = std::make_unique<tamsic::resources::ResourceFolder<tamsic::scene::Model>>(loader);
        folder->setPrefix("data/models/");
        systems.resources->setModelFolder(std::move(folder));
        return loader;
    }

    std::shared_ptr<tamsic::scene::Model> load(const std::string& path) override
    {
        if (!m_failing.empty() && path.ends_with(m_failing))
            throw std::runtime_error("Could not read " + path);
        std::shared_ptr<tamsic::scene::Model> model = m_loader.load(path);
        if (model)
            m_loaded.push_back(model);
        return model;
    }

    std::shared_ptr<tamsic::scene::Model> createInstance(const std::shared_ptr<tamsic::scene::Model>& model) override
    {
        std::shared_ptr<tamsic::scene::Model> instance = m_loader.createInstance(model);
        if (instance)
            m_instances.push_back(instance);
        return instance;
    }

    std::size_t loadedCount() const { return m_loaded.size(); }

    std::size_t inUse() const
    {
        std::size_t count = 0;
        for (const auto& model : m_loaded)
            count += model.use_count() > 1 ? 1 : 0;
        for (const auto& instance : m_instances)
            count += instance.expired() ? 0 : 1;
        return count;
    }

private:
    tamsic::scene::ModelLoader m_loader;
    std::string m_failing;
    std::vector<std::weak_ptr<tamsic::scene::Model>> m_loaded;
    std::vector<std::weak_ptr<tamsic::scene::Model>> m_instances;
};

TEST(ClientModeResources, TheShippedDataFillsEveryPoolWithoutAnErrorAndReleaseEmptiesThem)
{
    ClientSystems systems;
    const std::shared_ptr<WatchedModelLoader> models = WatchedModelLoader::install(systems);
    testsupport::LogCapture log;
    auto resources = std::make_unique<ClientModeResources>(*systems.context);
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Error).empty());
    for (const SharedPool& pool : sharedPools(*resources))
        EXPECT_EQ(pool.available, pool.full) << pool.name;
    EXPECT_GT(models->inUse(), 0u);

    // Letting go of the pools lets go of every model they were built on, while the engine is there.
    resources.reset();
    EXPECT_EQ(models->inUse(), 0u);
}

// Without the cities' definitions no missile can fly: one line says so and everything else loads.
TEST(ClientModeResources, MissingCityDefinitionsLeaveOnlyTheMissilePoolsEmpty)
{
    ClientSystems systems;
    std::filesystem::remove_all("data/locations");
    testsupport::LogCapture log;
    const ClientModeResources loaded(*systems.context);
    // The file reader says what it could not read; the pools say once what that costs.
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Error,
                        L"ResourceAbilitySystemClient: no missile is shown: Could not parse city definition file: "
                        L"data/locations/location_1.loc"),
              1u);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Error, L"missile"), 1u);
    const std::vector<SharedPool> pools = sharedPools(loaded);
    for (const SharedPool& pool : pools)
        EXPECT_EQ(pool.available, pool.name.find("missile") != std::string::npos ? 0u : pool.full) << describe(pools);
}

// A load that throws half way leaves nothing behind: what was built before the failure is let go
// before the exception reaches the owner, so the engine systems can go right after (the sanitizer
// reports any model left over or used after its engine).
TEST(ClientModeResources, ALoadThatFailsHalfWayReleasesEverythingBeforeTheEngineGoes)
{
    const struct {
        const char* failing;
        const char* where;
    } cases[] = {
        {"black_hole_spiral.bpm", "among the ability visuals, after the missiles"},
        {"repair.bpm", "at the foe repairs, after every ability visual"},
    };
    for (const auto& c : cases) {
        ClientSystems systems;
        const std::shared_ptr<WatchedModelLoader> models = WatchedModelLoader::install(systems, c.failing);
        EXPECT_THROW(ClientModeResources resources(*systems.context), std::runtime_error) << c.where;
        EXPECT_GT(models->loadedCount(), 0u) << c.where;
        EXPECT_EQ(models->inUse(), 0u) << c.where;
    }
}

} // namespace
} // namespace clientmodetest
