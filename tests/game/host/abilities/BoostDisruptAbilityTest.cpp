/*
 * Plays boost and disrupt abilities on a match server through the AbilityHost fixture and checks
 * the traces they leave. A test adds players, starts an ability with use, casts the result to its
 * concrete type, lets time pass with run and then reads the ability's counters. When the effect is
 * already active on the target, use returns null, so the pointer from the first use must be kept
 * to see the refill or restart. Whether a missile is launched before or after the ability matters,
 * as several checks depend on that order.
 */
#include "AbilityTestSupport.h"
#include "game/host/abilities/BlackHoleAbility.h"
#include "game/host/abilities/MissileBoostAbility.h"
#include "game/host/abilities/PowerUpAbility.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/abilities/RadarJamAbility.h"
#include "game/host/abilities/StarGeneratorAbility.h"
#include "game/host/abilities/TripleMissileAbility.h"
#include "game/host/match/BotServerPlayer.h"

#include <gtest/gtest.h>

using abilitytest::AbilityHost;

TEST(BoostAbilities, PowerUpChargesMakePerfectHitsSoftenDamageAndARefreshRefills)
{
    // Two uses and a 3 s flight keep the sums short: two missiles empty the power-up, and both
    // have landed by the end of the 3.5 s run below.
    AbilityHost fixture("MissileTravelTime = 3\nPowerUpNumUses = 2\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    // Takes the shield out of the damage sum checked at the end.
    bob.setShield(0);
    auto power = std::dynamic_pointer_cast<qv::PowerUpAbility>(fixture.use(ann, ann, qv::ResourceKind::Boost, 6000));
    ASSERT_NE(power, nullptr);
    auto first = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    EXPECT_TRUE(first->isPerfectHit());
    auto second = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    EXPECT_TRUE(second->isPerfectHit());
    EXPECT_EQ(power->getChargesLeft(), 0);
    // A power-up whose charges are gone leaves a rolled perfect hit alone.
    AbilityHost rolled("MissilePerfectHitChance = 1\n");
    auto& cid = rolled.addPlayer(L"Cid");
    auto& dan = rolled.addPlayer(L"Dan");
    auto spent = std::dynamic_pointer_cast<qv::PowerUpAbility>(rolled.use(cid, cid, qv::ResourceKind::Boost, 6000));
    // The call takes a charge and reports whether there was one, so an empty loop body drains the
    // power-up.
    while (spent->useAttackCharge()) {
    }
    EXPECT_TRUE(rolled.missiles(cid, dan, qv::ResourceKind::Attack, 2000)->isPerfectHit());

    // A second power-up refills the first and is dropped.
    EXPECT_EQ(fixture.use(ann, ann, qv::ResourceKind::Boost, 6000), nullptr);
    // Back from 0 to the configured 2 charges on the instance Ann already had, which is why the
    // first pointer is the one to look at.
    EXPECT_EQ(power->getChargesLeft(), 2);
    EXPECT_EQ(power->getRefreshCount(), 1);
    EXPECT_EQ(ann.getResource(qv::ResourceKind::Boost), 3000);

    // Bob's own power-up halves what hits him: 20 * 1.1 perfect, * 0.5.
    auto shield = fixture.use(bob, bob, qv::ResourceKind::Boost, 6000);
    ASSERT_NE(shield, nullptr);
    // Both missiles left before Bob had his power-up, yet 22 still becomes 11: the halving is
    // applied at the impact, not at the launch.
    fixture.run(3.5f);
    EXPECT_EQ(first->getDamageDealt(), 11);
}

TEST(BoostAbilities, AMissileBoostBoostsAllThreeMissilesOfATripleForOneCharge)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    // The triple is in the air before the boost starts, so this covers missiles already flying;
    // the single one further down covers a later launch.
    auto triple = std::dynamic_pointer_cast<qv::TripleMissileAbility>(
        fixture.missiles(ann, bob, qv::ResourceKind::Attack, 4000));
    auto boost =
        std::dynamic_pointer_cast<qv::MissileBoostAbility>(fixture.use(ann, ann, qv::ResourceKind::Boost, 4000));
    ASSERT_NE(boost, nullptr);
    // The count falls by one per launch, not per missile: 2 are left with three missiles boosted,
    // and 1 after the next single missile.
    EXPECT_EQ(boost->getBoostsRemaining(), 2);
    for (const auto& [id, missile] : triple->getMissiles())
        EXPECT_EQ(missile.state.boosted, 1);
    auto next = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    EXPECT_TRUE(next->hasBoostedMissile());
    EXPECT_EQ(boost->getBoostsRemaining(), 1);
}

