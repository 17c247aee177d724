/*
 * Checks the score each bot state gives itself in a given situation, using real abilities in a
 * real host instead of mocked ones. A table pairs a setup with the expected score; for each row
 * the test builds a new World, lets the setup change it, and asks a fresh state for its heuristic
 * with Ann as the target. Setups therefore act on Ann as the target, on Cid as a third party and
 * on the bot as the one that decides. A score of -1 marks a state that does not apply.
 */
#include "AITestSupport.h"
#include "game/shared/ResourceAbilityType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Ann and Cid are human players; every case starts from a bot and players at full health and
// shield with nothing in flight and no resources.
struct World {
    // The first text holds bot settings and the second game rules. The fixed travel time gives
    // each case the same flight time, so scores that depend on the time to impact can be compared.
    // The members are set up in the order of their declaration, so f has to stay declared before
    // the references that are taken from it.
    explicit World(const std::string& ai = "", const std::string& rules = "")
        : f(ai, "MissileTravelTime = 10\n" + rules), ann(f.addPlayer(L"Ann")), cid(f.addPlayer(L"Cid")),
          bot(f.addBot(L"Bot"))
    {
        // The cast gives the list a single element type, as the bot has a class of its own. Zero
        // resources matter because many scores depend on how much the bot already holds.
        for (qv::ServerPlayer* player : {&ann, &cid, static_cast<qv::ServerPlayer*>(&bot)}) {
            player->setShield(100);
            for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
                player->setResource(kind, 0);
        }
    }

    // The state is new on every call and is never entered, so the score depends on the world and
    // the target alone and not on an earlier run. Owner and target must both be set before
    // heuristic() is called.
    float heuristic(const std::string& key, std::uint8_t target)
    {
        auto state = qv::createAIStateOrThrow(key);
        state->setOwner(&aitest::AIHost::controllerOf(bot));
        state->setTarget(target);
        return state->heuristic();
    }

    // Starts the ability the amount buys and leaves the sender with the given amount afterwards.
    void use(qv::ServerPlayer& sender, qv::ServerPlayer& target, qv::ResourceKind kind, std::int32_t amount)
    {
        // A failed ASSERT leaves only this method: the setup and the test carry on, and the wrong
        // score is then reported as well. The message names kind and amount, to tell which ability
        // could not be started.
        ASSERT_NE(f.use(sender, target, kind, amount), nullptr) << qv::toWire(kind) << " " << amount;
        // The sender ends with none of this kind, whatever the ability cost. A setup that needs
        // the sender to hold some of it must therefore set it after this call, not before.
        sender.setResource(kind, 0);
    }

    // Owns the players that the references below point to.
    aitest::AIHost f;
    qv::ServerPlayer& ann;
    qv::ServerPlayer& cid;
    qv::BotServerPlayer& bot;
};

// The constructor exists so that the settings text can be left out of most rows. The texts are
// kept as plain pointers in a table that lives until the program ends, so they should be string
// literals.
struct HeuristicCase {
    HeuristicCase(const char* w, const char* k, std::function<void(World&)> s, float e, const char* settings = "")
        : what(w), key(k), setup(std::move(s)), expected(e), ai(settings)
    {
    }

    const char* what;
    const char* key;
    std::function<void(World&)> setup;
    float expected;
    const char* ai;
};

using qv::ResourceKind;

// Sets the bot's Attack only. In a setup where the bot itself attacks, this comes after use(),
// which would put it back to 0.
void attackBy(World& w, std::int32_t amount)
{
    w.bot.setResource(ResourceKind::Attack, amount);
}

