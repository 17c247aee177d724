#include "ClientModeFixture.h"

#include "game/client/modes/ClientModeResources.h"

#include <filesystem>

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

TEST(ClientModeResources, TheShippedDataFillsEveryPoolWithoutAnErrorAndReleaseEmptiesThem)
{
    ClientSystems systems;
    testsupport::LogCapture log;
    ClientModeResources::load(*systems.context);
    EXPECT_TRUE(log.at(tamsic::util::LOG_ERROR).empty());
    for (const SharedPool& pool : sharedPools())
        EXPECT_EQ(pool.available, pool.full) << pool.name;

    ClientModeResources::release();
    for (const SharedPool& pool : sharedPools())
        EXPECT_EQ(pool.available, 0u) << pool.name;
}

// Without the cities' definitions no missile can fly: one line says so and everything else loads.
TEST(ClientModeResources, MissingCityDefinitionsLeaveOnlyTheMissilePoolsEmpty)
{
    ClientSystems systems;
    std::filesystem::remove_all("data/locations");
    testsupport::LogCapture log;
    const LoadedResources loaded(*systems.context);
    // The file reader says what it could not read; the pools say once what that costs.
    EXPECT_EQ(log.count(tamsic::util::LOG_ERROR,
                        L"ResourceAbilitySystemClient: no missile is shown: Could not parse city definition file: "
                        L"data/locations/location_1.loc"),
              1u);
    EXPECT_EQ(log.count(tamsic::util::LOG_ERROR, L"missile"), 1u);
    const std::vector<SharedPool> pools = sharedPools();
    for (const SharedPool& pool : pools)
        EXPECT_EQ(pool.available, pool.name.find("missile") != std::string::npos ? 0u : pool.full) << describe(pools);
}

} // namespace
} // namespace clientmodetest
