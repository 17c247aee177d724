/*
 * Tests the host's ability system from request to effect: a client sends a request, the host's
 * system accepts or drops it, and the test reads the player's remaining resource and the messages
 * that came back. ConnectedAbilityHost keeps the host, the client, the player and the system
 * together, and messages move when its pump steps them. Some tests call the system directly, and
 * two read only the settings from a rules file. The last one compares ability messages byte for
 * byte, so its helper first fixes the random seed and the missile ids.
 */
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "engine/core/Random.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/AbilityIds.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/host/match/MatchTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using matchtest::Client;
using matchtest::Host;
using matchtest::STEP;

namespace {

// A host with one client player in a live round and the ability system running.
struct ConnectedAbilityHost {
    // The client joins first because the player is made from the connection the session finds
    // under that name. EXPECT_TRUE is used since the ASSERT macros return from their function and
    // cannot stand in a constructor; a failed join is recorded and the construction goes on.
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

    // In each step the server runs before the system and the client comes last. What a test sends
    // is handled during these steps, so a test pumps after sending and before it looks at the
    // result.
    void pump(int steps = 20)
    {
        for (int i = 0; i < steps; ++i) {
            host.server.update(STEP);
            system->update(STEP);
            client.session.update(STEP);
        }
    }

    // Members are destroyed in reverse order, so the system goes before the host whose server and
    // config it was given.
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
    // The size still counts the two bytes just read, so the 16-bit count of 0 is the whole
    // message.
    EXPECT_EQ(update->getDataSize(), 2u);

    testsupport::LogCapture log(tamsic::util::LogLevel::Debug);
    // A request is two bytes, the target and then the kind. This one stops after the target.
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [](auto& m) { m.writeInt8(0); });
    fixture.pump();
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning,
                  L"ResourceAbilitySystemServer::onResourceAbilityRequest() - request dropped: cut short"),
        1u);
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);

    // Once the system is gone its handler reaches nothing.
    fixture.system.reset();
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(fixture.player->getId());
        m.writeInt8(qv::toWire(qv::ResourceKind::Attack));
    });
    // pump() would call the system that was just reset, so this loop steps the server and the
    // client alone.
    for (int i = 0; i < 20; ++i) {
        fixture.host.server.update(STEP);
        fixture.client.session.update(STEP);
    }
    // The request is complete this time, and 2000 is enough for an attack. The table further down
    // shows one on the sender herself leaving 1000, so an untouched 2000 means that nothing
    // handled it.
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);
}

// A request for a kind no resource has is refused with its reason, before anything looks at its
// target.
TEST(ResourceAbilitySystemServer, ARequestForNoResourceKindIsRefusedWithItsReason)
{
    ConnectedAbilityHost fixture;
    fixture.player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.player->setResource(qv::ResourceKind::Attack, 2000);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // The target travels first and the kind second; the expected warning quotes the second byte as
    // it was sent.
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [](auto& m) {
        m.writeInt8(200);
        m.writeInt8(9);
    });
    fixture.pump();
    EXPECT_EQ(log.count(L"request dropped: no resource kind has number 9"), 1u);
    EXPECT_EQ(fixture.player->getResource(qv::ResourceKind::Attack), 2000);
}

// Each missile in flight travels as its 16-bit id and its progress, after a 16-bit count.
TEST(ResourceAbilitySystemServer, AMissileInFlightIsInTheMissileUpdate)
{
    ConnectedAbilityHost fixture;
    // Bob has no connection and needs no client of his own; he is there to be aimed at.
    auto bob = fixture.host.makePlayer(nullptr, L"Bob");
    fixture.host.server.addPlayer(bob);
    fixture.player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    bob->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.player->setResource(qv::ResourceKind::Attack, 2000);
    fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
        m.writeInt8(bob->getId());
        m.writeInt8(qv::toWire(qv::ResourceKind::Attack));
    });
    // The steps must be enough for the request to arrive and the missile to start, yet too few for
    // it to land. A much longer pump would leave no missile in the last update.
    fixture.pump();
    const auto* update = fixture.client.last("Game_MissileSystemUpdate");
    ASSERT_NE(update, nullptr);
    // One missile takes 2 bytes of count, 2 of id and 4 of progress.
    EXPECT_EQ(update->getDataSize(), 8u);
    EXPECT_EQ(update->readInt16(), 1);
    // Missile ids count up for the whole process, so this one depends on the tests that ran before
    // and is read only to get past it.
    update->readInt16();
    const float progress = update->readFloat();
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);
}

