/*
 * Covers how a bot picks its victim, when it notices an attack, how large a volley gets, and what
 * happens to settings that make no sense. States are created by key, tied to the bot's controller
 * and entered; onResume(None) then makes them take their first decision, without the rest of the
 * tree. Chances are set to 0 or 1 so that random choices become certain, and where chance remains
 * a test draws many times. The settings tests write small files into the working directory and
 * read them back.
 */
#include "AITestSupport.h"
#include "game/host/ai/AISettings.h"
#include "game/host/ai/AttackSomeone.h"
#include "game/host/ai/NetworkBot.h"
#include "game/host/ai/Quickdraw.h"
#include "game/host/ai/TimedUseState.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

namespace {

using qv::AIStateResult;

// Unlike a bare createAIStateOrThrow(), this casts to the wanted class and enters the state. The
// result of enter() is dropped, so tests that need it create the state themselves.
template <typename State>
std::shared_ptr<State> makeState(const std::string& key, qv::BotServerPlayer& bot, float dt = 0.25f)
{
    auto state = std::dynamic_pointer_cast<State>(qv::createAIStateOrThrow(key));
    auto& controller = aitest::AIHost::controllerOf(bot);
    // Set before enter(), so the state never sees the step left by an earlier one.
    controller.setFrameTime(dt);
    state->setOwner(&controller);
    state->enter();
    return state;
}

// The players a bot chose over many seeded draws.
std::set<std::uint8_t> targets(qv::AttackSomeone& state, int draws = 200)
{
    // A set drops repeats, so comparing it with the expected players checks two things: nobody
    // else was ever chosen, and each of them came up at least once. The second half needs enough
    // draws; with three equally likely players, 200 leave practically no chance of missing one.
    std::set<std::uint8_t> chosen;
    for (int i = 0; i < draws; ++i)
        chosen.insert(state.chooseTarget());
    return chosen;
}

TEST(AttackSomeoneTest, TheTargetRulesInTheirOrder)
{
    // All four chances are 0, so a choice that still falls on a foe comes from a rule and not from
    // a draw.
    aitest::AIHost f("PokeIdleChance = 0\nFoeAttackChance = 0\nContenderAttackChance = 0\nHumanAttackChance = 0\n");
    auto& ann = f.addPlayer(L"Ann");
    auto& cid = f.addPlayer(L"Cid");
    auto& bot = f.addBot(L"Bot");
    auto& other = f.addBot(L"Other");
    auto state = makeState<qv::AttackSomeone>("AttackSomeone", bot);

    // Nothing forces a choice: any living player but the bot.
    EXPECT_EQ(targets(*state), (std::set<std::uint8_t>{ann.getId(), cid.getId(), other.getId()}));
    // One foe and low health: the foe, without a draw that could refuse.
    bot.addFoe(cid.getId());
    // 40 is low enough for the single foe to become the only choice. Back at 100 the foe is still
    // on the list, but the others can be chosen again.
    bot.setHealth(40);
    EXPECT_EQ(targets(*state), std::set<std::uint8_t>{cid.getId()});
    bot.setHealth(100);
    EXPECT_EQ(targets(*state).count(cid.getId()), 1u);
    EXPECT_GT(targets(*state).size(), 1u);
    // As many foes as MaxFoes: always one of them.
    bot.addFoe(ann.getId());
    // The third foe reaches the limit. MaxFoes is not set in this test, so the default applies.
    bot.addFoe(other.getId());
    const std::set<std::uint8_t> foes = {ann.getId(), cid.getId(), other.getId()};
    EXPECT_EQ(targets(*state), foes);
    EXPECT_GT(aitest::countAILines("attacking foe"), 0u);
}

TEST(AttackSomeoneTest, ContendersHumansAndTheFailureWithNobodyLeft)
{
    // The chances for contenders and humans are both 1, so the result shows which of the two is
    // asked first.
    aitest::AIHost f("PokeIdleChance = 0\nContenderAttackChance = 1\nHumanAttackChance = 1\n"
                     "BattleRoyale = false\nHighestScoreAttackChance = 1\n");
    auto& ann = f.addPlayer(L"Ann");
    auto& bot = f.addBot(L"Bot");
    auto& other = f.addBot(L"Other");
    auto state = makeState<qv::AttackSomeone>("AttackSomeone", bot);
    EXPECT_EQ(targets(*state), std::set<std::uint8_t>{ann.getId()});
    // Other is a bot, so with a human chance of 1 only its place as a contender can put it ahead
    // of Ann.
    bot.addContender(other.getId());
    EXPECT_EQ(targets(*state), std::set<std::uint8_t>{other.getId()});
    EXPECT_EQ(aitest::countAILines("Attacking highest score player"), 0u);

    // Removes the contender and the last living opponents, which leaves only the bot itself.
    bot.removeContender(other.getId());
    ann.setHealth(0);
    other.setHealth(0);
    auto attack = qv::createAIStateOrThrow("AttackSomeone");
    attack->setOwner(&f.controllerOf(bot));
    // enter() succeeds even with nobody left. The missing target shows only when the state is
    // resumed and has to choose.
    ASSERT_EQ(attack->enter(), AIStateResult::Running);
    EXPECT_EQ(attack->onResume(AIStateResult::None), AIStateResult::Failed);
    // Once chosen, a strategy's end is the attack's end.
    EXPECT_EQ(attack->onResume(AIStateResult::Done), AIStateResult::Done);
}

TEST(NetworkBotTest, ChecksComeTwoSecondsAfterEnterThenEveryOneToTwoSeconds)
{
    // Nothing is ever detected at chance 0, so the check timer runs on undisturbed.
    aitest::AIHost f("ChanceToDetectAttack = 0\n");
    auto& bot = f.addBot(L"Bot");
    auto root = makeState<qv::NetworkBot>("NetworkBot", bot, 0.05f);
    std::vector<float> checks;
    // A new interval is drawn at each check, so a changed value marks the tick on which a check
    // took place. This spares the test any access to the timer itself.
    float interval = root->getCheckInterval();
    // 400 steps of 0.05 s make 20 s, more than enough for the five checks asked for below even if
    // each interval lasts the full 2 s.
    for (int i = 1; i <= 400; ++i) {
        root->checkThreat();
        if (root->getCheckInterval() != interval) {
            checks.push_back(static_cast<float>(i) * 0.05f);
            interval = root->getCheckInterval();
        }
    }
    ASSERT_GE(checks.size(), 5u);
    // A check can only fall on a step, so it may be off by one step of 0.05 s; the extra 0.001 is
    // for rounding.
    EXPECT_NEAR(checks[0], 2.0f, 0.051f);
    for (std::size_t i = 1; i < checks.size(); ++i) {
        EXPECT_GE(checks[i] - checks[i - 1], 1.0f - 0.051f);
        EXPECT_LE(checks[i] - checks[i - 1], 2.0f + 0.051f);
    }
}

TEST(NetworkBotTest, ADetectedAttackEndsTheActivityAndEntersHandleDefenseInTheSameTick)
{
    aitest::AIHost f("ChanceToDetectAttack = 1\n");
    auto& ann = f.addPlayer(L"Ann");
    auto& bot = f.addBot(L"Bot");
    // The missile is sent before the first update, so it is there for the first check to find.
    ASSERT_NE(f.use(ann, bot, qv::ResourceKind::Attack, 2000), nullptr);
    const auto entered = [] { return aitest::countAILines("HandleDefense: enter") > 0; };
    float t = 0.0f;
    // This goes through bot.update() and so runs the whole tree, not just the root. The limit of 5
    // s ends the loop if the defense never starts.
    while (!entered() && t < 5.0f) {
        bot.update(0.25f);
        t += 0.25f;
    }
    // Eight steps of 0.25 s give exactly 2.0, as a float can hold 0.25 without rounding. Entering
    // the defense one tick later would give 2.25.
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Looks at the root the bot really runs, not at one made by the test, to see that the switch
    // left it with a running child.
    auto* root = dynamic_cast<qv::NetworkBot*>(f.controllerOf(bot).getRoot().get());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isHandlingThreat());
    ASSERT_NE(root->getCurrentChild(), nullptr);
}

