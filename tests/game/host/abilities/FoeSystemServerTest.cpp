/*
 * Checks how attacks turn players into contenders and foes, and how killing a foe repairs the
 * killer. No missile flies: the tests emit the abilityStarted and damaged signals themselves, and
 * the foe system reacts as it would in a match. Attack records are taken when the signal arrives,
 * while promotion to foe, ageing and the clearing of dead players happen in update. The contender
 * list belongs to the victim and holds the ids of his attackers.
 */
#include "game/host/abilities/FoeSystemServer.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/MatchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using matchtest::Host;
using matchtest::STEP;
using qv::ServerPlayer;

namespace {

// An ability that only carries who used it on whom, with which resource.
class RecordedAbility : public qv::ResourceAbility {
public:
    // The type is Missile for every resource kind, so the foe system can tell an attack from other
    // uses by the kind alone.
    RecordedAbility(
        qv::ResourceAbilitySystemServer& system, std::uint8_t sender, std::uint8_t target, qv::ResourceKind kind)
        : ResourceAbility(system, qv::ResourceAbilityType::Missile, 1, sender, target, 1.0f, kind, 0, 0)
    {
    }
    // These do nothing because the ability is just handed to the signal and is not run by the
    // system.
    bool start(AbilityList&) override { return true; }
    bool update(float, AbilityList&) override { return true; }
    void stop(AbilityList&) override {}
    using ResourceAbility::setTarget;
};

class FoeSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes through the addresses so that the loop fills the members themselves. All three
        // share one name and are told apart by id.
        for (auto* player : {&a, &b, &c}) {
            *player = host.makePlayer(nullptr, L"P");
            ASSERT_TRUE(host.server.addPlayer(*player));
        }
        // Activated and then set running, since a system that is not live ignores update. The
        // repair of 25 is what the table of the last test counts with.
        foes.activate();
        foes.setRunning();
        foes.setRepairAmount(25);
    }

    // Each round emits a fresh ability and no time passes in between, so all the attacks of one
    // call fall within the same window.
    void attack(const std::shared_ptr<ServerPlayer>& from, const std::shared_ptr<ServerPlayer>& to, int times = 1,
        qv::ResourceKind kind = qv::ResourceKind::Attack)
    {
        for (int i = 0; i < times; ++i)
            abilities.abilityStarted.emit(
                std::make_shared<RecordedAbility>(abilities, from->getId(), to->getId(), kind),
                qv::ResourceAbilityType::Missile);
    }

    // The order of these members matters: abilities refers to host, and foes to both, so they are
    // built in this order and destroyed in reverse.
    Host host;
    qv::ResourceAbilitySystemServer abilities{host.server, host.config, 1.0f, false};
    qv::FoeSystemServer foes{host.server, host.config, abilities};
    std::shared_ptr<ServerPlayer> a, b, c;
};

} // namespace

TEST_F(FoeSystemTest, RepeatedAttacksMakeContendersThenFoesThatLapseWithTheirRecords)
{
    // Attacks on oneself and the other resources record nothing.
    attack(a, a, 3);
    for (const qv::ResourceKind kind : {qv::ResourceKind::Defense, qv::ResourceKind::Boost, qv::ResourceKind::Disrupt})
        attack(a, b, 3, kind);
    EXPECT_TRUE(a->getContenders().empty());
    EXPECT_TRUE(b->getContenders().empty());

    attack(a, b, 2);
    EXPECT_FALSE(b->isContender(a->getId()));
    attack(a, b);
    EXPECT_TRUE(b->isContender(a->getId())) << "the third attack within the window";
    // Enough attacks from one side make a contender. A foe needs both sides, and the step to foe
    // is taken in update, not when the attack arrives.
    foes.update(STEP);
    EXPECT_TRUE(b->getFoes().empty()) << "not mutual yet";

    attack(b, a, 3);
    EXPECT_TRUE(a->isContender(b->getId()));
    EXPECT_TRUE(a->getFoes().empty());
    foes.update(STEP);
    EXPECT_TRUE(a->isFoe(b->getId()));
    EXPECT_TRUE(b->isFoe(a->getId()));

    // Once neither has an attack on record against the other, both lists are clear.
    foes.update(foes.getAggressionLifetime());
    for (const auto& player : {a, b}) {
        EXPECT_TRUE(player->getFoes().empty());
        EXPECT_TRUE(player->getContenders().empty());
    }

    // A contender who is no foe lapses with his attacks.
    attack(c, b, 3);
    // One second short of the lifetime the record still counts; the second update brings the age
    // to the full lifetime, and that is enough to drop it.
    foes.update(foes.getAggressionLifetime() - 1.0f);
    EXPECT_TRUE(b->isContender(c->getId()));
    foes.update(1.0f);
    EXPECT_FALSE(b->isContender(c->getId()));
}

