/*
 * Checks how a globe places cities on six slots around the local player, turns its city node, runs
 * its fog and fills its city precache. Each test starts from data files written in SetUp and most
 * reach the globe through globe(), which precaches the cities on first use, so a test that wants
 * other data must write it before it precaches. Players are kept in the fixture because a city
 * points back to its player. Failures are judged by two results together: what the slot holds
 * afterwards and which lines the log received.
 */
#include "CityTestSupport.h"

#include "game/client/world/Globe.h"

#include "engine/core/MathUtil.h"
#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/world/City.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace worldtest {
namespace {

using tamsic::util::LogLevel;

class GlobeTest : public WorldTest {
protected:
    // Writes the data but builds no globe, so that PrecacheFailures can remove files before the
    // constructor looks for them.
    void SetUp() override
    {
        WorldTest::SetUp();
        writeGlobeData();
    }

    void releaseWorld() override { m_globe.reset(); }

    // Builds the globe on the first call and returns the same one after that. State therefore
    // carries over within a test, and a loop that wants a fresh start has to call reset().
    qv::Globe& globe()
    {
        if (!m_globe) {
            m_globe = std::make_unique<qv::Globe>(*m_context);
            m_globe->precacheCities();
        }
        return *m_globe;
    }

    // Passes slot and city on unchecked, so a case can ask for slot -1 or 6 or for city -1. The
    // returned reference stays valid while more players are added, because the vector holds
    // pointers and only those move when it grows.
    qv::Player& player(std::uint8_t id, int slot, int city)
    {
        m_players.push_back(std::make_unique<qv::Player>(
            L"P" + std::to_wstring(id), id, slot, qv::Player::Seat::Guest, qv::Player::Kind::Human));
        m_players.back()->setCity(city);
        return *m_players.back();
    }