TEST(NetworkBotTest, ARadarJamOnTheBotUsesItsOwnChance)
{
    // The general chance is 1, so a single detection would prove that the jam's own chance was
    // passed over.
    aitest::AIHost f("ChanceToDetectAttack = 1\nChanceToDetectAttackIfRadarDisrupt = 0\n");
    auto& ann = f.addPlayer(L"Ann");
    auto& bot = f.addBot(L"Bot");
    ASSERT_NE(f.use(ann, bot, qv::ResourceKind::Attack, 2000), nullptr);
    ASSERT_NE(f.use(ann, bot, qv::ResourceKind::Disrupt, 2000), nullptr);
    auto root = makeState<qv::NetworkBot>("NetworkBot", bot, 0.25f);
    // 40 steps of 0.25 s make 10 s. With the first check at 2 s and at most about 2 s between
    // checks, at least four of them are covered.
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(root->checkThreat());
}

TEST(NetworkBotTest, TheNeutralChanceDecidesBetweenABoostAndAnAttack)
{
    {
        // The bots need no update here: adding one already makes its root take a first decision,
        // so ten bots give ten lines. The block ends this host before the next one starts.
        aitest::AIHost f("NeutralAbilityChance = 0\n");
        for (int i = 0; i < 10; ++i)
            f.addBot(L"Bot");
        EXPECT_EQ(aitest::countAILines("networkbot: want to use a neutral ability"), 0u);
        EXPECT_EQ(aitest::countAILines("networkbot: attack someone"), 10u);
    }
    aitest::AIHost f("NeutralAbilityChance = 1\n");
    for (int i = 0; i < 10; ++i)
        f.addBot(L"Bot");
    EXPECT_EQ(aitest::countAILines("networkbot: selected ability "), 10u);
    // A bot with a pending star, a missile boost and a power-up has no neutral choice and attacks.
    auto& bot = f.bots.front();
    // Each of the three rules out one neutral choice: the star BoostPuzzle, the 4000 BoostMissile
    // and the 6000 BoostPower. These are the same situations that score -1 in the heuristics
    // tests.
    bot->addStarTimers(1);
    ASSERT_NE(f.use(*bot, *bot, qv::ResourceKind::Boost, 4000), nullptr);
    ASSERT_NE(f.use(*bot, *bot, qv::ResourceKind::Boost, 6000), nullptr);
    // The bot's own root has already chosen, so a second one is made to decide under the new
    // conditions.
    auto root = makeState<qv::NetworkBot>("NetworkBot", *bot);
    root->onResume(AIStateResult::None);
    EXPECT_EQ(aitest::countAILines("networkbot: didt find any suitable neutral ability"), 1u);
}

