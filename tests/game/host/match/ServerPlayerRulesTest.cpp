/*
 * These tests drive the host's player object through its scoring, damage, health and ability rules
 * and check the totals it keeps. The fixture makes a player on a host with no client, neutralises
 * the score multipliers and collects his damage signals. The tests then pass in hand-built combos,
 * hit reports and ability reports and read back resources, health, shield and the numbered round
 * records. State builds up within a test, so the order of calls matters to the expected numbers.
 * The last test joins a real client instead and checks the messages that reach it.
 */
#include "MatchTestSupport.h"

#include "game/host/match/AbilityReport.h"
#include "game/host/match/AttackHitReport.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/board/Board.h"
#include "game/board/BoardScore.h"
#include "game/board/BoardScoreSettings.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

using namespace matchtest;
using qv::AbilityReport;
using qv::AttackHitReport;
using qv::ServerPlayer;

namespace {

// Index into the round records. The record grows by the size of a counted rise in health, so going
// from 60 to 70 adds 10.
constexpr std::int32_t RECORD_HEALTH_REGAINED = 9;

// An exploded group of size elements of one kind, one line per lines.
qv::BoardCombo makeCombo(qv::BlockKind kind, std::uint32_t size, std::int32_t chain = 0, std::size_t lines = 0)
{
    qv::BoardCombo combo;
    combo.kind = kind;
    combo.size = size;
    combo.chain = chain;
    // Only the number of lines is set; the entries themselves stay default-constructed.
    combo.lines.resize(lines);
    // The elements share one group object, as blocks of a single explosion.
    auto group = std::make_shared<qv::BlockGroup>();
    // Positions run row by row, six to a row: element 7 gets 7 % 6 = 1 and 7 / 6 = 1. A size of 0
    // leaves the list empty.
    for (std::uint32_t i = 0; i < size; ++i)
        combo.elements.push_back(std::make_shared<qv::BlockElement>(group, static_cast<std::int32_t>(i),
            static_cast<std::int32_t>(i % 6), static_cast<std::int32_t>(i / 6), kind));
    return combo;
}

// The order here is attack, defense, boost, disrupt. computeBoardResources fills its outputs as
// attack, boost, disrupt, defense, so the two must not be matched by position.
std::array<std::int32_t, 4> resourcesOf(const qv::Player& player)
{
    return {player.getResource(qv::ResourceKind::Attack), player.getResource(qv::ResourceKind::Defense),
        player.getResource(qv::ResourceKind::Boost), player.getResource(qv::ResourceKind::Disrupt)};
}

// Fixture for the rule tests. It replaces process-wide score settings for the length of a test and
// puts them back afterwards, so a test can rely on plain sums without disturbing others.
class ServerPlayerRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scoring reads the process-wide settings; every multiplier 1 keeps the sums plain.
        saved = qv::boardScoreSettings();
        // The tables are overwritten in place, which is why the copy has to be taken first.
        for (auto* table : {&qv::boardScoreSettings().elementMultipliers, &qv::boardScoreSettings().comboMultipliers,
                 &qv::boardScoreSettings().chainMultipliers})
            std::fill(table->begin(), table->end(), 1.0f);
        player = host.makePlayer(nullptr, L"P");
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        // Connected after the reset, so the list holds only damage signals raised from here on.
        connection = player->damaged.connect([this](std::uint8_t attacker, std::uint8_t target,
                                                 std::int32_t healthDamage, std::int32_t health,
                                                 std::int32_t shieldDamage, std::int32_t shield) {
            damages.emplace_back(attacker, target, healthDamage, health, shieldDamage, shield);
        });
    }

    // Builds a missile report with this player as the sender. The sender matters because
    // onAbilityEvent ignores reports that carry another player's id.
    AbilityReport attack(std::uint8_t target, std::int32_t damage, bool perfect = false) const
    {
        AbilityReport report;
        report.type = qv::ResourceAbilityType::Missile;
        report.resourceKind = qv::ResourceKind::Attack;
        report.senderId = player->getId();
        report.targetId = target;
        report.damageDealt = damage;
        report.perfectHit = perfect;
        return report;
    }
    // Without this the multipliers of 1 would leak into whatever test runs next in the same
    // process.
    void TearDown() override { qv::boardScoreSettings() = saved; }

    float record(std::int32_t index) const { return player->getRoundRecords().getRecord(index); }

    qv::BoardScoreSettings saved;
    Host host;
    std::shared_ptr<ServerPlayer> player;
    // Attacker, target, health damage, health left, shield damage, shield left, in the order the
    // signal passes them.
    std::vector<std::tuple<std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>> damages;
    // Declared last and so destroyed first, ahead of the player and of the vector the slot writes
    // to.
    tamsic::util::Connection connection;
};

} // namespace