// Rows state the whole score, not single terms, so a term shows as the difference between two
// rows. FireMissile gives 0.2 in the plain world and 0.5 once Ann has no shield, so the missing
// shield adds 0.3. The settings multiply the sum: 0.2 * 2.5 = 0.5, and in sudden death 0.2 * 3 =
// 0.6. Rows such as A 3999 and A 4000, or 25 and 26 health, sit on both sides of a limit.
const std::vector<HeuristicCase>& cases()
{
    static const std::vector<HeuristicCase> all = {
        // FireMissile
        {"few foes", "FireMissile", [](World&) {}, 0.2f},
        {"A 3999 still applies", "FireMissile", [](World& w) { attackBy(w, 3999); }, 0.2f},
        {"A 4000 does not", "FireMissile", [](World& w) { attackBy(w, 4000); }, -1.0f},
        {"target without shield", "FireMissile", [](World& w) { w.ann.setShield(0); }, 0.5f},
        {"boost and power-up on the bot", "FireMissile",
            [](World& w) {
                // Boost buys a missile boost at 4000 and a power-up at 6000. Together they lift
                // the plain 0.2 to 0.4.
                w.use(w.bot, w.bot, ResourceKind::Boost, 4000);
                w.use(w.bot, w.bot, ResourceKind::Boost, 6000);
            },
            0.4f},
        {"fresh black hole with room at the bot", "FireMissile",
            [](World& w) { w.use(w.cid, w.bot, ResourceKind::Disrupt, 6000); }, 0.3f},
        {"power-up on the target", "FireMissile", [](World& w) { w.use(w.ann, w.ann, ResourceKind::Boost, 6000); },
            0.1f},
        {"scaled", "FireMissile", [](World&) {}, 0.5f, "FireMissileHeuristicScale = 2.5\n"},
        {"scaled in sudden death", "FireMissile", [](World& w) { w.bot.setInSuddenDeath(true); }, 0.6f,
            "FireMissileHeuristicScaleSD = 3\n"},
        // FireTrippleMissile
        {"A 6000", "FireTrippleMissile", [](World& w) { attackBy(w, 6000); }, -1.0f},
        {"health below 30 and a foe", "FireTrippleMissile",
            [](World& w) {
                // 20 is under the limit of 30, and Ann is a foe as well, so this row covers both
                // terms in one sum.
                w.ann.setHealth(20);
                w.bot.addFoe(w.ann.getId());
            },
            0.3f},
        {"radar jam on the target", "FireTrippleMissile",
            [](World& w) { w.use(w.cid, w.ann, ResourceKind::Disrupt, 2000); }, 0.2f},
        {"shield below three missiles", "FireTrippleMissile", [](World& w) { w.ann.setShield(2); }, 0.4f},
        // FireMonsterMissile
        {"target without shield", "FireMonsterMissile", [](World& w) { w.ann.setShield(0); }, 0.4f},
        {"black hole and boost at the bot", "FireMonsterMissile",
            [](World& w) {
                // Disrupt buys a radar jam at 2000, a puzzle lock at 4000 and a black hole at
                // 6000.
                w.use(w.cid, w.bot, ResourceKind::Disrupt, 6000);
                w.use(w.bot, w.bot, ResourceKind::Boost, 4000);
            },
            0.3f},
        // BoostPuzzle
        {"everything low", "BoostPuzzle", [](World&) {}, 0.9f},
        {"B above 2000 and the rest full", "BoostPuzzle",
            [](World& w) {
                // Boost must stay below 4000, where the state stops applying; 2500 is over the
                // 2000 mark and still under that limit.
                for (ResourceKind kind : {ResourceKind::Attack, ResourceKind::Defense, ResourceKind::Disrupt})
                    w.bot.setResource(kind, 6000);
                w.bot.setResource(ResourceKind::Boost, 2500);
            },
            0.25f},
        {"a pending star", "BoostPuzzle", [](World& w) { w.bot.addStarTimers(1); }, -1.0f},
        {"B 4000", "BoostPuzzle", [](World& w) { w.bot.setResource(ResourceKind::Boost, 4000); }, -1.0f},
        // BoostMissile
        {"an unboosted missile from the bot", "BoostMissile",
            [](World& w) {
                // The missile goes first, since use() clears the bot's Attack. The 1800 set
                // afterwards is less than the 2000 the missile was bought with.
                w.use(w.bot, w.ann, ResourceKind::Attack, 2000);
                attackBy(w, 1800);
            },
            0.3f},
        {"a boost on the bot", "BoostMissile", [](World& w) { w.use(w.bot, w.bot, ResourceKind::Boost, 4000); }, -1.0f},
        // BoostPower
        {"weak, hunted and armed", "BoostPower",
            [](World& w) {
                // Puts everything that speaks for a power-up into one row: low health, a foe, a
                // contender, an incoming missile, and Attack and Boost in hand. Ann is the sender
                // here, so the bot's own resources are not cleared.
                w.bot.setHealth(10);
                w.bot.addFoe(w.ann.getId());
                w.bot.addContender(w.cid.getId());
                w.use(w.ann, w.bot, ResourceKind::Attack, 2000);
                attackBy(w, 4000);
                w.bot.setResource(ResourceKind::Boost, 6000);
            },
            1.0f},
        {"a power-up on the bot", "BoostPower", [](World& w) { w.use(w.bot, w.bot, ResourceKind::Boost, 6000); },
            -1.0f},
        // DefenseMissile
        {"a missile and De 1500", "DefenseMissile",
            [](World& w) {
                // Attack buys a missile at 2000, a triple at 4000 and a monster at 6000. The first
                // two give 1.5 here, the monster only 0.2.
                w.use(w.ann, w.bot, ResourceKind::Attack, 2000);
                w.bot.setResource(ResourceKind::Defense, 1500);
            },
            1.5f},
        {"an unsplit triple", "DefenseMissile", [](World& w) { w.use(w.ann, w.bot, ResourceKind::Attack, 4000); },
            1.5f},
        {"a monster", "DefenseMissile", [](World& w) { w.use(w.ann, w.bot, ResourceKind::Attack, 6000); }, 0.2f},
        {"De 4000", "DefenseMissile", [](World& w) { w.bot.setResource(ResourceKind::Defense, 4000); }, -1.0f},
        // DefenseZap
        {"near level 2 with a missile far off", "DefenseZap",
            [](World& w) {
                // 3500 is close to the 4000 of the second level, and the missile still has its
                // full 10 s to fly.
                w.use(w.ann, w.bot, ResourceKind::Attack, 2000);
                w.bot.setResource(ResourceKind::Defense, 3500);
            },
            0.7f},
        {"De 6000", "DefenseZap", [](World& w) { w.bot.setResource(ResourceKind::Defense, 6000); }, -1.0f},
        // DefenseReflect
        {"De 5001", "DefenseReflect", [](World& w) { w.bot.setResource(ResourceKind::Defense, 5001); }, 0.5f},
        {"De 5000", "DefenseReflect", [](World& w) { w.bot.setResource(ResourceKind::Defense, 5000); }, 0.0f},
        {"a monster from a powered player", "DefenseReflect",
            [](World& w) {
                // Ann can start both although the first call leaves her with no Boost, because
                // each call brings its own amount.
                w.use(w.ann, w.ann, ResourceKind::Boost, 6000);
                w.use(w.ann, w.bot, ResourceKind::Attack, 6000);
            },
            1.2f},
        // DisruptRadar
        {"two missiles at a foe", "DisruptRadar",
            [](World& w) {
                // The two missiles come from Cid, so the bot scores on a fight it has no part in.
                // The next row adds a jam on Ann and drops from 1.3 to 1.1.
                w.bot.addFoe(w.ann.getId());
                w.use(w.cid, w.ann, ResourceKind::Attack, 2000);
                w.use(w.cid, w.ann, ResourceKind::Attack, 2000);
                attackBy(w, 1800);
            },
            1.3f},
        {"two missiles at a jammed foe", "DisruptRadar",
            [](World& w) {
                w.bot.addFoe(w.ann.getId());
                w.use(w.cid, w.ann, ResourceKind::Attack, 2000);
                w.use(w.cid, w.ann, ResourceKind::Attack, 2000);
                w.use(w.cid, w.ann, ResourceKind::Disrupt, 2000);
                attackBy(w, 1800);
            },
            1.1f},
        {"nothing flying at a jammed target", "DisruptRadar",
            [](World& w) {
                // A jam alone gives 0.0 and not a negative score, which is kept for states that do
                // not apply.
                w.use(w.cid, w.ann, ResourceKind::Disrupt, 2000);
                attackBy(w, 1800);
            },
            0.0f},
        {"with a base", "DisruptRadar", [](World&) {}, 0.25f, "DisruptRadarHeuristicBase = 0.25\n"},
        {"Di 4000", "DisruptRadar", [](World& w) { w.bot.setResource(ResourceKind::Disrupt, 4000); }, -1.0f},
        // DisruptPuzzleLock
        {"a powered foe with a missile at it", "DisruptPuzzleLock",
            [](World& w) {
                // The foe, the power-up and the missile count together here. A lock already on Ann
                // rules the state out, as the row below shows.
                w.bot.addFoe(w.ann.getId());
                w.use(w.ann, w.ann, ResourceKind::Boost, 6000);
                w.use(w.cid, w.ann, ResourceKind::Attack, 2000);
            },
            0.8f},
        {"a lock already on the target", "DisruptPuzzleLock",
            [](World& w) { w.use(w.cid, w.ann, ResourceKind::Disrupt, 4000); }, -1.0f},
        // DisruptWormhole
        {"a target without foes", "DisruptWormhole", [](World& w) { w.ann.setResource(ResourceKind::Attack, 1800); },
            0.2f},
        {"a black hole on it already", "DisruptWormhole",
            [](World& w) { w.use(w.cid, w.ann, ResourceKind::Disrupt, 6000); }, 0.0f},
        // Hoard, Quickdraw, Panic
        {"early, alone and poor", "Hoard", [](World&) {}, 1.25f},
        {"a total of 17999", "Hoard",
            [](World& w) {
                // 17999 / 18000 rounds down to 0 and the bot may go on hoarding; the next row has
                // 18000 / 18000 = 1, which ends it.
                w.bot.setResource(ResourceKind::Attack, 5999);
                w.bot.setResource(ResourceKind::Defense, 6000);
                w.bot.setResource(ResourceKind::Boost, 6000);
            },
            1.25f},
        {"a total of 18000", "Hoard",
            [](World& w) {
                w.bot.setResource(ResourceKind::Attack, 6000);
                w.bot.setResource(ResourceKind::Defense, 6000);
                w.bot.setResource(ResourceKind::Boost, 6000);
            },
            -1.0f},
        {"a missile at the bot and many foes", "Hoard",
            [](World& w) {
                // Only the number of foes counts: this world has three players, so at least one of
                // the four ids belongs to nobody. Missile and foes together take 0.5 off the 1.25.
                w.use(w.ann, w.bot, ResourceKind::Attack, 2000);
                for (const int id : {1, 2, 3, 4})
                    w.bot.addFoe(static_cast<std::uint8_t>(id));
            },
            0.75f},
        {"early with few foes", "Quickdraw", [](World&) {}, 1.25f},
        {"at 25 health", "Panic", [](World& w) { w.bot.setHealth(25); }, 1.0f},
        {"at 26 health", "Panic", [](World& w) { w.bot.setHealth(26); }, 0.0f},
        {"MegaAttack", "MegaAttack", [](World&) {}, 1.0f},
        {"HandleDefense", "HandleDefense", [](World&) {}, 0.5f},
    };
    // The table is built on the first call and shared from then on, so the reference stays valid.
    return all;
}

TEST(HeuristicsTest, EveryTermAgainstRealAbilities)
{
    for (const HeuristicCase& c : cases()) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.what);
        // A new world for each row, since the setups leave abilities, foes and resources behind.
        World w(c.ai);
        c.setup(w);
        // The scores are sums of float terms, so they are compared with a small tolerance.
        EXPECT_NEAR(w.heuristic(c.key, w.ann.getId()), c.expected, 1e-4f);
    }
}

TEST(HeuristicsTest, TargetsThatAreNoPlayerAndTheHoardLimit)
{
    World w;
    // 200 is the id of no player here. These states must cope with that and answer that they do
    // not apply.
    for (const char* key : {"FireTrippleMissile", "FireMonsterMissile", "DisruptWormhole"})
        EXPECT_FLOAT_EQ(w.heuristic(key, 200), -1.0f) << key;
    // The sum is divided by 18000 and rounded down before it is compared with the limit.
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        w.bot.setResource(kind, 4499);
    // 4 * 4499 = 17996, which is below 18000 and so counts as 0.
    EXPECT_FLOAT_EQ(w.heuristic("Hoard", w.ann.getId()), 1.25f);
}

} // namespace