TEST(QuickdrawTest, AVolleyHoldsAtMostTenMissiles)
{
    struct Case {
        const char* setting;
        std::size_t most;
        std::size_t least;
    };
    // The second setting is far above the cap of ten, so the volley is cut there. The size is
    // drawn at random, which is why only its bounds are given.
    const Case cases[] = {{"QuickdrawMissileMax = 1\n", 1, 1}, {"QuickdrawMissileMax = 1000000000\n", 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        aitest::AIHost f(std::string("PokeIdleChance = 0\n") + c.setting);
        f.addPlayer(L"Ann");
        auto& bot = f.addBot(L"Bot");
        // Opened after the bot was added, so it holds only warnings that come from the volleys
        // below.
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        for (int i = 0; i < 20; ++i) {
            auto volley = makeState<qv::Quickdraw>("Quickdraw", bot);
            EXPECT_EQ(volley->onResume(AIStateResult::None), AIStateResult::Running);
            EXPECT_LE(volley->getNumPending(), c.most);
            EXPECT_GE(volley->getNumPending(), c.least);
        }
        // A most of 10 also marks the case whose setting is out of range, and only that one may
        // warn.
        EXPECT_EQ(log.contains(tamsic::util::LogLevel::Warning, L"QuickdrawMissileMax"), c.most == 10);
    }
}

TEST(AISettingsTest, BadValuesAndBadFilesGiveTheDefaults)
{
    // In Lua 0/0 is not a number and 1/0 is infinite, so neither can serve as a setting, and -1 is
    // no delay.
    aitest::AIHost f("AttackDelay = -1\nPuzzleRandomness = 0/0\nChanceToDetectAttack = 1/0\n");
    auto& bot = f.addBot(L"Bot");
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // Enough for one missile; without it enter() would fail before the delay matters.
    bot.setResource(qv::ResourceKind::Attack, 2000);
    auto& ann = f.addPlayer(L"Ann");
    auto attack = std::dynamic_pointer_cast<qv::TimedUseState>(qv::createAIStateOrThrow("Attack"));
    attack->setOwner(&f.controllerOf(bot));
    attack->setTarget(ann.getId());
    ASSERT_EQ(attack->enter(), AIStateResult::Running);
    EXPECT_FLOAT_EQ(attack->getDelay(), 1.0f);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Warning, L"AttackDelay"));
    // The capture began after the bot was added, so a root is entered again to have this setting
    // read while the log is being watched.
    makeState<qv::NetworkBot>("NetworkBot", bot);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Warning, L"ChanceToDetectAttack"));

    // A file that is not Lua, or holds tables, reads as defaults.
    std::vector<std::unique_ptr<tamsic::util::ConfigFile>> files;
    // Each bot is given a reference to its settings file. The files are held by pointer, so they
    // stay in place when the vector grows, and they are declared first, so they are destroyed
    // after the bots.
    std::vector<std::shared_ptr<qv::BotServerPlayer>> odd;
    for (const char* text : {"this is not lua (", "AttackDelay = {1, 2}\n"}) {
        const std::string name = "odd" + std::to_string(files.size()) + ".ai";
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before ConfigFile opens it. The size taken above gives odd0.ai and odd1.ai.
        std::ofstream(name) << text;
        files.push_back(std::make_unique<tamsic::util::ConfigFile>(name));
        // Built directly and not through addBot(), because this bot needs a settings file other
        // than the host's.
        odd.push_back(std::make_shared<qv::BotServerPlayer>(f.host.server, f.rules, *files.back(), L"Odd", 1, 0,
            qv::BotServerPlayer::Role::Ordinary));
        ASSERT_NE(odd.back()->getController(), nullptr);
        odd.back()->setResource(qv::ResourceKind::Attack, 2000);
        auto use = std::dynamic_pointer_cast<qv::TimedUseState>(qv::createAIStateOrThrow("Attack"));
        use->setOwner(&f.controllerOf(*odd.back()));
        use->setTarget(ann.getId());
        ASSERT_EQ(use->enter(), AIStateResult::Running);
        EXPECT_FLOAT_EQ(use->getDelay(), 1.0f);
    }
}

