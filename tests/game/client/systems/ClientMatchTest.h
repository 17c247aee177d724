#pragma once

#include "engine/media/SoundSystem.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/shared/GameMessages.h"
#include "game/client/world/City.h"
#include "game/client/world/Globe.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "support/LogCapture.h"
#include "support/LoopbackMatch.h"
#include "support/OwnTestFolder.h"
#include "support/WorldFiles.h"
#include "support/WorldSystems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace clientsystemstest {

using namespace testsupport::world;

const std::string REPAIR_SOUND = "global/sfx/rsa/Repair";

// A match on loopback seen from the host player's own client ("Own", city 0), with a globe that shows
// the cities of the players who joined: the world's systems in the test's own folder, the city data
// of cities 0 to 5, a small repair model and its particle system. Players join with the city they ask
// for; a city of -1 leaves the player off the globe.
class ClientMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::copyGameDataFile("data/gui/CityInfo.gfx");
        writeShader("world.fx");
        writeGlobeData();
        for (int city = 2; city <= 5; ++city)
            writeLocation(city, 0.0f);
        if (m_repairFiles.model)
            writeModel("repair.bpm", {{{"healing", 1.0f}}, {"root", "bone0"}, "world.fx"});
        if (m_repairFiles.particles)
            writeParticleSystem("repair_particle_system.ps");
        m_systems = std::make_unique<WorldSystems>(std::vector<std::string>{REPAIR_SOUND});
        m_context = m_systems->context.get();
        m_globe = std::make_unique<qv::Globe>(*m_context);
        m_globe->precacheCities();
        for (int city = 2; city <= 5; ++city)
            m_globe->precacheCity(city);
        m_match = std::make_unique<testsupport::LoopbackMatch<>>();
        m_own = m_match->join(L"Own", true);
        ASSERT_NE(m_own, nullptr);
        // The context shares the client the match owns.
        m_context->m_gameClient = std::shared_ptr<qv::GameClient>(std::shared_ptr<qv::GameClient>{}, m_own->client());
        m_globe->onPlayerJoined(*m_own->localPlayer(), qv::PlayerSide::Local);
        m_connections.push_back(m_own->client()->playerRemoved.connect(
            [this](qv::Player& player, qv::PlayerDeparture) { m_globe->removeCity(player); }));
    }

    void TearDown() override
    {
        releaseSystems();
        m_connections.clear();
        m_globe.reset();
        if (m_context != nullptr)
            m_context->m_gameClient.reset();
        m_match.reset();
        m_systems.reset();
    }

    // Tests release what they built on the match here, before the match and the world go.
    virtual void releaseSystems() {}

    // Another player joins and takes the city; the own client's globe shows it.
    std::uint8_t join(const std::wstring& name, std::int32_t city)
    {
        testsupport::LoopbackClient* const client = m_match->join(name);
        EXPECT_NE(client, nullptr);
        if (client == nullptr)
            return 0;
        const std::uint8_t id = m_match->player(name)->getId();
        if (city >= 0) {
            client->send(qv::msg::Game_PlayerChangeCityRequest,
                         [city](tamsic::network::NetworkMessage& m) { m.writeInt32(city); });
            EXPECT_TRUE(pump([&] {
                const qv::Player* const player = m_own->client()->getPlayerById(id);
                return player != nullptr && player->getCity() == city;
            }));
            m_globe->onPlayerJoined(*m_own->client()->getPlayerById(id), qv::PlayerSide::Other);
        }
        return id;
    }

    // The host's step, each client's, then the systems' own.
    bool pump(const std::function<bool()>& done) { return m_match->pumpUntil(done, m_systemSteps); }
    void pumpFor(int rounds) { testsupport::pumpFor(m_match->steps(m_systemSteps), rounds); }

    qv::City* cityOf(std::uint8_t id) const { return m_globe->getCityOfPlayer(id); }
    qv::ServerPlayer& hostSideOfOwn() const { return *m_match->player(L"Own"); }

    int soundStarts(const std::string& path) const { return m_systems->starts(path); }

    std::vector<std::string> warnings() const
    {
        std::vector<std::string> lines;
        for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Warning))
            lines.emplace_back(line.begin(), line.end());
        return lines;
    }

    // Which of the repair visual's files a test starts with; the caches keep what loaded once.
    struct RepairFiles {
        bool model = true;
        bool particles = true;
    } m_repairFiles;

    testsupport::OwnTestFolder m_folder;
    testsupport::LogCapture m_log;
    std::unique_ptr<WorldSystems> m_systems;
    qv::GameContext* m_context = nullptr;
    std::unique_ptr<qv::Globe> m_globe;
    std::unique_ptr<testsupport::LoopbackMatch<>> m_match;
    testsupport::LoopbackClient* m_own = nullptr;
    testsupport::PumpSteps m_systemSteps;
    tamsic::util::ConnectionList m_connections;
};

} // namespace clientsystemstest