    std::vector<std::unique_ptr<qv::Player>> m_players;
    // Declared after m_players and so destroyed before them, which keeps the players alive as long
    // as cities may point at them.
    std::unique_ptr<qv::Globe> m_globe;
};

TEST_F(GlobeTest, IslandsCountFromTheLocalPlayersSlot)
{
    for (int local = 0; local < qv::Globe::SLOT_COUNT; ++local) {
        SCOPED_TRACE(local);
        // The globe is shared by all six rounds, so the local player of the round before has to be
        // cleared first.
        globe().reset();
        globe().placeLocalPlayer(player(static_cast<std::uint8_t>(local), local, 0));
        for (int slot = 0; slot < qv::Globe::SLOT_COUNT; ++slot) {
            const int island = globe().getIslandIndex(slot);
            // Adding 6 keeps the left side of % from going negative, since C++ gives the remainder
            // the sign of the dividend. With local slot 2, slot 0 gives (0 - 2 + 6) % 6 = 4 and
            // slot 5 gives 9 % 6 = 3.
            EXPECT_EQ(island, (slot - local + 6) % 6);
            // The two mappings must be inverses, so going from slot to island and back ends at the
            // same slot.
            EXPECT_EQ(globe().getGlobeSlot(island), slot);
        }
    }
    // Local slot 2: slots 0..5 stand on islands 4, 5, 0, 1, 2, 3.
    globe().reset();
    globe().placeLocalPlayer(player(9, 2, 0));
    std::vector<int> islands;
    for (int slot = 0; slot < 6; ++slot)
        islands.push_back(globe().getIslandIndex(slot));
    EXPECT_EQ(islands, (std::vector<int>{4, 5, 0, 1, 2, 3}));
}

TEST_F(GlobeTest, AddingCities)
{
    qv::Globe& world = globe();
    qv::Player& first = player(1, 3, 0);
    world.addCity(first);
    qv::City* const city = world.getCity(3);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(world.getCityOfPlayer(1), city);
    EXPECT_EQ(world.getCityOfPlayer(1), world.getCityOfPlayer(1));
    EXPECT_EQ(world.getCityOfPlayer(42), nullptr);
    EXPECT_TRUE(city->getHud()->isVisible());
    EXPECT_FALSE(city->getSpawnEffect()->isArmed()) << "no spawn effect before the local player is placed";
    EXPECT_EQ(city->getHud()->getPosition(), (std::pair<float, float>{0.0f, 0.0f})) << "no panel place either";

    struct Case {
        const char* name;
        int slot;
        int cityId;
        std::wstring error;
        bool cityAfter;
    };
    // The order matters. The first case empties slot 3, which still holds the city added above;
    // without it the second case would find that city, because a city without a precache leaves
    // the slot as it was.
    const Case cases[] = {
        {"no city chosen empties the slot", 3, -1, L"", false},
        {"no precache", 3, 5, L"Could not find prechached data for city: 5", false},
        {"a city that cannot be built", 4, 2, L"Could not initialize city: Could not load city model: missing.bpm",
         false},
        {"a slot past the six", 6, 0, L"Globe::addCity() - Invalid globe slot: 6", false},
        {"a negative slot", -1, 0, L"Globe::addCity() - Invalid globe slot: -1", false},
    };
    // City 2 gets its broken location before the precache, so that the precache entry exists and
    // the failure comes later, when addCity() builds the city.
    writeLocation(2, 0.0f, "missing.bpm");
    world.precacheCity(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops whatever precacheCity(2) logged, so each count below covers one addCity()
        // call.
        m_log.clear();
        world.addCity(player(7, c.slot, c.cityId));
        if (c.error.empty())
            EXPECT_TRUE(m_log.at(LogLevel::Error).empty()) << errors();
        else
            EXPECT_EQ(m_log.count(LogLevel::Error, c.error), 1u);
        // Slots 6 and -1 have no place to look at; slot 6 is asked for separately after the loop.
        if (c.slot >= 0 && c.slot < 6) {
            EXPECT_EQ(world.getCity(static_cast<unsigned>(c.slot)) != nullptr, c.cityAfter);
        }
    }
    EXPECT_EQ(world.getCity(6), nullptr);

    // A city of the slot stays when its replacement has no precache.
    world.addCity(first);
    // Unlike city -1, which means no city and empties the slot, an unknown city is an error that
    // changes nothing.
    world.addCity(player(8, 3, 7));
    EXPECT_EQ(world.getCity(3)->getPlayer(), &first);
}

TEST_F(GlobeTest, CitiesBeforeAndAfterTheLocalPlayer)
{
    qv::Globe& world = globe();
    world.addCity(player(1, 0, 8));
    qv::City& early = *world.getCity(0);
    qv::Player& local = player(2, 2, 0);
    world.addCity(local);
    world.placeLocalPlayer(local);
    EXPECT_FALSE(early.getSpawnEffect()->isArmed());
    EXPECT_NE(early.getHud()->getPosition(), (std::pair<float, float>{0.0f, 0.0f})) << "placed when the local arrives";
    // The globe itself would now put slot 0 on island (0 - 2 + 6) % 6 = 4. The city keeps the
    // index from its construction, when no local player was placed, so code that needs the current
    // island must ask the globe.
    EXPECT_EQ(early.getIslandIndex(), 0) << "computed when the city was built";

    world.addCity(player(3, 5, 9));
    qv::City& late = *world.getCity(5);
    EXPECT_TRUE(late.getSpawnEffect()->isArmed());
    EXPECT_NE(late.getHud()->getPosition(), (std::pair<float, float>{0.0f, 0.0f}));

    // Hidden panels stay hidden for cities added while they are.
    world.hideCityHuds();
    world.addCity(player(4, 1, 10));
    EXPECT_FALSE(world.getCity(1)->getHud()->isVisible());
    // The last player made is the one of slot 1, so this removes the city just added.
    world.removeCity(*m_players.back());
    EXPECT_EQ(world.getCity(1), nullptr);
}

TEST_F(GlobeTest, TheTurnStartsFromIdentityAfterReset)
{
    qv::Globe& world = globe();
    world.placeLocalPlayer(player(1, 2, 0));
    // One slot is a sixth of the circle, 60 degrees, so local slot 2 means a turn of 120 degrees
    // with w = cos 60 = 0.5 and z = sin 60 = 0.866.
    const tamsic::util::Quaternion twoSlots =
        tamsic::util::quaternionFromAxisAngle({0.0f, 0.0f, 1.0f}, 2.0f * std::numbers::pi_v<float> / 3.0f);
    const tamsic::util::Quaternion turned = world.getCityNode()->getOrientation();
    // A quaternion and its negative are the same rotation, so absolute values are compared. This
    // leaves the direction of the turn unchecked.
    EXPECT_NEAR(std::abs(turned.w), std::abs(twoSlots.w), 1e-5);
    EXPECT_NEAR(std::abs(turned.z), std::abs(twoSlots.z), 1e-5);
    world.addCity(*m_players.back());
    world.showFog();

    world.reset();
    EXPECT_EQ(world.getCity(2), nullptr);
    EXPECT_FALSE(world.isFogEnabled());
    EXPECT_FALSE(world.isLocalPlayerPlaced());
    world.placeLocalPlayer(player(2, 1, 0));
    const tamsic::util::Quaternion oneSlot =
        tamsic::util::quaternionFromAxisAngle({0.0f, 0.0f, 1.0f}, std::numbers::pi_v<float> / 3.0f);
    // Slot 1 alone gives w = cos 30 = 0.866. If reset() kept the old turn, 120 and 60 degrees
    // would add up to 180 and w would be 0.
    EXPECT_NEAR(std::abs(world.getCityNode()->getOrientation().w), std::abs(oneSlot.w), 1e-5);
    EXPECT_EQ(world.getLocalGlobeSlot(), 1);
}

TEST_F(GlobeTest, TheFogMovesAndShowsOnlyWhileOn)
{
    qv::Globe& world = globe();
    const auto clip = world.getFogModel()->getAnimationStateAt(0);
    const auto fogShader = m_resources->getShaderFolder().get("fog.fx").lock()->getEffect();
    // Renders one frame and counts the draws made with the fog shader, so it tells whether the fog
    // was drawn and how often.
    const auto drawsWithFog = [&] {
        std::size_t count = 0;
        for (const auto& draw : drawsOf([&] { world.render(0.0f, 1.0f); }))
            count += draw.effect == fogShader ? 1u : 0u;
        return count;
    };
    world.update(0.5f);
    EXPECT_EQ(clip->getTime(), 0.0f);
    EXPECT_EQ(drawsWithFog(), 0u);
    world.showFog();
    world.update(0.5f);
    EXPECT_FLOAT_EQ(clip->getTime(), 0.5f);
    EXPECT_EQ(drawsWithFog(), 1u);
    world.hideFog();
    world.update(0.5f);
    world.showFog();
    world.update(0.25f);
    // The half second spent hidden does not count: 0.5 + 0.25 = 0.75, where a clip that ran on
    // would stand at 1.25.
    EXPECT_FLOAT_EQ(clip->getTime(), 0.75f) << "resumes where it stopped";
}

TEST_F(GlobeTest, PrecacheFailures)
{
    std::filesystem::remove("data/models/globe.bpm");
    try {
        qv::Globe broken(*m_context);
        FAIL() << "built without its model";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not load globe model!");
    }
    writeModel("globe.bpm", {{{"spin", 4.0f}}, {"root"}, "globe.fx"});
    // A name that failed stays failed until it is loaded on purpose.
    ASSERT_FALSE(m_resources->getModelFolder()->load("globe.bpm").expired());

    // A location that is not Lua stops the whole precache with one line.
    writeFile("data/locations/location_2.loc", "city = {");
    // Removed as a probe. A later precache step would log this name if it ran, so its absence from
    // the log below shows that the precache stopped at the bad location.
    std::filesystem::remove("data/models/dpc_dead_city_halo.bpm");
    m_globe = std::make_unique<qv::Globe>(*m_context);
    m_log.clear();
    m_globe->precacheCities();
    EXPECT_TRUE(m_globe->hasCityPrecache(0));
    EXPECT_FALSE(m_globe->hasCityPrecache(1));
    EXPECT_FALSE(m_globe->hasCityPrecache(8)) << "the steps after the failure are skipped";
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Could not precache city: Could not parse city definition file: "
                                          L"data/locations/location_2.loc"));
    EXPECT_FALSE(m_log.contains(L"dpc_dead_city_halo.bpm"));

    // Missing models, effects and emblems only log.
    std::string location = locText(0.0f, "absent.bpm");
    // The length 10 is that of "emblem.bpm". If the text lacked that name, find() would return
    // npos and replace() would throw, so the test cannot pass on an unchanged location.
    location.replace(location.find("emblem.bpm"), 10, "gone.bpm");
    writeFile("data/locations/location_2.loc", location);
    std::filesystem::remove("data/effects/kill_effect.pe");
    m_log.clear();
    // Runs again on the same globe, which now gets the cities the first attempt missed.
    m_globe->precacheCities();
    for (const int id : precachedCityIds())
        EXPECT_TRUE(m_globe->hasCityPrecache(id)) << id;
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Could not create model from model file: absent.bpm"));
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Could not create tombstone emblem  model from model file: gone.bpm"));
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Could not parse effect definition file: data/effects/kill_effect.pe"));
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Could not create model from file: dpc_dead_city_halo.bpm"));

}