// The real readers read a double and keep a float: a value a float cannot hold is out of range, whatever
// its sign; one it can hold comes back as it was written. A number that is not finite is out of range
// for every reader, and the one line that says so names the key and the file.
TEST(AISettingsTest, NumbersAFloatCannotHoldOrThatAreNotFiniteAreOutOfRange)
{
    using Reader = float (*)(const tamsic::util::ConfigFile&, const std::string&, float);
    // These four share one signature and can be called through the same pointer type. readCount()
    // works with whole numbers and is checked on its own at the end.
    const Reader everyReader[] = {&qv::aisettings::readFloat, &qv::aisettings::readNonNegative,
        &qv::aisettings::readReal, &qv::aisettings::readNonNegativeReal};
    struct Case {
        const char* value;
        std::vector<Reader> readers;
        float expected;
    };
    // A float ends near 3.4e38, so 1e39 and 1e80 are too large although a double holds them, while
    // 1e30 fits. A double ends near 1.8e308, so 1e309 is already infinite when it is read. 0.5 is
    // the fallback and also marks the rows that must warn, so no valid row may expect 0.5.
    const Case cases[] = {
        {"1e80", {&qv::aisettings::readReal}, 0.5f},
        {"-1e80", {&qv::aisettings::readReal}, 0.5f},
        {"1e39", {&qv::aisettings::readNonNegativeReal}, 0.5f},
        {"1e30", {&qv::aisettings::readReal}, 1e30f},
        {"-1e30", {&qv::aisettings::readReal}, -1e30f},
        {"0.25", {&qv::aisettings::readNonNegativeReal}, 0.25f},
        {"1e309", {std::begin(everyReader), std::end(everyReader)}, 0.5f},
        {"-1e309", {std::begin(everyReader), std::end(everyReader)}, 0.5f},
        {"0/0", {std::begin(everyReader), std::end(everyReader)}, 0.5f},
        {"'NaN'", {std::begin(everyReader), std::end(everyReader)}, 0.5f},
        {"'inf'", {std::begin(everyReader), std::end(everyReader)}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Every case overwrites the same file, so the config has to be read anew inside the loop.
        std::ofstream("reals.ai") << "Value = " << c.value << "\n";
        const tamsic::util::ConfigFile config("reals.ai");
        for (const Reader read : c.readers) {
            // One capture for each reader, so that the count below starts at zero every time.
            testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
            EXPECT_FLOAT_EQ(read(config, "Value", 0.5f), c.expected);
            EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Config value out of range: \"Value\" in config file: reals.ai"),
                c.expected == 0.5f ? 1u : 0u);
            // Counts all warnings, whatever their text: a bad value must give exactly one line, a
            // good one none.
            EXPECT_EQ(log.at(tamsic::util::LogLevel::Warning).size(), c.expected == 0.5f ? 1u : 0u);
        }
    }
    std::ofstream("reals.ai") << "Value = 1e309\n";
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // The fallback is 3, and the warning is the same as for the other readers.
    EXPECT_EQ(qv::aisettings::readCount(tamsic::util::ConfigFile("reals.ai"), "Value", 3), 3);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Config value out of range: \"Value\""), 1u);
}

} // namespace