TEST(ResourceAbilitySystemServer, BadSettingsTakeTheirDefaultsWithAWarningOrTheirLowestValue)
{
    {
        // The stream is a temporary, so the file is written out and closed at the end of the
        // statement, before load() opens it.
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
    // The file's 70 is valid alone but lies above the maximum, which the file does not set and
    // which stays 60. The minimum is the one that falls back, to 3.
    EXPECT_FLOAT_EQ(settings.missileMinTravelTime, 3.0f);
    EXPECT_FLOAT_EQ(settings.missileMaxTravelTime, 60.0f);
    EXPECT_FLOAT_EQ(settings.citySkillHotLavaMaxDamageHealthLeft, 0.1f);
    EXPECT_EQ(settings.puzzleLockMinComboUnlockSize, 6);
    // Equal bounds of 6 and 6 are not accepted as they are: the minimum stays and the maximum
    // moves up to 7.
    EXPECT_EQ(settings.puzzleLockMaxComboUnlockSize, 7);
    EXPECT_EQ(settings.missileDamage, 30);
    EXPECT_FLOAT_EQ(settings.missileZapperTravelTimeModifier, 0.0f); // raised to 0, not the default
    EXPECT_EQ(log.count(L"Config value out of range: \"MissileCost\""), 1u);
    EXPECT_EQ(log.count(L"Config value out of range: \"MissileTravelTime\""), 1u);
    EXPECT_EQ(log.count(L"MissileMinTravelTime is above MissileMaxTravelTime"), 1u);
    EXPECT_EQ(log.count(L"CitySkillHotLavaMaxDamageHealthLeft leaves no health range"), 1u);
}

TEST(ResourceAbilitySystemServer, TheShippedRulesHoldEveryAbilitySettingAtItsDefault)
{
    tamsic::util::ConfigFile rules;
    ASSERT_TRUE(rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
    // Made after the load, so it hears read() alone: a warning here is about a single key or a
    // pair of them, not about opening the file.
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    qv::AbilitySettings settings;
    settings.read(rules);
    EXPECT_TRUE(log.empty()) << "a key is missing or refused";
    // Fails when a default changes in the code but not in the shipped file, or the other way
    // round.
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
    // Each row holds the state before a request, the request itself and what must come of it.
    // Flags 7 are the bits 1, 2 and 4. A sender with 6 lacks bit 1 and starts nothing; a target
    // with 5 lacks bit 2 and cannot be aimed at. 0x205 is 5 with bit 0x200 added: such a player is
    // no target for others but may still defend himself.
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
        // The amount less the price of what started. The price does not simply grow with the
        // level: defense at 4000 leaves 1000, a price of 3000, while defense at 6000 leaves 4000,
        // a price of 2000.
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
        // Stopping and activating again removes the abilities of the row before and leaves the
        // system not running until setRunning(). The first row depends on this, since the fixture
        // had already set the system running and an attack at 2000 would otherwise start.
        fixture.system->stopAllAbilities();
        fixture.system->activate();
        if (row.running)
            fixture.system->setRunning();
        ann.setHealth(row.annDead ? 0 : 100);
        ann.setStateFlags(row.annFlags);
        bob->setStateFlags(row.bobFlags);
        bob->setHealth(100);
        const std::optional<qv::ResourceKind> kind = qv::toResourceKind(row.kind);
        // Kinds 4 and -1 have no resource to fill or to compare afterwards, so those rows rest on
        // the absence of a started message.
        if (kind)
            ann.setResource(*kind, row.amount);
        // Lets messages still on their way from the reset arrive before the list is cleared.
        // Otherwise last() could find a started message of an earlier row and take it for this
        // one's.
        fixture.pump(5);
        fixture.client.received.clear();
        const std::uint8_t target = row.aim == Aim::Bob ? bob->getId() : ann.getId();
        fixture.client.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](auto& m) {
            m.writeInt8(target);
            m.writeInt8(row.kind);
        });
        fixture.pump(10);
        if (kind) {
            // Refused rows are checked as well: their left equals their amount, so a request that
            // fails after taking its price would show here.
            EXPECT_EQ(ann.getResource(*kind), row.left);
        }
        const auto* started = fixture.client.last("Game_PlayerResourceAbilityStarted");
        if (row.type < 0) {
            EXPECT_EQ(started, nullptr);
            continue;
        }
        ASSERT_NE(started, nullptr);
        // The reads follow the order of the message: type, kind, a 32-bit instance id, sender,
        // target. The id is skipped because it counts up for the whole process.
        EXPECT_EQ(started->readInt8(), row.type);
        EXPECT_EQ(started->readInt8(), row.kind);
        started->readInt32();
        EXPECT_EQ(static_cast<std::uint8_t>(started->readInt8()), ann.getId());
        // For the other types in the table the byte after the sender is the target; a reflector's
        // message is not read that far.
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
        // Exactly the amount at which the row's level begins, so an ability that needed more for
        // its level would fail here.
        const std::int32_t amount = row.level * qv::RESOURCE_PER_LEVEL;
        ann.setResource(row.kind, amount);
        // These two kinds are used on the player himself; the table above shows a defense aimed at
        // another being refused.
        const bool onSelf = row.kind == qv::ResourceKind::Boost || row.kind == qv::ResourceKind::Defense;
        // Called directly instead of through a message, so the ability is there at once and no
        // pumping is needed.
        fixture.system->requestAbility(ann.getId(), onSelf ? ann.getId() : bob->getId(), row.kind);
        qv::ResourceAbility::AbilityList started;
        // Include is needed for the boost and defense rows, where Ann is both sender and target.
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
    // The first three prices lie above the amount at which their level begins: 3000 and 2500
    // against 2000, and 5000 against 4000. The price of 0 tests the opposite case, where the level
    // alone decides.
    const std::vector<std::pair<const char*, std::int32_t>> dearer = {
        {"MissileCost", 3000}, {"TripleMissileCost", 5000}, {"RadarJamCost", 2500}, {"StarGeneratorCost", 0}};
    for (const bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "shipped costs" : "dearer costs");
        ConnectedAbilityHost fixture;
        ASSERT_TRUE(fixture.host.config.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
        if (!shipped)
            for (const auto& [key, cost] : dearer)
                fixture.host.config.setValue(key, cost);
        // The fixture built its own system before the rules were loaded and changed, so a new one
        // is made from the finished config.
        fixture.system = std::make_unique<qv::ResourceAbilitySystemServer>(fixture.host.server, fixture.host.config, 1.0f, false);
        fixture.system->activate();
        // The menu's side reads the same config as the host's side, so a difference between them
        // comes from their rules and not from their numbers.
        const qv::AbilityCosts costs = qv::readAbilityCosts(fixture.host.config);
        auto bob = fixture.host.makePlayer(nullptr, L"Bob");
        fixture.host.server.addPlayer(bob);
        qv::ServerPlayer& ann = *fixture.player;
        for (const qv::ResourceKind kind :
             {qv::ResourceKind::Attack, qv::ResourceKind::Boost, qv::ResourceKind::Defense, qv::ResourceKind::Disrupt}) {
            const bool onSelf = kind == qv::ResourceKind::Boost || kind == qv::ResourceKind::Defense;
            // Pairs such as 1999 and 2000, 2499 and 2500 or 4999 and 5000 stand on both sides of a
            // level's beginning or of one of the dearer prices.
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
                // A need of 0 means the amount is enough, so the two sides must agree both ways.
                // With the dearer costs, an attack at 4999 needs 5000 and must start nothing, not
                // even the cheaper missile of the level below.
                EXPECT_EQ(started, qv::abilityAmountNeeded(costs, kind, amount) == 0);
            }
        }
        if (shipped) {
            for (const qv::ResourceKind kind :
                 {qv::ResourceKind::Attack, qv::ResourceKind::Boost, qv::ResourceKind::Defense, qv::ResourceKind::Disrupt})
                EXPECT_EQ(qv::abilityAmountNeeded(costs, kind, 1000), 2000);
        } else {
            // The larger of level and price is asked. Attack at 2000 has its level but not the
            // 3000 of the missile, and at 4999 it is one short of the triple missile. Disrupt at
            // 1000 is below both 2000 and 2500 and is told 2500. Boost at 1999 is told 2000
            // although its ability is free.
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Attack, 2000), 3000);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Attack, 4999), 5000);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Disrupt, 1000), 2500);
            EXPECT_EQ(qv::abilityAmountNeeded(costs, qv::ResourceKind::Boost, 1999), 2000);
        }
    }
}

