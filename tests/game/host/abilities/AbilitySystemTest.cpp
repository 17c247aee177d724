#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/host/match/MatchTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using matchtest::Client;
using matchtest::Host;
using matchtest::STEP;

namespace {

// A host with one client player in a live round and the ability system running.
struct ConnectedAbilityHost {
    ConnectedAbilityHost()
    {
        EXPECT_TRUE(client.join(host, L"Ann"));
        auto connection = host.server.getSession()->findPlayerByName(L"Ann");
        player = host.makePlayer(connection, L"Ann");
        host.server.addPlayer(player);
        system = std::make_unique<qv::ResourceAbilitySystemServer>(host.server, host.config, 1.0f, false);
        system->activate();
        system->setRunning();
    }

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
    std::unique_ptr<qv::ResourceAbilitySystemServer> system;
};

} // namespace

TEST(ResourceAbilitySystemServer, SendsAnEmptyMissileUpdateEveryStepAndDropsBadRequests)
{
    ConnectedAbilityHost fixture;
    fixture.player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.player->setResource(qv::ResourceKind::Attack, 2000);
    fixture.pump();
    const auto* update = fixture.client.last("Game_MissileSystemUpdate");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->readInt16(), 0);
    EXPECT_EQ(update->getDataSize(), 2u);

    testsupport::LogCapture log(tamsic::util::LogLevel::Debug);
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [](auto& m) { m.writeInt8(0); });
    fixture.pump();
    EXPECT_EQ(log.count(L"short request"), 1u);
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(fixture.player->getId());
        m.writeInt8(9);
    });
    fixture.pump();
    EXPECT_EQ(log.count(L"no resource kind has number 9"), 1u);
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);

    // Once the system is gone its handler reaches nothing.
    fixture.system.reset();
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(fixture.player->getId());
        m.writeInt8(qv::toWire(qv::ResourceKind::Attack));
    });
    for (int i = 0; i < 20; ++i) {
        fixture.host.server.update(STEP);
        fixture.client.session.update(STEP);
    }
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);
}

// Each missile in flight travels as its 16-bit id and its progress, after a 16-bit count.
TEST(ResourceAbilitySystemServer, AMissileInFlightIsInTheMissileUpdate)
{
    ConnectedAbilityHost fixture;
    auto bob = fixture.host.makePlayer(nullptr, L"Bob");
    fixture.host.server.addPlayer(bob);
    fixture.player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    bob->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.player->setResource(qv::ResourceKind::Attack, 2000);
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(bob->getId());
        m.writeInt8(qv::toWire(qv::ResourceKind::Attack));
    });
    fixture.pump();
    const auto* update = fixture.client.last("Game_MissileSystemUpdate");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->getDataSize(), 8u);
    EXPECT_EQ(update->readInt16(), 1);
    update->readInt16();
    const float progress = update->readFloat();
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);
}

TEST(ResourceAbilitySystemServer, BadSettingsTakeTheirDefaultsWithAWarningOrTheirLowestValue)
{
    {
        std::ofstream("BadSettingsRules.cfg") << "MissileCost = -5\nMissileTravelTime = 0\nMissileMinTravelTime = 70\n"
                                      "CitySkillHotLavaMaxDamageHealthLeft = 2\nPuzzleLockMinComboUnlockSize = 6\n"
                                      "PuzzleLockMaxComboUnlockSize = 6\nMissileDamage = 30\n"
                                      "MissileZapperTravelTimeModifier = -1.5\n";
    }
    tamsic::util::ConfigFile rules;
    ASSERT_TRUE(rules.load("BadSettingsRules.cfg"));
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    qv::AbilitySettings settings;
    settings.read(rules);
    EXPECT_EQ(settings.missileCost, 1000);
    EXPECT_FLOAT_EQ(settings.missileTravelTime, 25.0f);
    EXPECT_FLOAT_EQ(settings.missileMinTravelTime, 3.0f);
    EXPECT_FLOAT_EQ(settings.missileMaxTravelTime, 60.0f);
    EXPECT_FLOAT_EQ(settings.citySkillHotLavaMaxDamageHealthLeft, 0.1f);
    EXPECT_EQ(settings.puzzleLockMinComboUnlockSize, 6);
    EXPECT_EQ(settings.puzzleLockMaxComboUnlockSize, 7);
    EXPECT_EQ(settings.missileDamage, 30);
    EXPECT_FLOAT_EQ(settings.missileZapperTravelTimeModifier, 0.0f); // raised to 0, not the default
    EXPECT_EQ(log.count(L"MissileCost is below 0"), 1u);
    EXPECT_EQ(log.count(L"MissileTravelTime is not above 0"), 1u);
    EXPECT_EQ(log.count(L"MissileMinTravelTime is above MissileMaxTravelTime"), 1u);
    EXPECT_EQ(log.count(L"CitySkillHotLavaMaxDamageHealthLeft leaves no health range"), 1u);
}

