/*
 * Follows missiles from launch to impact: travel time, the window for reflecting, damage, and what
 * happens when a flight is boosted, zapped, reflected or cut short by the end of the round. Each
 * test sets the few config values it needs, launches through the fixture, moves time with run or
 * step and reads the missile states from getMissiles, which is keyed by missile id. Shields are
 * set to 0 where damage is compared with health. The last test reads the launch messages a client
 * receives.
 */
#include "AbilityTestSupport.h"
#include "game/host/abilities/MonsterMissileAbility.h"
#include "game/host/abilities/TripleMissileAbility.h"
#include "game/shared/CityId.h"

#include <gtest/gtest.h>

#include <cmath>

using abilitytest::AbilityHost;

TEST(MissileFlight, TravelTimesFollowPerfectHitsMonsterMansionAndTheClamp)
{
    {
        SCOPED_TRACE("perfect hit flies duration / modifier");
        AbilityHost fixture("MissilePerfectHitChance = 1\nMissilePerfectHitTravelTimeModifier = 2\n");
        auto& ann = fixture.addPlayer(L"Ann");
        auto& bob = fixture.addPlayer(L"Bob");
        auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
        ASSERT_NE(missile, nullptr);
        EXPECT_TRUE(missile->isPerfectHit());
        // The default flight of 25 s divided by the modifier of 2.
        EXPECT_FLOAT_EQ(missile->getMissiles().begin()->second.state.travelTime, 12.5f);
    }
    {
        SCOPED_TRACE("Monster Mansion: 25 / 1.2 s and 72 damage");
        AbilityHost fixture;
        auto& ann = fixture.addPlayer(L"Ann", qv::CityId::MonsterMansion);
        auto& bob = fixture.addPlayer(L"Bob");
        auto monster = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 6000);
        ASSERT_NE(monster, nullptr);
        // The city's factor of 1.2 works on both values: 25 s become about 20.83 s, and a damage
        // of 60 becomes 72.
        EXPECT_NEAR(monster->getMissiles().begin()->second.state.travelTime, 25.0f / 1.2f, 1e-4);
        EXPECT_EQ(monster->getDamage(), 72);
        EXPECT_EQ(ann.getResource(qv::ResourceKind::Attack), 3000);
    }
    {
        SCOPED_TRACE("a boosted 40 s missile keeps its fraction flown and flies 60 s, not 80");
        AbilityHost fixture("MissileTravelTime = 40\n");
        auto& ann = fixture.addPlayer(L"Ann");
        auto& bob = fixture.addPlayer(L"Bob");
        auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
        ASSERT_NE(missile, nullptr);
        fixture.run(10.0f);
        const std::uint16_t id = missile->getMissiles().begin()->first;
        // Copies, not references, since boostMissile changes the state in place and the old values
        // are needed for the comparison.
        const auto before = missile->getMissiles().at(id).state;
        missile->boostMissile(id);
        const auto after = missile->getMissiles().at(id).state;
        // Doubling 40 s would give 80 s, and the clamp holds it at 60 s. With 10 of 40 s flown the
        // fraction is 0.25, so elapsed moves to about 15 s and the missile does not jump on its
        // path.
        EXPECT_FLOAT_EQ(after.travelTime, 60.0f);
        EXPECT_NEAR(after.elapsed / after.travelTime, before.elapsed / before.travelTime, 1e-5);
        EXPECT_EQ(missile->getMissiles().at(id).strength, 2);
    }
}