namespace {

// One use of a resource in a wire scenario, by Ann or Bob on either of them.
struct WireUse {
    bool byAnn;
    bool onAnn;
    qv::ResourceKind kind;
    // Becomes the sender's whole amount of that kind just before the use, so it decides which
    // level is used.
    std::int32_t amount;
};

// Uses follow each other by ten steps, so in a case with two of them the second meets the first
// one's ability still running.
struct AbilityWireCase {
    const char* name;
    std::vector<WireUse> uses;
    float seconds; // pumped after the uses
    // Each ability message Ann receives, in order, as "name:bytes in hex" with the instance id zeroed.
    std::vector<std::string> messages;
};

// Gives a message as its short name and its bytes in hex. Bytes 0 and 1 are the type and the kind,
// and bytes 2 to 5 the instance id. A missile, type 0 and kind 0, from player 0 at player 1
// becomes "Started:" followed by 0000, 00000000, 00 and 01. The bytes are copied first, so the
// received message keeps its id.
std::string abilityWireText(std::string_view name, const tamsic::network::NetworkMessage& message)
{
    std::vector<std::uint8_t> bytes(message.getData(), message.getData() + message.getDataSize());
    // Instance ids count up for the whole process; the head's is the only one these messages carry.
    for (std::size_t i = 2; i < 6 && i < bytes.size(); ++i)
        bytes[i] = 0;
    // The name must begin with this prefix: it is cut by length alone, and substr throws on a name
    // that is shorter. The caller filters for it.
    std::string text(name.substr(std::string_view("Game_PlayerResourceAbility").size()));
    text += ':';
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        // The high half comes first, so 200 becomes "c8".
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

// Ann, the client, and Bob, a bot, in a live round; the case's uses, what a player joining then is
// sent, then the case's time and the end of whatever still runs.
std::vector<std::string> abilityMessagesSeen(const AbilityWireCase& wireCase)
{
    // Seeded anew for each case, so that what an ability draws at random does not depend on the
    // cases before it.
    tamsic::util::seedRandom(7);
    // Missile ids also count up for the process: each case starts at 0.
    while (qv::AbilityIds::nextMissileId() != 65535) {
    }
    ConnectedAbilityHost fixture;
    for (const char* key : {"MissilePerfectHitChance", "TripleMissilePerfectHitChance", "MonsterMissilePerfectHitChance"})
        fixture.host.config.setValue(key, 0);
    // Built again because the fixture's system was made before the hit chances were set to 0,
    // which keeps the chance of a perfect hit out of the expected bytes.
    fixture.system = std::make_unique<qv::ResourceAbilitySystemServer>(fixture.host.server, fixture.host.config, 1.0f, false);
    fixture.system->activate();
    fixture.system->setRunning();
    auto bob = fixture.host.makePlayer(nullptr, L"Bob");
    fixture.host.server.addPlayer(bob);
    qv::ServerPlayer& ann = *fixture.player;
    for (qv::ServerPlayer* player : {&ann, bob.get()}) {
        player->setStateFlags(7);
        player->setHealth(100);
    }
    fixture.pump(2);
    fixture.client.received.clear();
    for (const WireUse& use : wireCase.uses) {
        qv::ServerPlayer& sender = use.byAnn ? ann : *bob;
        // Filled again for every use, so that a repeated use can be paid for whatever the first
        // one took.
        sender.setResource(use.kind, use.amount);
        // Goes straight to the system, since Bob has no connection to send a request over.
        fixture.system->useAbility(sender.getId(), use.onAnn ? ann.getId() : bob->getId(), use.kind);
        fixture.pump(10);
    }
    // What a player who joins now is told of the running abilities.
    fixture.system->sendActiveAbilitiesTo(ann);
    // Brings that message to Ann while the abilities still run. It is why a single radar jam shows
    // two Started lines: one from its use and one from here.
    fixture.pump(10);
    fixture.pump(static_cast<int>(wireCase.seconds / STEP));
    fixture.system->stopAllAbilities();
    // The messages sent by the stop need these steps to reach Ann before the list is read.
    fixture.pump(10);
    std::vector<std::string> seen;
    // Other messages arrive too, among them a missile system update for every step, and would
    // swamp the list.
    for (const auto& [name, message] : fixture.client.received)
        if (name.starts_with("Game_PlayerResourceAbility"))
            seen.push_back(abilityWireText(name, message));
    return seen;
}

} // namespace

// Every ability's started, update and ended messages as the host's abilities write them: a change in
// how they are written keeps these bytes.
TEST(ResourceAbilitySystemServer, EveryAbilityMessageKeepsItsBytes)
{
    using qv::ResourceKind;
    // The "used again" and "renewed" cases fix what a second use does to a running ability. In
    // "radar jam used again" it gives an Update and no new Started; the Started after it is the
    // one for a joining player.
    const std::vector<AbilityWireCase> cases = {
        {"missile", {{true, false, ResourceKind::Attack, 2000}}, 30.0f, {
                "Started:0000000000000001",
                "Update:000000000000000001000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:000000000000010001000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Update:000000000000000001000000000000000000000000c8410000803f0bd7233e0000c03f0000",
                "Update:000000000000010001000000000000010000000000c8410000803f7600c0410000c03f0000",
                "Update:000000000000020001000000000000010000000000c8410000803ff110c8410000c03f000100000014000000000000",
            }},
        {"triple missile", {{true, false, ResourceKind::Attack, 4000}}, 30.0f, {
                "Started:0100000000000001",
                "Update:010000000000000001000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:010000000000000001010000000000000000000000c8410000803f000000000000c03f0000",
                "Update:010000000000000001020000000000000000000000c8410000803f000000000000c03f0000",
                "Update:010000000000010001000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Update:010000000000010001010000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Update:010000000000010001020000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Update:010000000000000001000000000000000000000000c8410000803f0bd7233e0000c03f0000",
                "Update:010000000000000001010000000000000000000000c8410000803f0bd7233e0000c03f0000",
                "Update:010000000000000001020000000000000000000000c8410000803f0bd7233e0000c03f0000",
                "Update:010000000000010001000000000000000000000000c8410000803fba3048410000c03f0040",
                "Update:010000000000010001010000000000000000000000c8410000803fba3048410000c03f0040",
                "Update:010000000000010001020000000000000000000000c8410000803fba3048410000c03f0040",
                "Update:010000000000010001000000000000010000000000c8410000803f7600c0410000c03f0040",
                "Update:010000000000010001010000000000010000000000c8410000803f7600c0410000c03f0040",
                "Update:010000000000010001020000000000010000000000c8410000803f7600c0410000c03f0040",
                "Update:010000000000020001000000000000010000000000c8410000803ff110c8410000c03f00010000000f000000000000",
                "Update:010000000000020001010000000000010000000000c8410000803ff110c8410000c03f00010000000f000000000000",
                "Update:010000000000020001020000000000010000000000c8410000803ff110c8410000c03f00010000000f000000000000",
            }},
        {"monster missile", {{true, false, ResourceKind::Attack, 6000}}, 30.0f, {
                "Started:0200000000000001",
                "Update:020000000000000001000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:020000000000010001000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Update:020000000000000001000000000000000000000000c8410000803f0bd7233e0000c03f0000",
                "Update:020000000000010001000000000000010000000000c8410000803f7600c0410000c03f0000",
                "Update:020000000000020001000000000000010000000000c8410000803ff110c8410000c03f00010000003c000000000000",
            }},
        {"star generator", {{true, true, ResourceKind::Boost, 2000}}, 30.0f, {
                "Started:0302000000000000c841000100000004000000",
                "Update:030200000000df1caa410000c84100",
                "Ended:03020000000000",
            }},
        {"missile boost", {{true, false, ResourceKind::Attack, 2000}, {true, true, ResourceKind::Boost, 4000}}, 30.0f, {
                "Started:0000000000000001",
                "Update:000000000000000001000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:000000000000010001000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Started:0402000000000002000000",
                "Update:00000000000001000100000001000000000000000048420000803f3208ac3e0000c03f0000",
                "Update:04020000000002000000",
                "Update:00000000000000000100000001000000000000000048420000803f91c2f53e0000c03f0000",
                "Update:00000000000002000100000001000000000000000048420000803f0cfff4410000c03f000000000000000000000000",
                "Ended:040200000000",
            }},
        {"power up", {{true, true, ResourceKind::Boost, 6000}}, 30.0f, {
                "Started:05020000000000000000f041",
                "Started:05020000000000000000f041",
                "Ended:05020000000000",
            }},
        {"missile defense", {{false, true, ResourceKind::Attack, 2000}, {true, true, ResourceKind::Defense, 2000}}, 30.0f, {
                "Started:0000000000000100",
                "Update:000000000000000100000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:000000000000010100000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Started:0601000000000000",
                "Update:060100000000000001010000000000000100000000004000000000000000000000803f00000000",
                "Update:0601000000000100010100000000000001000000000040000000006f12833c0000803f0000",
                "Update:000000000000000100000000000000000000000000c8410000803f0bd7a33e0000c03f0000",
                "Update:060100000000020001010000000000000100000000004000000000050000400000803f000000000000000000000000",
                "Update:000000000000020100000000000001000000000000c8410000803f773d0a400000c03f000000000100000000000000",
            }},
        {"missile zapper", {{false, true, ResourceKind::Attack, 2000}, {true, true, ResourceKind::Defense, 4000}}, 30.0f, {
                "Started:0000000000000100",
                "Update:000000000000000100000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:000000000000010100000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Started:070100000000000000000000",
                "Update:00000000000001010000000000010000000000000048420000803f3208ac3e0000c03f0000",
                "Ended:07010000000000",
                "Update:00000000000000010000000000010000000000000048420000803f91c2f53e0000c03f0000",
                "Update:00000000000002010000000000010000000000000048420000803f0cfff4410000c03f000000000000000000000000",
            }},
        {"missile reflector", {{false, true, ResourceKind::Attack, 2000}, {true, true, ResourceKind::Defense, 6000}}, 30.0f, {
                "Started:0000000000000100",
                "Update:000000000000000100000000000000000000000000c8410000803f000000000000c03f0000",
                "Update:000000000000010100000000000000000000000000c8410000803f6f12833c0000c03f0000",
                "Started:0801000000000000",
                "Update:000000000000000100000000000000000000000000c8410000803f0bd7a33e0000c03f0000",
                "Update:000000000000010100000000000000010000000000c8410000803f7600c0410000c03f0000",
                "Update:000000000000020100000000000000010000000000c8410000803ff110c8410000c03f000100000014000000000000",
            }},
        {"radar jam", {{false, true, ResourceKind::Disrupt, 2000}}, 30.0f, {
                "Started:09030000000001000000a040",
                "Started:09030000000001000000a040",
                "Ended:09030000000000",
            }},
        {"radar jam used again", {{false, true, ResourceKind::Disrupt, 2000}, {false, true, ResourceKind::Disrupt, 2000}}, 30.0f, {
                "Started:09030000000001000000a040",
                "Update:0903000000000100",
                "Started:09030000000001000000a040",
                "Ended:09030000000000",
            }},
        {"puzzle lock", {{false, true, ResourceKind::Disrupt, 4000}}, 30.0f, {
                "Started:0a030000000001000208000000",
                "Started:0a030000000001000208000000",
                "Update:0a0300000000010004000000000000000080",
                "Update:0a0300000000010004000000000000000100",
                "Ended:0a03000000000000",
            }},
        {"puzzle lock renewed", {{false, true, ResourceKind::Disrupt, 4000}, {false, true, ResourceKind::Disrupt, 4000}}, 5.0f, {
                "Started:0a030000000001000208000000",
                "Update:0a0300000000010084800000000000000080",
                "Started:0a030000000001000109000000",
                "Ended:0a03000000000000",
            }},
        {"black hole used again", {{false, true, ResourceKind::Disrupt, 6000}, {false, true, ResourceKind::Disrupt, 6000}}, 30.0f, {
                "Started:0b0300000000010000002041",
                "Update:0b03000000000100",
                "Started:0b0300000000010000002041",
                "Ended:0b030000000000",
            }},
        {"power up used again", {{true, true, ResourceKind::Boost, 6000}, {true, true, ResourceKind::Boost, 6000}}, 30.0f, {
                "Started:05020000000000000000f041",
                "Update:0502000000000000",
                "Started:05020000000000000000f041",
                "Ended:05020000000000",
            }},
        {"black hole", {{false, true, ResourceKind::Disrupt, 6000}}, 30.0f, {
                "Started:0b0300000000010000002041",
                "Started:0b0300000000010000002041",
                "Ended:0b030000000000",
            }},
    };
    for (const AbilityWireCase& wireCase : cases) {
        SCOPED_TRACE(wireCase.name);
        // Whole lists are compared, so a message that is missing, added or out of order fails just
        // as a changed byte does. Each case has its own host and client, and a failure in one does
        // not stop the others.
        EXPECT_EQ(abilityMessagesSeen(wireCase), wireCase.messages);
    }
}