TEST(ResourceAbilitySystemServer, TheShippedRulesHoldEveryAbilitySettingAtItsDefault)
{
    tamsic::util::ConfigFile rules;
    ASSERT_TRUE(rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    qv::AbilitySettings settings;
    settings.read(rules);
    EXPECT_TRUE(log.empty()) << "a key is missing or refused";
    EXPECT_TRUE(settings == qv::AbilitySettings{});
}

TEST(ResourceAbilitySystemServer, RequestsFromAClientGiveTheTypeTheDebitAndTheStartedMessage)
{
    ConnectedAbilityHost fixture;
    auto bob = fixture.host.makePlayer(nullptr, L"Bob");
    fixture.host.server.addPlayer(bob);
    qv::ServerPlayer& ann = *fixture.player;
    constexpr std::int32_t ATTACK = qv::toWire(qv::ResourceKind::Attack);
    constexpr std::int32_t DEFENSE = qv::toWire(qv::ResourceKind::Defense);
    enum class Aim { Bob, Self };
    const struct {
        const char* name;
        std::int32_t annFlags;
        std::int32_t bobFlags;
        bool running;
        bool annDead;
        Aim aim;
        std::int32_t kind; // as it travels
        std::int32_t amount;
        std::int32_t type; // -1: nothing starts and nothing is debited
        std::int32_t left;
    } rows[] = {
        {"not running", 7, 7, false, false, Aim::Bob, ATTACK, 2000, -1, 2000},
        {"no flag 1", 6, 7, true, false, Aim::Bob, ATTACK, 2000, -1, 2000},
        {"dead sender", 7, 7, true, true, Aim::Bob, ATTACK, 2000, -1, 2000},
        {"untargetable target", 7, 5, true, false, Aim::Bob, ATTACK, 2000, -1, 2000},
        {"late joiner defends himself", 0x205, 7, true, false, Aim::Self, DEFENSE, 2000, 6, 1000},
        {"late joiner is nobody's target", 7, 0x205, true, false, Aim::Bob, ATTACK, 2000, -1, 2000},
        {"kind 4", 7, 7, true, false, Aim::Bob, 4, 6000, -1, 6000},
        {"kind -1", 7, 7, true, false, Aim::Bob, -1, 6000, -1, 6000},
        {"attack 1999", 7, 7, true, false, Aim::Bob, ATTACK, 1999, -1, 1999},
        {"attack 2000", 7, 7, true, false, Aim::Bob, ATTACK, 2000, 0, 1000},
        {"attack 4000", 7, 7, true, false, Aim::Bob, ATTACK, 4000, 1, 2000},
        {"attack 6000", 7, 7, true, false, Aim::Bob, ATTACK, 6000, 2, 3000},
        {"attack on himself with flag 2", 7, 7, true, false, Aim::Self, ATTACK, 2000, 0, 1000},
        {"defense 4000", 7, 7, true, false, Aim::Self, DEFENSE, 4000, 7, 1000},
        {"defense 6000", 7, 7, true, false, Aim::Self, DEFENSE, 6000, 8, 4000},
        {"defense aimed at another", 7, 7, true, false, Aim::Bob, DEFENSE, 2000, -1, 2000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fixture.system->stopAllAbilities();
        fixture.system->activate();
        if (row.running)
            fixture.system->setRunning();
        ann.setHealth(row.annDead ? 0 : 100);
        ann.setStateFlags(row.annFlags);
        bob->setStateFlags(row.bobFlags);
        bob->setHealth(100);
        const std::optional<qv::ResourceKind> kind = qv::toResourceKind(row.kind);
        if (kind)
            ann.setResource(*kind, row.amount);
        fixture.pump(5);
        fixture.client.received.clear();
        const std::uint8_t target = row.aim == Aim::Bob ? bob->getId() : ann.getId();
        fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
            m.writeInt8(target);
            m.writeInt8(row.kind);
        });
        fixture.pump(10);
        if (kind) {
            EXPECT_EQ(ann.getResource(*kind), row.left);
        }
        const auto* started = fixture.client.last("Game_PlayerResourceAbilityStarted");
        if (row.type < 0) {
            EXPECT_EQ(started, nullptr);
            continue;
        }
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->readInt8(), row.type);
        EXPECT_EQ(started->readInt8(), row.kind);
        started->readInt32();
        EXPECT_EQ(static_cast<std::uint8_t>(started->readInt8()), ann.getId());
        if (row.type != qv::toWire(qv::ResourceAbilityType::MissileReflector)) {
            EXPECT_EQ(static_cast<std::uint8_t>(started->readInt8()), row.type == 6 ? ann.getId() : target);
        }
    }
}