TEST(BoostAbilities, AStarGeneratorPlacesOneRegionAndASecondRestartsIt)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto star =
        std::dynamic_pointer_cast<qv::StarGeneratorAbility>(fixture.use(ann, ann, qv::ResourceKind::Boost, 2000));
    ASSERT_NE(star, nullptr);
    // A column and row of 0 or more mean that a place on the board was found.
    EXPECT_GE(star->getColumn(), 0);
    EXPECT_GE(star->getRow(), 0);
    // Lets the clock move away from 0 first, otherwise the check for a restart would pass without
    // one.
    fixture.run(5.0f);
    EXPECT_EQ(fixture.use(ann, ann, qv::ResourceKind::Boost, 2000), nullptr);
    EXPECT_FLOAT_EQ(star->getElapsed(), 0.0f);
    // The second use makes no ability of its own but is still paid for.
    EXPECT_EQ(ann.getResource(qv::ResourceKind::Boost), 1000);
}

TEST(BoostAbilities, AStarGeneratorTellsItsTargetOfTheWarningAndOfARestart)
{
    AbilityHost fixture;
    matchtest::Client client;
    ASSERT_TRUE(client.join(fixture.host, L"Ann"));
    // The server player is tied to the session entry that the client's join created, so what the
    // server sends him ends up in client.received.
    auto ann = fixture.host.makePlayer(fixture.host.server.getSession()->findPlayerByName(L"Ann"), L"Ann");
    ann->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.host.server.addPlayer(ann);
    // Server and client advance in alternation, ten steps each, to give messages time to cross the
    // connection.
    const auto pump = [&] {
        for (int i = 0; i < 10; ++i) {
            fixture.host.server.update(matchtest::STEP);
            client.session.update(matchtest::STEP);
        }
    };
    // Delivers the traffic of joining first, so that clearing the list leaves just what the star
    // generator causes.
    pump();
    client.received.clear();

    auto star = fixture.use(*ann, *ann, qv::ResourceKind::Boost, 2000);
    ASSERT_NE(star, nullptr);
    // Nine tenths of the duration is late enough for the warning and early enough that the second
    // use still finds a running ability to restart.
    fixture.run(star->getDuration() * 0.9f);
    EXPECT_EQ(fixture.use(*ann, *ann, qv::ResourceKind::Boost, 2000), nullptr);
    pump();

    // Elapsed and duration, then whether the clock started over: the warning first, then the restart.
    std::vector<bool> restarted;
    for (const auto& [name, message] : client.received) {
        if (name != "Game_PlayerResourceAbilityUpdate")
            continue;
        // Reads move a position along the message, so it is set to the start, and the fields
        // without a check must still be read in their order to reach the bool at the end.
        message.setReadPosition(0);
        EXPECT_EQ(message.readInt8(), qv::toWire(qv::ResourceAbilityType::StarGenerator));
        message.readInt8();
        EXPECT_EQ(message.readInt32(), star->m_instanceId);
        message.readFloat();
        message.readFloat();
        restarted.push_back(message.readBool());
    }
    // Two entries exactly: one more update of this name, for instance at the start of the ability,
    // would fail here.
    EXPECT_EQ(restarted, (std::vector<bool>{false, true}));
}

TEST(BoostAbilities, AStarGeneratorGivesABotOneMoreStarToUseInstead)
{
    AbilityHost fixture;
    tamsic::util::ConfigFile ai;
    auto bot = std::make_shared<qv::BotServerPlayer>(fixture.host.server, fixture.rules, ai, L"Bot", 1, 0,
        qv::BotServerPlayer::Role::Ordinary);
    bot->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.host.server.addPlayer(bot);
    // For a bot the use is charged and yields a pending star in place of an ability, hence null
    // here and 1000 left below.
    EXPECT_EQ(fixture.use(*bot, *bot, qv::ResourceKind::Boost, 2000), nullptr);
    EXPECT_EQ(bot->getNumPendingStars(), 1u);
    EXPECT_EQ(bot->getResource(qv::ResourceKind::Boost), 1000);
}