TEST_F(GlobeTest, CitiesBuiltAfterThePrecacheReadNoFiles)
{
    // Has to come before the folders are deleted, since this call builds the globe and reads
    // everything into the precache.
    qv::Globe& world = globe();
    for (const char* folder : {"data/models", "data/locations", "data/effects", "data/particles"})
        std::filesystem::remove_all(folder);
    m_log.clear();
    for (int slot = 0; slot < 6; ++slot)
        world.addCity(player(static_cast<std::uint8_t>(slot), slot, precachedCityIds()[static_cast<std::size_t>(slot)]));
    for (unsigned slot = 0; slot < 6; ++slot) {
        ASSERT_NE(world.getCity(slot), nullptr) << slot;
        EXPECT_NE(world.getCity(slot)->findModel("base"), nullptr);
        EXPECT_NE(world.getCity(slot)->getTombstoneModel(), nullptr);
        EXPECT_NE(world.getCity(slot)->findEffect("smoke"), nullptr);
    }
    EXPECT_TRUE(m_log.at(LogLevel::Error).empty()) << errors();
    // Several whole frames are run because a file could also be opened late, on the first update
    // or draw, and not just while the city is built.
    for (int i = 0; i < 10; ++i) {
        world.preTick();
        world.update(0.016f);
        world.render(0.016f, 0.5f);
        world.renderCityShields(0.016f, 0.5f);
        world.renderCityHuds(0.016f);
    }
    EXPECT_TRUE(m_log.at(LogLevel::Error).empty()) << errors();
}

} // namespace
} // namespace worldtest
