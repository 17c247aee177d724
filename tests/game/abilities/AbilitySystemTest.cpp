/*
 * Runs the resource ability system on a host with one joined client, and separately reads ability
 * settings from a rules file. AbilityHost joins the client, registers its player and starts the
 * system; its pump then advances server, system and client so that messages can pass both ways.
 * The settings test needs no host.
 */
#include "game/abilities/ResourceAbilitySystemServer.h"
#include "game/match/MatchTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using matchtest::Client;
using matchtest::Host;
using matchtest::STEP;

namespace {

// A host with one client player in a live round and the ability system running.
struct AbilityHost {
    // The join comes first because the player is built from the connection found under the joined
    // name. The join uses EXPECT since gtest's fatal assertions cannot be used in a constructor,
    // so setup carries on after a failed join.
    AbilityHost()
    {
        EXPECT_TRUE(client.join(host, L"Ann"));
        auto connection = host.server.getSession()->findPlayerByName(L"Ann");
        player = host.makePlayer(connection, L"Ann");
        host.server.addPlayer(player);
        system = std::make_unique<qv::ResourceAbilitySystemServer>(host.server, host.config, 1.0f, false);
        system->activate();
        system->setRunning();
    }

    // The client is updated last, so what it sends during its update can reach the server no
    // sooner than the next pass.
    void pump(int steps = 20)
    {
        for (int i = 0; i < steps; ++i) {
            host.server.update(STEP);
            system->update(STEP);
            client.session.update(STEP);
        }
    }

    Host host;
    Client client;
    std::shared_ptr<qv::ServerPlayer> player;
    // Declared last so that it is destroyed before the host whose server it was built on.
    std::unique_ptr<qv::ResourceAbilitySystemServer> system;
};

} // namespace

TEST(ResourceAbilitySystemServer, SendsAnEmptyMissileUpdateEveryStepAndDropsBadRequests)
{
    AbilityHost fixture;
    fixture.player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.player->setResource(qv::RESOURCE_ATTACK, 2000);
    fixture.pump();
    const auto* update = fixture.client.last("Game_MissileSystemUpdate");
    ASSERT_NE(update, nullptr);
    // The 16-bit zero fills both bytes of the message, so nothing follows it.
    EXPECT_EQ(update->readInt16(), 0);
    EXPECT_EQ(update->getDataSize(), 2u);

    testsupport::LogCapture log(tamsic::util::LOG_DEBUG);
    // One byte is written where the complete request further down has two, a player id and a
    // resource. The resource must still be 2000 afterwards, which shows that the rejected request
    // cost nothing.
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [](auto& m) { m.writeInt8(0); });
    fixture.pump();
    EXPECT_EQ(log.count(L"short request"), 1u);
    EXPECT_EQ(fixture.player->getResource(qv::RESOURCE_ATTACK), 2000);

    // Once the system is gone its handler reaches nothing.
    fixture.system.reset();
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(fixture.player->getId());
        m.writeInt8(qv::RESOURCE_ATTACK);
    });
    // The fixture's own pump would dereference the system that was just reset, so only server and
    // client are stepped here.
    for (int i = 0; i < 20; ++i) {
        fixture.host.server.update(STEP);
        fixture.client.session.update(STEP);
    }
    EXPECT_EQ(fixture.player->getResource(qv::RESOURCE_ATTACK), 2000);
}

TEST(ResourceAbilitySystemServer, BadSettingsTakeTheirDefaultsWithAWarning)
{
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream("rules.cfg") << "MissileCost = -5\nMissileTravelTime = 0\nMissileMinTravelTime = 70\n"
                                      "CitySkillHotLavaMaxDamageHealthLeft = 2\nPuzzleLockMinComboUnlockSize = 6\n"
                                      "PuzzleLockMaxComboUnlockSize = 6\nMissileDamage = 30\n";
    }
    tamsic::ConfigFile rules;
    ASSERT_TRUE(rules.load("rules.cfg"));
    testsupport::LogCapture log(tamsic::util::LOG_WARNING);
    qv::AbilitySettings settings;
    settings.read(rules);
    EXPECT_EQ(settings.missileCost, 1000);
    EXPECT_FLOAT_EQ(settings.missileTravelTime, 25.0f);
    // The file sets no maximum, so the minimum of 70 is measured against 60 and falls back to 3.
    EXPECT_FLOAT_EQ(settings.missileMinTravelTime, 3.0f);
    EXPECT_FLOAT_EQ(settings.missileMaxTravelTime, 60.0f);
    EXPECT_FLOAT_EQ(settings.citySkillHotLavaMaxDamageHealthLeft, 0.1f);
    // Equal sizes of 6 and 6 keep the minimum and move the maximum to 7, so a range remains.
    EXPECT_EQ(settings.puzzleLockMinComboUnlockSize, 6);
    EXPECT_EQ(settings.puzzleLockMaxComboUnlockSize, 7);
    // A valid value survives next to the bad ones: each fallback concerns its own setting, not the
    // whole file.
    EXPECT_EQ(settings.missileDamage, 30);
    EXPECT_EQ(log.count(L"MissileCost is below 0"), 1u);
    EXPECT_EQ(log.count(L"MissileTravelTime is not above 0"), 1u);
    EXPECT_EQ(log.count(L"MissileMinTravelTime is above MissileMaxTravelTime"), 1u);
    EXPECT_EQ(log.count(L"CitySkillHotLavaMaxDamageHealthLeft leaves no health range"), 1u);
}