TEST(DisruptAbilities, BlackHolesSwallowWhatFitsAndWaitForIt)
{
    // One second is much shorter than the 6 s flight of a swallowed missile, which lets the hole
    // outlive its own duration below.
    AbilityHost fixture("BlackHoleDuration = 1\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto hole = std::dynamic_pointer_cast<qv::BlackHoleAbility>(fixture.use(bob, ann, qv::ResourceKind::Disrupt, 6000));
    ASSERT_NE(hole, nullptr);
    auto first = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    EXPECT_TRUE(first->isSwallowed());
    // Swallowing turns the missile towards its own sender, and its travel time is replaced by 6 s.
    EXPECT_EQ(first->getTarget(), ann.getId());
    EXPECT_FLOAT_EQ(first->getMissiles().begin()->second.state.travelTime, 6.0f);
    // Two units of room left: a triple is swallowed whole.
    auto triple = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 4000);
    EXPECT_TRUE(triple->isSwallowed());
    // 1 for the single missile plus 3 for the triple. With two units free the triple still goes in
    // whole, so the reserved count may pass the capacity, and the next missile finds no room.
    EXPECT_EQ(hole->getReserved(), 4);
    auto third = fixture.missiles(ann, bob, qv::ResourceKind::Attack, 2000);
    EXPECT_FALSE(third->isSwallowed());
    // At 2 s the duration of 1 s is over, but the swallowed missiles are still flying and keep the
    // hole open. At 6.5 s their 6 s flights have ended and it closes.
    fixture.run(2.0f);
    EXPECT_FALSE(hole->isFinished());
    fixture.run(4.5f);
    EXPECT_TRUE(hole->isFinished());
    // The swallowed missiles had Ann as their target, yet their arrival does her no harm.
    EXPECT_EQ(ann.getHealth(), 100);
}

TEST(DisruptAbilities, PuzzleLocksCountCombosRenewAndSurviveBotsAndLeavers)
{
    AbilityHost fixture("PuzzleLockMinComboUnlockSize = 4\nPuzzleLockMaxComboUnlockSize = 4\n");
    auto& ann = fixture.addPlayer(L"Ann");
    auto bot = std::make_shared<matchtest::TestBot>(fixture.host.server, fixture.host.config, L"Bot");
    bot->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fixture.host.server.addPlayer(bot);
    // Min = max gives 4..5.
    auto lock =
        std::dynamic_pointer_cast<qv::PuzzleLockAbility>(fixture.use(ann, *bot, qv::ResourceKind::Disrupt, 4000));
    ASSERT_NE(lock, nullptr);
    const std::int32_t required = lock->getCombosRequired();
    EXPECT_TRUE(required == 4 || required == 5);
    const std::int32_t axis = lock->getLockedAxis();
    EXPECT_EQ(fixture.use(ann, *bot, qv::ResourceKind::Disrupt, 4000), nullptr);
    // A second lock adds one combo to the running lock and swaps its axis between 1 and 2.
    EXPECT_EQ(lock->getCombosRequired(), required + 1);
    EXPECT_EQ(lock->getLockedAxis(), axis == 1 ? 2 : 1);
    // One short of the raised goal. With 4 required at first the goal is now 5: progress 4 keeps
    // the lock, and the single combo after it opens it.
    lock->addUnlockProgress(required);
    fixture.step();
    EXPECT_FALSE(lock->isFinished());
    lock->addUnlockProgress(1);
    fixture.step();
    EXPECT_TRUE(lock->isFinished());

    // A lock whose target leaves ends without touching him.
    auto& cid = fixture.addPlayer(L"Cid");
    auto onCid = fixture.use(ann, cid, qv::ResourceKind::Disrupt, 4000);
    ASSERT_NE(onCid, nullptr);
    // Removes the target while the lock still runs, so that stopping has to cope with a player who
    // is gone.
    fixture.host.server.getGameMode()->removePlayer(cid);
    fixture.system->stopAllAbilities();
    EXPECT_TRUE(onCid->isFinished());
}

TEST(DisruptAbilities, ASecondRadarJamRestartsTheFirst)
{
    AbilityHost fixture;
    auto& ann = fixture.addPlayer(L"Ann");
    auto& bob = fixture.addPlayer(L"Bob");
    auto jam = std::dynamic_pointer_cast<qv::RadarJamAbility>(fixture.use(ann, bob, qv::ResourceKind::Disrupt, 2000));
    ASSERT_NE(jam, nullptr);
    // Moves the clock off 0 so that the restart can be seen.
    fixture.run(3.0f);
    EXPECT_EQ(fixture.use(ann, bob, qv::ResourceKind::Disrupt, 2000), nullptr);
    EXPECT_FLOAT_EQ(jam->getElapsed(), 0.0f);
    // Bob's reflector that reflects nothing is one success for the jammer.
    fixture.use(bob, bob, qv::ResourceKind::Defense, 6000);
    EXPECT_EQ(jam->getSuccessCount(), 1);
    // Counted from the restart, not from the first use 3 s earlier.
    fixture.run(5.5f);
    EXPECT_TRUE(jam->isFinished());
}