TEST_F(FoeSystemTest, AReflectedMissileCountsAgainstItsFirstTarget)
{
    for (int i = 0; i < 3; ++i) {
        auto missile = std::make_shared<RecordedAbility>(abilities, a->getId(), b->getId(), qv::ResourceKind::Attack);
        abilities.abilityStarted.emit(missile, qv::ResourceAbilityType::Missile);
        // The signal and this code share one object, so a system that read the target later would
        // record a as his own attacker. It has to note the target when the signal arrives.
        missile->setTarget(a->getId());
    }
    EXPECT_TRUE(b->isContender(a->getId()));
    EXPECT_FALSE(a->isContender(a->getId()));
}

TEST_F(FoeSystemTest, ADeadVictimLosesContendersAndFoesAndNothingAgesOutsideLivePlay)
{
    attack(a, b, 3);
    attack(b, a, 3);
    foes.update(STEP);
    attack(c, b, 3);
    ASSERT_TRUE(b->isFoe(a->getId()));
    ASSERT_TRUE(b->isContender(c->getId()));

    foes.suspend();
    b->setHealth(0);
    foes.update(STEP);
    EXPECT_TRUE(b->isFoe(a->getId())) << "a suspended system does nothing";

    foes.stop();
    foes.activate();
    foes.setRunning();
    // Fresh attacks on the dead b, enough for a contender if he were alive. After the update both
    // his lists must be empty all the same.
    attack(a, b, 3);
    foes.update(STEP);
    EXPECT_TRUE(b->getFoes().empty());
    EXPECT_TRUE(b->getContenders().empty());
}

TEST_F(FoeSystemTest, KillingAFoeRepairsTheKiller)
{
    // One direction is enough for the repair: b does not hold a as a foe.
    a->addFoe(b->getId());
    struct Case {
        const char* name;
        std::int32_t healthDamage;
        bool attackerDead;
        bool foe;
        std::int32_t shield;
        std::int32_t expectedHealth;
        std::int32_t expectedShield;
    };
    // The repair is 25. Without a shield health goes from 50 to 75; with a shield of 90 the sum of
    // 115 stops at 100 and health stays at 50.
    const std::vector<Case> cases = {
        {"foe killed, no shield: health", 10, false, true, 0, 75, 0},
        {"foe killed with shield left: shield, clamped", 10, false, true, 90, 50, 100},
        {"a non-foe killed", 10, false, false, 0, 50, 0},
        {"no health damage", 0, false, true, 0, 50, 0},
        {"the killer is dead", 10, true, true, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto& target = k.foe ? b : c;
        a->setImmortal(0);
        a->setHealth(k.attackerDead ? 0 : 50);
        a->setShield(k.shield);
        // The victim must be dead before the signal goes out, as the signal carries the damage but
        // not the death. He is revived after the checks because the next case may use him again.
        target->setHealth(0);
        host.server.damaged.emit(a->getId(), target->getId(), k.healthDamage, 0, 0, 0);
        EXPECT_EQ(a->getHealth(), k.expectedHealth);
        EXPECT_EQ(a->getShield(), k.expectedShield);
        target->setHealth(100);
    }
}
