/*
 * Checks which missiles each defence reaches, what it costs and what it reports when it reaches
 * none. Attacks are launched with missiles and then aged with run, because the state of a flight
 * decides the outcome: the interceptor compares times to impact, and the reflector needs a missile
 * near its end. The defender uses the ability on himself, and afterwards both the defence and the
 * attacking ability are read, since one changes the other.
 */
#include "AbilityTestSupport.h"
#include "game/host/abilities/MissileDefenseAbility.h"
#include "game/host/abilities/MissileReflectorAbility.h"
#include "game/host/abilities/MissileZapperAbility.h"
#include "game/host/abilities/TripleMissileAbility.h"

#include <gtest/gtest.h>

using abilitytest::AbilityHost;

TEST(DefenseAbilities, AnInterceptorChasesTheMissileClosestToImpact)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto& cid = fixture.addPlayer(L"Cid");
    {
        SCOPED_TRACE("nothing in the air: a 3 s flight without target, still paid for");
        auto defense = std::dynamic_pointer_cast<qv::MissileDefenseAbility>(
            fixture.use(bob, bob, qv::ResourceKind::Defense, 2000));
        ASSERT_NE(defense, nullptr);
        EXPECT_EQ(bob.getResource(qv::ResourceKind::Defense), 1000);
        EXPECT_FALSE(defense->hasTarget());
        EXPECT_FLOAT_EQ(defense->getMissiles().begin()->second.state.travelTime, 3.0f);
        EXPECT_EQ(defense->getMissiles().begin()->second.state.interceptorWithoutTarget, 1);
        fixture.run(3.5f);
        EXPECT_TRUE(defense->isFinished());
    }
    // The names tell the order of impact, not of launch: this one starts 2 s before the other but
    // is held in the air.
    auto late = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    fixture.run(2.0f);
    auto early = fixture.missiles(cid, bob, qv::ResourceKind::Attack, 2000);
    late->setMissilesPaused(true);
    // The held missile stays at 2 s flown while the other gets 16 s closer, so picking the first
    // one launched would be the wrong choice here.
    fixture.run(16.0f);
    late->setMissilesPaused(false);
    // Now the second missile lands first.
    ASSERT_LT(early->getTimeToImpact(), late->getTimeToImpact());
    auto defense = std::dynamic_pointer_cast<qv::MissileDefenseAbility>(
        fixture.use(bob, bob, qv::ResourceKind::Defense, 2000));
    ASSERT_NE(defense, nullptr);
    EXPECT_EQ(defense->getTargetAbilityId(), early->m_instanceId);
    // The interceptor's target player is the sender of the missile it chases, not the player it
    // protects.
    EXPECT_EQ(defense->getTarget(), cid.getId());
    // The chased missile is disarmed as soon as the interceptor starts, before the two meet.
    EXPECT_FALSE(early->isMissileArmed(early->getMissiles().begin()->first));
    fixture.run(2.5f);
    EXPECT_TRUE(early->isFinished());
    EXPECT_EQ(early->getDamageDealt(), 0);
}

TEST(DefenseAbilities, AnInterceptorTakesAllThreeMissilesOfAnUnsplitTriple)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto triple = std::dynamic_pointer_cast<qv::TripleMissileAbility>(
        fixture.missiles(ann, bob, qv::ResourceKind::Attack, 4000));
    auto defense = std::dynamic_pointer_cast<qv::MissileDefenseAbility>(
        fixture.use(bob, bob, qv::ResourceKind::Defense, 2000));
    // Short enough that the triple is still in one piece when it is met, so one interceptor
    // removes all three.
    fixture.run(2.5f);
    EXPECT_TRUE(defense->hasShotDownMissile());
    EXPECT_EQ(triple->getNumMissiles(), 0u);
    EXPECT_EQ(triple->getDamageDealt(), 0);
}

TEST(DefenseAbilities, ZapperAndReflectorCostAndAnnounceEvenWithNothingToHit)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto zapper =
        std::dynamic_pointer_cast<qv::MissileZapperAbility>(fixture.use(bob, bob, qv::ResourceKind::Defense, 4000));
    ASSERT_NE(zapper, nullptr);
    EXPECT_EQ(bob.getResource(qv::ResourceKind::Defense), 1000);
    EXPECT_EQ(zapper->getZappedCount(), 0);
    // With nothing to zap the ability has no more to do and ends at the next step.
    fixture.step();
    EXPECT_TRUE(zapper->isFinished());

    // Just launched and so far outside the reaction time: the reflector below counts 0 but is
    // still charged.
    auto missile = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    auto early = std::dynamic_pointer_cast<qv::MissileReflectorAbility>(
        fixture.use(bob, bob, qv::ResourceKind::Defense, 6000));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->getReflectedCount(), 0);
    EXPECT_EQ(bob.getResource(qv::ResourceKind::Defense), 4000);
    // By the flight formula 25 * (1 - p^1.5), 24 s of a 25 s flight leave about 1.5 s, which is
    // inside the reaction time.
    fixture.run(24.0f);
    auto reflector = std::dynamic_pointer_cast<qv::MissileReflectorAbility>(
        fixture.use(bob, bob, qv::ResourceKind::Defense, 6000));
    EXPECT_EQ(reflector->getReflectedCount(), 1);
    EXPECT_EQ(missile->getTarget(), ann.getId());

    // Defence aimed at another player is dropped and costs nothing.
    bob.setResource(qv::ResourceKind::Defense, 2000);
    // Calls the system directly with the amount set by hand, so an equal amount afterwards shows
    // that nothing was taken.
    fixture.system->useAbility(bob.getId(), ann.getId(), qv::ResourceKind::Defense);
    EXPECT_EQ(bob.getResource(qv::ResourceKind::Defense), 2000);
}