TEST_F(ServerPlayerRulesTest, ExplosionsEarnResourcesOnlyWithAnActiveBoard)
{
    int raised = 0;
    auto counted = player->combosExploded.connect(
        [&](ServerPlayer&, const ServerPlayer::ComboList&, std::int32_t) { ++raised; });
    const ServerPlayer::ComboList combos = {makeCombo(qv::BlockKind::Attack, 6, 0, 1), makeCombo(qv::BlockKind::Attack, 7)};

    // The player may use abilities, but the flags that make his board active are missing.
    player->setStateFlags(qv::PLAYER_STATE_MAY_USE_ABILITIES);
    player->onBoardCombo(combos, 0);
    EXPECT_EQ(resourcesOf(*player), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(player->getRoundRecords().getRecord(3), 0.0f) << "no record either";
    EXPECT_EQ(raised, 1) << "the signal is raised all the same";

    player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    player->onBoardCombo(combos, 0);
    std::int32_t attack = 0, boost = 0, disrupt = 0, defense = 0;
    // The expected amounts come from the scoring function itself, with both factors at 1. The test
    // therefore checks what the player passes in and stores, capped at the maximum, and not the
    // scoring formula.
    qv::computeBoardResources(*player->getBoard(), combos, 0, 1.0f, 1.0f, attack, boost, disrupt, defense);
    EXPECT_GT(attack, 0);
    EXPECT_EQ(player->getResource(qv::ResourceKind::Attack), std::min(attack, qv::PLAYER_MAX_RESOURCE));
    EXPECT_EQ(record(3), 1.0f);
    // The signal is raised once per call, not per combo: two calls with two combos each give 2.
    EXPECT_EQ(raised, 2);
}

TEST_F(ServerPlayerRulesTest, AFullBoardClearAndTheWizChainFactor)
{
    player->onBoardCombo({makeCombo(qv::BlockKind::Defense, 35)}, 0);
    EXPECT_EQ(record(2), 0.0f) << "35 of 36 is no clear";
    // The clear is judged on the sum over the combos of one call, whatever their kinds: 20 + 16 =
    // 36. The 35 from the call before do not carry over.
    player->onBoardCombo({makeCombo(qv::BlockKind::Defense, 20), makeCombo(qv::BlockKind::Boost, 16)}, 0);
    EXPECT_EQ(record(2), 1.0f);

    // The chain factor of the scoring: 0.15 for city 2, 1.0 for the others.
    for (const std::int32_t city : {2, 3}) {
        SCOPED_TRACE(city);
        auto other = host.makePlayer(nullptr, L"C");
        other->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        other->setCity(city);
        const ServerPlayer::ComboList chain = {
            makeCombo(qv::BlockKind::Disrupt, 7, 2), makeCombo(qv::BlockKind::Disrupt, 6, 2)};
        other->onBoardCombo(chain, 2);
        std::int32_t attack = 0, boost = 0, disrupt = 0, defense = 0;
        // City 2 is expected to score with a chain factor of 0.15 where city 3 gets 1.0; the rest
        // of the input is the same for both.
        qv::computeBoardResources(*other->getBoard(), chain, 2, city == 2 ? 0.15f : 1.0f, 1.0f, attack, boost,
            disrupt, defense);
        EXPECT_GT(disrupt, 0);
        EXPECT_EQ(other->getResource(qv::ResourceKind::Disrupt), std::min(disrupt, qv::PLAYER_MAX_RESOURCE));
    }
}

TEST_F(ServerPlayerRulesTest, DamageTakesTheShieldFirst)
{
    const std::uint8_t self = player->getId();
    player->setShield(10);
    player->applyDamage(9, 30);
    EXPECT_EQ(player->getShield(), 0);
    EXPECT_EQ(player->getHealth(), 100) << "what the shield cannot hold is lost";
    // Zero and negative damage change nothing and raise no signal, so four calls leave only two
    // entries in the list.
    player->applyDamage(9, 0);
    player->applyDamage(9, -5);
    player->applyDamage(9, 25);
    EXPECT_EQ(player->getHealth(), 75);
    // The first entry reports the 10 points the shield absorbed, not the 30 dealt.
    const decltype(damages) expected = {{9, self, 0, 100, 10, 0}, {9, self, 25, 75, 0, 0}};
    EXPECT_EQ(damages, expected);
}

TEST_F(ServerPlayerRulesTest, CitySkillsOnHits)
{
    struct Case {
        const char* name;
        AttackHitReport hit;
        std::int32_t bonus;
    };
    // In these reports the second value marks a kill, the fourth is the damage, the fifth marks a
    // foe and the sixth a perfect hit. A killed foe pays 1000 in place of the 500 for another
    // enemy, not on top of it.
    const Case cases[] = {
        {"foe killed", {true, true, false, 10, true, false}, 1000},
        {"enemy killed", {true, true, false, 10, false, false}, 500},
        {"perfect hit with damage", {true, false, false, 10, false, true}, 150},
        {"perfect hit without damage", {true, false, false, 0, false, true}, 0},
        {"plain hit", {true, false, false, 10, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rogue = host.makePlayer(nullptr, L"R");
        rogue->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        rogue->setCity(0);
        // Starting near the limit shows the cap: 5800 + 150 = 5950 is kept in full, while 5800 +
        // 500 stops at 6000. The same bonus goes to Attack and to Boost.
        rogue->setResource(qv::ResourceKind::Boost, 5800);
        rogue->onAttackHitDealt(c.hit);
        EXPECT_EQ(rogue->getResource(qv::ResourceKind::Attack), c.bonus);
        EXPECT_EQ(rogue->getResource(qv::ResourceKind::Boost), std::min(5800 + c.bonus, 6000));
    }

    // The robot factory heals 25 x 0.1 + 0.5 = 3 on a perfect hit: the shield when there is one.
    player->setCity(6);
    player->setHealth(50);
    player->onAttackHitDealt({true, false, false, 25, false, true});
    EXPECT_EQ(player->getHealth(), 53);
    // With a shield up the 3 points go there, 40 to 43, and health stays at 53.
    player->setShield(40);
    player->onAttackHitDealt({true, false, false, 25, false, true});
    EXPECT_EQ(player->getShield(), 43);
    EXPECT_EQ(player->getHealth(), 53);
    // A dead attacker gets no skill, but his hits still count.
    player->setHealth(0);
    player->onAttackHitDealt({true, true, false, 25, false, true});
    EXPECT_EQ(player->getHealth(), 0);
    // Of the three hits this player dealt, only the last was a kill, so the record stands at 1.
    EXPECT_EQ(record(11), 1.0f);
}

// Rule values out of their range are not used: each gives its default and a Warning naming it, and the
// city skills pay what the defaults pay.
TEST_F(ServerPlayerRulesTest, CitySkillRulesOutOfRangeGiveTheirDefaults)
{
    const std::string bonuses[] = {"CitySkillFollyRogerAttackResourceBonus",
        "CitySkillFollyRogerEnemyKilledResourceBonus", "CitySkillFollyRogerFoeKilledResourceBonus"};
    for (const std::string& key : bonuses)
        host.config.setValue(key, -400);
    // NaN compares false with any bound, so a check that only asks whether the value is too low or
    // too high would let it through.
    host.config.setValue("CitySkillRobotFactoryHealBonus", std::numeric_limits<float>::quiet_NaN());
    host.config.setValue("CitySkillTheWizChainComboModifier", -1.0f);
    host.config.setValue("ModifierResourcesLowMultiplier", -0.5f);
    auto rogue = host.makePlayer(nullptr, L"R");
    // One round's reading of the rules: each refused value is named once.
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // The rules are read during this call, so the bad values must be in the config, and the log
    // capture running, before it.
    rogue->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    for (const std::string& key : {bonuses[0], bonuses[1], bonuses[2], std::string("CitySkillRobotFactoryHealBonus"),
             std::string("CitySkillTheWizChainComboModifier"), std::string("ModifierResourcesLowMultiplier")})
        EXPECT_EQ(log.count(L"Config value out of range: \"" + std::wstring(key.begin(), key.end()) + L"\""), 1u) << key;

    rogue->setCity(0);
    // A killed foe pays the default 1000, so the configured -400 has had no effect.
    rogue->onAttackHitDealt({true, true, false, 10, true, false});
    EXPECT_EQ(rogue->getResource(qv::ResourceKind::Attack), 1000);

    // The robot factory's default heal: 25 x 0.1 + 0.5 = 3.
    rogue->setCity(6);
    rogue->setHealth(50);
    rogue->onAttackHitDealt({true, false, false, 25, false, true});
    EXPECT_EQ(rogue->getHealth(), 53);
}

TEST_F(ServerPlayerRulesTest, HealthRecordsAndStreaks)
{
    player->setHealth(60);
    player->setHealth(70);
    EXPECT_EQ(record(RECORD_HEALTH_REGAINED), 10.0f);
    // Not counted while invincible or in the challenge.
    for (const std::int32_t flag : {qv::PLAYER_STATE_INVINCIBLE, qv::PLAYER_STATE_IN_DPC}) {
        player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS | flag);
        // Health drops to 60 and rises by 20 under either flag, yet the record must stay at 10.
        player->setHealth(60);
        player->setHealth(80);
    }
    player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    EXPECT_EQ(record(RECORD_HEALTH_REGAINED), 10.0f);

    // A loss ends the defence streak; the record keeps its best.
    player->incrementDefenseStreak();
    player->incrementDefenseStreak();
    // Health falls from 80 to 70, which cuts the streak at 2. The next increment starts again at 1
    // and leaves the best of 2 standing.
    player->setHealth(70);
    player->incrementDefenseStreak();
    EXPECT_EQ(record(5), 2.0f);

    // Death ends the kill streak and the damage of this life.
    player->onAttackHitDealt({true, true, false, 40, false, false});
    player->onAttackHitDealt({true, true, false, 30, false, false});
    player->setHealth(0);
    player->setHealth(100);
    player->onAttackHitDealt({true, true, false, 5, false, false});
    // Record 10 keeps the best kill streak, 2 before the death against 1 after it. Record 11
    // counts kills across lives, 3. Record 12 keeps the most damage in one life, 40 + 30 = 70.
    EXPECT_EQ(record(10), 2.0f);
    EXPECT_EQ(record(11), 3.0f);
    EXPECT_EQ(record(12), 70.0f);
    // Damage counts without a kill: this life now has 5 + 80 = 85, which passes the earlier 70.
    player->onAttackHitDealt({true, false, false, 80, false, false});
    EXPECT_EQ(record(12), 85.0f);
}

TEST_F(ServerPlayerRulesTest, AttackComboWindowsMergeWithinFourSeconds)
{
    auto target = host.makePlayer(nullptr, L"T");
    const std::uint8_t id = target->getId();
    player->onAbilityEvent(attack(id, 10, true));
    player->update(3.0f);
    player->onAbilityEvent(attack(id, 20, true));
    // The pair holds the age of the window and its summed damage. The second attack came at 3 s,
    // set the age back to 0 and made 10 + 20 = 30.
    EXPECT_EQ(player->getAttackCombo(id), std::make_pair(0.0f, 30)) << "refreshed and summed";
    EXPECT_EQ(record(13), 30.0f);
    EXPECT_EQ(record(14), 2.0f);

    player->update(3.9f);
    EXPECT_TRUE(player->getAttackCombo(id).has_value());
    // The age runs from the latest attack: 3.9 + 0.1 reaches the limit of 4 s.
    player->update(0.1f);
    EXPECT_FALSE(player->getAttackCombo(id).has_value()) << "erased on the step it reaches 4 s";
    player->onAbilityEvent(attack(id, 5));
    // A fresh window starts at 5, not 35, and the record keeps its best of 30.
    EXPECT_EQ(player->getAttackCombo(id), std::make_pair(0.0f, 5));
    EXPECT_EQ(record(13), 30.0f);

    // Another player's ability or one played in the challenge changes nothing.
    AbilityReport foreign = attack(id, 50);
    foreign.senderId = id;
    player->onAbilityEvent(foreign);
    player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS | qv::PLAYER_STATE_IN_DPC);
    player->onAbilityEvent(attack(id, 50));
    EXPECT_EQ(player->getAttackCombo(id), std::make_pair(0.0f, 5));
}

TEST_F(ServerPlayerRulesTest, AbilityRecords)
{
    struct Case {
        qv::ResourceAbilityType type;
        qv::ResourceKind kind;
        std::int32_t count;
        bool succeeded;
        std::int32_t record;
        float expected;
        bool onEnd;
    };
    // Each report is sent twice. MissileZapper and MissileReflector stay at the count of a single
    // use, MissileBoost and RadarJam add up (3 + 3 = 6), and MissileDefense and BlackHole gain 1
    // per success. The cases share one player, so each needs a record index of its own.
    const Case cases[] = {
        {qv::ResourceAbilityType::MissileZapper, qv::ResourceKind::Defense, 4, false, 7, 4.0f, false},
        {qv::ResourceAbilityType::MissileReflector, qv::ResourceKind::Defense, 3, false, 6, 3.0f, false},
        {qv::ResourceAbilityType::PowerUp, qv::ResourceKind::Boost, 2, false, 18, 3.0f, true},
        {qv::ResourceAbilityType::MissileBoost, qv::ResourceKind::Boost, 2, false, 17, 4.0f, true},
        {qv::ResourceAbilityType::MissileDefense, qv::ResourceKind::Defense, 0, true, 8, 2.0f, true},
        {qv::ResourceAbilityType::BlackHole, qv::ResourceKind::Disrupt, 0, true, 16, 2.0f, true},
        {qv::ResourceAbilityType::RadarJam, qv::ResourceKind::Disrupt, 3, false, 15, 6.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::toWire(c.type));
        AbilityReport report;
        report.type = c.type;
        report.resourceKind = c.kind;
        report.senderId = player->getId();
        report.count = c.count;
        report.succeeded = c.succeeded;
        for (int use = 0; use < 2; ++use) {
            // Some records are fed when the ability ends and others when it is used, through two
            // different entry points.
            if (c.onEnd)
                player->onAbilityEvent(report);
            else
                player->onResourceAbilityUsed(report);
        }
        EXPECT_EQ(record(c.record), c.expected);
    }

    // Using an ability clears the late-joiner flag and the idle time of its kind.
    player->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS | qv::PLAYER_STATE_LATE_JOINER);
    // Play time raises the idle time of the kinds together; the attack ability used next zeroes
    // only its own, so Defense keeps 2.
    player->addPlayTime(2.0f);
    AbilityReport used = attack(0, 0);
    player->onResourceAbilityUsed(used);
    EXPECT_EQ(player->getStateFlags(), qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    EXPECT_EQ(player->getIdleTime(qv::ResourceKind::Attack), 0.0f);
    EXPECT_EQ(player->getIdleTime(qv::ResourceKind::Defense), 2.0f);
}

TEST(ServerPlayerFoeTest, FoeChangesAndTheRoundResetReachHisClient)
{
    Host host;
    Client client;
    ASSERT_TRUE(client.join(host, L"P"));
    auto player = host.makePlayer(host.server.getSession()->findPlayerByName(L"P"), L"P");
    player->addFoe(7);
    player->addContender(8);
    player->addContender(9);
    player->removeContender(9);
    EXPECT_TRUE(player->isFoe(7));
    EXPECT_FALSE(player->isContender(9));
    player->sendBoardAddStars(2);
    // The reset empties both lists and reports the removals: first foe 7, then contender 8.
    // Contender 9 was already removed and is not sent again.
    player->resetForRound(10, 0);
    EXPECT_TRUE(player->getFoes().empty());
    EXPECT_TRUE(player->getContenders().empty());

    // Foe list or contender list, added or removed, player id. The last two entries come from the
    // round reset.
    const std::vector<std::tuple<bool, bool, int>> expected = {
        {true, true, 7}, {false, true, 8}, {false, true, 9}, {false, false, 9}, {true, false, 7}, {false, false, 8}};
    const testsupport::PumpSteps steps = {[&] { host.server.update(STEP); }, [&] { client.session.update(STEP); }};
    // One message more than the updates, for the add-stars message sent between them.
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return client.received.size() >= expected.size() + 1; }));
    std::vector<std::tuple<bool, bool, int>> updates;
    for (const auto& [name, message] : client.received) {
        message.setReadPosition(0);
        if (name == "Game_PlayerBoardAddStars") {
            EXPECT_FALSE(message.readBool());
            EXPECT_EQ(message.readInt32(), 2);
            continue;
        }
        ASSERT_EQ(name, "Game_PlayerFoeUpdate");
        // The flags are read into locals because the evaluation order of function arguments is
        // unspecified, and these reads must follow the order of the message.
        const bool foeList = message.readBool();
        const bool added = message.readBool();
        // The id travels as a signed byte. The cast restores ids above 127: 200 arrives as -56 and
        // becomes 200 again.
        updates.emplace_back(foeList, added, static_cast<std::uint8_t>(message.readInt8()));
    }
    EXPECT_EQ(updates, expected);
}