// Each kind at each level starts the ability of its row, at the row's price.
TEST(ResourceAbilitySystemServer, EachKindAndLevelStartsTheAbilityOfItsRowAtItsPrice)
{
    ConnectedAbilityHost fixture;
    auto bob = fixture.host.makePlayer(nullptr, L"Bob");
    fixture.host.server.addPlayer(bob);
    qv::ServerPlayer& ann = *fixture.player;
    for (const qv::AbilityTypeRow& row : qv::ABILITY_TYPES) {
        SCOPED_TRACE(row.costKey);
        fixture.system->stopAllAbilities();
        ann.setStateFlags(7);
        bob->setStateFlags(7);
        bob->setHealth(100);
        const std::int32_t amount = row.level * qv::RESOURCE_PER_LEVEL;
        ann.setResource(row.kind, amount);
        const bool onSelf = row.kind == qv::ResourceKind::Boost || row.kind == qv::ResourceKind::Defense;
        fixture.system->requestAbility(ann.getId(), onSelf ? ann.getId() : bob->getId(), row.kind);
        qv::ResourceAbility::AbilityList started;
        fixture.system->getAbilitiesFrom(ann.getId(), started, qv::SelfCast::Include);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started.front()->getType(), row.type);
        EXPECT_EQ(ann.getResource(row.kind), amount - row.defaultCost);
    }
}

// What a player's ability menu tells him to collect first is what the host asks before it starts
// the ability his amount buys: the level's share and the ability's cost by the rules. With the
// shipped costs 2000 buys the first ability of every kind (a missile costs 1000 of it), and 1000,
// what a missile leaves of 2000, buys nothing; with dearer costs the same holds.
TEST(ResourceAbilitySystemServer, AnAbilityStartsExactlyWhenTheAmountTheMenuAsksIsHeld)
{
    const std::vector<std::pair<const char*, std::int32_t>> dearer = {
        {"MissileCost", 3000}, {"TripleMissileCost", 5000}, {"RadarJamCost", 2500}, {"StarGeneratorCost", 0}};
    for (const bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "shipped costs" : "dearer costs");
        ConnectedAbilityHost fixture;
        ASSERT_TRUE(fixture.host.config.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
        if (!shipped)
            for (const auto& [key, cost] : dearer)
                fixture.host.config.setValue(key, cost);
        fixture.system = std::make_unique<qv::ResourceAbilitySystemServer>(fixture.host.server, fixture.host.config, 1.0f, false);
        fixture.system->activate();
        const qv::AbilityCosts costs = qv::readAbilityCosts(fixture.host.config);
        auto bob = fixture.host.makePlayer(nullptr, L"Bob");
        fixture.host.server.addPlayer(bob);
        qv::ServerPlayer& ann = *fixture.player;
        for (const qv::ResourceKind kind :
             {qv::ResourceKind::Attack, qv::ResourceKind::Boost, qv::ResourceKind::Defense, qv::ResourceKind::Disrupt}) {
            const bool onSelf = kind == qv::ResourceKind::Boost || kind == qv::ResourceKind::Defense;
            for (const std::int32_t amount : {1000, 1999, 2000, 2499, 2500, 2999, 3000, 3999, 4000, 4999, 5000, 6000}) {
                SCOPED_TRACE(std::to_string(qv::toWire(kind)) + " at " + std::to_string(amount));
                fixture.system->stopAllAbilities();
                fixture.system->activate();
                fixture.system->setRunning();
                ann.setStateFlags(7);
                bob->setStateFlags(7);
                bob->setHealth(100);
                ann.setResource(kind, amount);
                fixture.pump(2);
                fixture.client.received.clear();
                fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
                    m.writeInt8(onSelf ? ann.getId() : bob->getId());
                    m.writeInt8(qv::toWire(kind));
                });
                fixture.pump(4);
                const bool started = fixture.client.last("Game_PlayerResourceAbilityStarted") != nullptr;
                EXPECT_EQ(started, qv::abilityAmountNeeded(costs, kind, amount) == 0);
            }
        }
        if (shipped) {
            for (const qv::ResourceKind kind :
                 {qv::ResourceKind::Attack, qv::ResourceKind::Boost, qv::ResourceKind::Defense, qv::ResourceKind::Disrupt})
                EXPECT_EQ(qv::abilityAmountNeeded(costs, kind, 1000), 2000);
        } else {
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Attack, 2000), 3000);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Attack, 4999), 5000);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Disrupt, 1000), 2500);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Boost, 1999), 2000);
        }
    }
}