namespace {

// Guards the list of keys, not their values: hasValue() only tells whether a key is there. Readers
// answer a bad value with a default, so a bot can run on without the intended setting, and this
// list is what makes a dropped or renamed key show up. EXPECT lets the loop go on, so one run
// names all that are absent.
TEST(AISettingsTest, TheShippedFilesHoldEveryKey)
{
    // The path starts at the source tree, so the test does not depend on the directory it is run
    // from.
    const tamsic::util::ConfigFile bots(std::string(QV_SOURCE_DIR) + "/data/ai/dm_easy.ai");
    for (const char* key : {"NeutralAbilityChance", "DefenseDelayLowerValue", "DefenseDelayUpperValue",
             "ChanceToDetectAttack", "ChanceToDetectAttackIfRadarDisrupt", "FoeAttackChance", "ContenderAttackChance",
             "HumanAttackChance", "HighestScoreAttackChance", "Smartness", "NewFoeMinHP", "MaxFoes", "PokeIdleChance",
             "BattleRoyale", "AttackDelay", "BoostDelay", "DefenseDelay", "DisruptDelay", "PuzzleDelay",
             "PuzzleLockDelay", "StarBoostAmount", "PuzzleAmount", "PuzzleRandomness", "ChanceToUseStar",
             "ModifierChainsOnlyMultiplier", "PuzzleBoostMinResources", "PowerBoostHealthLevel",
             "PowerBoostAttackResources", "DefenseMissileResourceEffort", "DefenseMissileEffortBonus",
             "DefenseZapResourceEffort", "DefenseZapEffortBonus", "DefenseZapGoodTime", "DefenseMissileAfterZapChance",
             "DefenseReflectResourceEffort", "DefenseReflectEffortBonus", "ReflectRandomTime", "HoardMaxResources",
             "HoardMaxFoes", "HoardStartTime", "QuickdrawStartTime", "QuickdrawMissileMax", "PanicHealth",
             "PanicTimeToImpact", "DPCStartTime", "DPCMinTime", "DPCMaxTime", "FireMissileHeuristicScaleSD",
             "DisruptWormholeHeuristicBase", "PanicHeuristicScaleSD"})
        EXPECT_TRUE(bots.hasValue(key)) << key;
    // The tutorial has keys of its own and is therefore checked against a separate list.
    const tamsic::util::ConfigFile tutorial(std::string(QV_SOURCE_DIR) + "/data/ai/tutorial.ai");
    for (const char* key : {"FireDelayTime", "CompletedFireDelayTime", "ShootDownBlackHoleTime", "BreakPuzzleLockTime"})
        EXPECT_TRUE(tutorial.hasValue(key)) << key;
}

} // namespace