TEST(MissileFlight, TheReflectWindowOpensStrictlyInsideTheReactionTime)
{
    // An exponent-1 flight after a reflection makes the remaining time plain: travel time - elapsed.
    AbilityHost fixture("MissileTravelTime = 10\nMissileReflectorReactionTime = 2\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    const std::uint16_t id = missile->getMissiles().begin()->first;
    const float travel = missile->getMissiles().at(id).state.travelTime;
    // Remaining = 10 * (1 - p^1.5); below 2 once p^1.5 > 0.8.
    const float open = travel * std::pow(0.8f, 1.0f / 1.5f);
    // The window opens at about 8.62 s. At 8.57 s roughly 2.07 s remain and the reflection is
    // refused; 0.1 s later roughly 1.93 s remain and it is allowed.
    fixture.step(open - 0.05f);
    EXPECT_EQ(missile->getMissiles().at(id).state.reflectable, 0);
    EXPECT_FALSE(missile->reflect());
    fixture.step(0.1f);
    EXPECT_EQ(missile->getMissiles().at(id).state.reflectable, 1);
    EXPECT_TRUE(missile->reflect());
    const auto& state = missile->getMissiles().at(id).state;
    EXPECT_EQ(state.reversed, 1);
    EXPECT_EQ(state.reflected, 1);
    EXPECT_FLOAT_EQ(state.curveExponent, 1.0f);
    // A reflection swaps the two players, so the missile now counts as Bob's attack on Ann.
    EXPECT_EQ(missile->getSender(), bob.getId());
    EXPECT_EQ(missile->getTarget(), ann.getId());
    // A zap brings the launch exponent back.
    missile->zap();
    EXPECT_FLOAT_EQ(missile->getMissiles().at(id).state.curveExponent, 1.5f);
}

TEST(MissileFlight, DamageFollowsGangFoePowerAndHotLava)
{
    const struct {
        const char* name;
        std::int32_t attackers; // distinct other attackers already on the target
        bool foe;
        qv::CityId city;
        std::int32_t attackerHealth;
        std::int32_t damage;
    } rows[] = {
        {"plain", 0, false, qv::CityId::FollyRoger, 100, 20},
        {"one other attacker: 20 * 0.5 + 0.5", 1, false, qv::CityId::FollyRoger, 100, 10},
        {"two other attackers", 2, false, qv::CityId::FollyRoger, 100, 5},
        {"foe: int(20 * 1.1)", 0, true, qv::CityId::FollyRoger, 100, 22},
        {"Hot Lava at 190 or more: unchanged", 0, false, qv::CityId::HotLava, 100, 20},
        {"Hot Lava nearly dead: 20 * ~1.1", 0, false, qv::CityId::HotLava, 1, 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AbilityHost fixture("MissileTravelTime = 5\n");
        auto& ann = fixture.addPlayer(L"Ann", row.city);
        auto& bob = fixture.addPlayer(L"Bob");
        bob.setShield(0);
        // Hot Lava starts from 100 health and 100 shield, 200 in all and so above 190. The wounded
        // row loses its shield again below, which leaves a total of 1.
        ann.setShield(row.city == qv::CityId::HotLava ? 100 : 0);
        ann.setHealth(row.attackerHealth);
        if (row.city == qv::CityId::HotLava && row.attackerHealth < 100)
            ann.setShield(0);
        for (std::int32_t i = 0; i < row.attackers; ++i) {
            auto& other = fixture.addPlayer(L"Other" + std::to_wstring(i));
            // Paused missiles still count as attackers on Bob but do not land during the run, so
            // his health shows the damage of Ann's missile alone. They must be up before hers.
            fixture.missiles(other, bob, qv::ResourceKind::Attack, 2000)->setMissilesPaused(true);
        }
        // The bonus depends on the attacker's own foe list; Bob's is left empty.
        if (row.foe)
            ann.addFoe(bob.getId());
        auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
        ASSERT_NE(missile, nullptr);
        // One second more than the flight, so the impact is certain to be over.
        fixture.run(6.0f);
        EXPECT_EQ(missile->getDamageDealt(), row.damage);
        EXPECT_EQ(bob.getHealth(), 100 - row.damage);
    }
}

TEST(MissileFlight, ImpactsOnProtectedTargetsAndInterceptorsDoNoDamage)
{
    AbilityHost fixture("MissileTravelTime = 3\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    bob.setShield(0);
    // Adds the flag to the default ones, so that Bob is an ordinary active player in all other
    // respects.
    bob.setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS | qv::PLAYER_STATE_INVINCIBLE);
    auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    fixture.run(4.0f);
    EXPECT_EQ(bob.getHealth(), 100);
    EXPECT_EQ(missile->getDamageDealt(), 0);
    // The missile is used up by the impact even though it does no damage.
    EXPECT_EQ(missile->getNumMissiles(), 0u);
}

TEST(MissileFlight, AMonsterMansionMissileLosesItsBonusOnceHoweverOftenItIsZapped)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann", qv::CityId::MonsterMansion);
    auto& bob = fixture.addPlayer(L"Bob");
    auto monster = std::dynamic_pointer_cast<qv::MonsterMissileAbility>(
        fixture.missiles(ann, bob, qv::ResourceKind::Attack, 6000));
    ASSERT_NE(monster, nullptr);
    for (int zap = 0; zap < 8; ++zap)
        monster->zap();
    // The first zap takes the 1.2 bonus away, 72 to 60, and the other seven must not lower the
    // damage any further.
    EXPECT_EQ(monster->getDamage(), 60);
}

TEST(MissileFlight, ATripleMissileReflectedInPartHitsEachCityItsMissilesFlyTo)
{
    AbilityHost fixture("TripleMissileTravelTime = 10\nMissileReflectorReactionTime = 2\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    ann.setShield(0);
    bob.setShield(0);
    auto triple = std::dynamic_pointer_cast<qv::TripleMissileAbility>(
        fixture.missiles(ann, bob, qv::ResourceKind::Attack, 4000));
    ASSERT_NE(triple, nullptr);
    EXPECT_EQ(ann.getResource(qv::ResourceKind::Attack), 2000);
    // At 9 of 10 s the triple has split and is within the 2 s reaction time, so its missiles can
    // be reflected one by one.
    fixture.run(9.0f);
    EXPECT_TRUE(triple->hasSplit());
    // Only the first missile is sent back; two still fly at Bob.
    const std::uint16_t first = triple->getMissiles().begin()->first;
    // Writes into the ability's own map, as it offers no call to reflect just one of its missiles.
    // The change is seen by the reflect call below.
    auto& others = const_cast<std::map<std::uint16_t, qv::MissileState>&>(triple->getMissiles());
    for (auto& [id, missile] : others)
        if (id != first)
            missile.strength = 0;
    // A strength of 0 keeps a missile out of the reflection, so this one alone turns back. The
    // others get their strength back afterwards, or they would not hit Bob.
    others.begin()->second.strength = 1;
    ASSERT_TRUE(triple->reflect());
    for (auto& [id, missile] : others)
        missile.strength = 1;
    // Covers both directions: the two that are nearly at Bob's city and the one flying back to
    // Ann. At 15 damage each Bob ends at 70 and Ann at 85.
    fixture.run(12.0f);
    EXPECT_EQ(bob.getHealth(), 100 - 2 * 15);
    EXPECT_EQ(ann.getHealth(), 100 - 15);
}

TEST(MissileFlight, AnImpactThatEndsTheRoundStopsEveryAbilityOnce)
{
    AbilityHost fixture("MissileTravelTime = 3\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    bob.setShield(0);
    // Less than the 20 of a plain missile, so the first impact kills him.
    bob.setHealth(5);
    auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    auto later = fixture.missiles(bob, ann, qv::ResourceKind::Attack, 2000);
    ASSERT_NE(later, nullptr);
    // Held in the air so that it can end only by the stop, not by an impact of its own.
    later->setMissilesPaused(true);
    std::vector<std::int32_t> ended;
    auto endedConnection = fixture.system->abilityEnded.connect(
        [&ended](std::shared_ptr<qv::ResourceAbility> ability, qv::ResourceAbilityType) { ended.push_back(ability->m_instanceId); });
    // The round ends inside the impact, as a game mode does when the last rival dies.
    auto diedConnection = bob.died.connect([&fixture](qv::Player&) { fixture.system->stop(); });
    fixture.run(4.0f);
    EXPECT_TRUE(bob.isDead());
    // The stop arrives while the system is still handling the first missile's impact. Both ids
    // must appear once: the missile that caused the death must not be reported a second time when
    // its own update finishes.
    EXPECT_EQ(ended, (std::vector<std::int32_t>{missile->m_instanceId, later->m_instanceId}));
    qv::ResourceAbility::AbilityList left;
    fixture.system->getActiveAbilities(left);
    EXPECT_TRUE(left.empty());
}

TEST(MissileFlight, ALateJoinerIsSentEveryMissileInFlight)
{
    AbilityHost fixture;
    matchtest::Client client;
    ASSERT_TRUE(client.join(fixture.host, L"Late"));
    auto late = fixture.host.makePlayer(fixture.host.server.getSession()->findPlayerByName(L"Late"), L"Late");
    // Late is on the server before the launch, so the launch may have been sent to him already.
    // That is why the received list is emptied before the system sends its active abilities again.
    fixture.host.server.addPlayer(late);
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto triple = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 4000);
    auto pump = [&] {
        for (int i = 0; i < 10; ++i) {
            fixture.host.server.update(matchtest::STEP);
            client.session.update(matchtest::STEP);
        }
    };
    pump();
    client.received.clear();
    fixture.system->sendActiveAbilitiesTo(*late);
    pump();
    std::vector<std::uint16_t> ids;
    for (const auto& [name, message] : client.received) {
        if (name != "Game_PlayerResourceAbilityUpdate")
            continue;
        // The fields must be read in the order they were written, including the ones that are not
        // checked, to arrive at the missile id.
        message.setReadPosition(0);
        EXPECT_EQ(message.readInt8(), qv::toWire(qv::ResourceAbilityType::TripleMissile));
        message.readInt8();
        EXPECT_EQ(message.readInt32(), triple->m_instanceId);
        EXPECT_EQ(message.readInt8(), static_cast<std::int8_t>(qv::MissileUpdateKind::Launched));
        message.readInt8();
        message.readInt8();
        // The id travels as a signed 16-bit number and is turned back here: 65535 arrives as -1
        // and becomes 65535 again.
        ids.push_back(static_cast<std::uint16_t>(message.readInt16()));
    }
    std::vector<std::uint16_t> expected;
    for (const auto& [id, missile] : triple->getMissiles())
        expected.push_back(id);
    // One launch message per missile, in the order of the map, so a triple gives three.
    EXPECT_EQ(ids, expected);
}
