/*
 * Runs single bot states by hand, one update at a time, and checks their results, the bot's
 * resources and the log lines at exact ticks. A state is tied to the bot's own controller, and the
 * frame time set there is what one update counts as, so a number of updates in a test stands for a
 * number of seconds. Each test builds an AIHost from settings text, then the players, then the
 * state. The owner has to be set before the state is entered, and entering comes before the first
 * update.
 */
#include "AITestSupport.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/ai/Puzzle.h"
#include "game/shared/ResourceAbilityType.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using qv::AIStateResult;

// A state of the key run by the bot's own controller, outside its tree.
std::shared_ptr<qv::AIState> makeState(const std::string& key, qv::BotServerPlayer& bot, float dt = 0.5f)
{
    auto state = qv::createAIStateOrThrow(key);
    auto& controller = aitest::AIHost::controllerOf(bot);
    // update() takes no time argument: this value in the controller is the time one update stands
    // for. It belongs to the controller, not to the state, so making another state for the same
    // bot changes the step of the earlier ones too.
    controller.setFrameTime(dt);
    // The state works through a plain pointer to the controller, so the bot has to outlive the
    // state.
    state->setOwner(&controller);
    return state;
}

// Returns a puzzle that has already been entered, at the default half second per update. Kind and
// amount are set before enter() so that the state starts with its goal in place.
std::shared_ptr<qv::Puzzle> makePuzzle(qv::BotServerPlayer& bot, qv::ResourceKind kind, std::int32_t wanted)
{
    auto puzzle = std::dynamic_pointer_cast<qv::Puzzle>(makeState("Puzzle", bot));
    puzzle->setWantedResource(kind);
    puzzle->setWantedAmount(wanted);
    puzzle->enter();
    return puzzle;
}

void setAll(qv::Player& player, std::int32_t amount)
{
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        player.setResource(kind, amount);
}

// The order here is A, De, B, Di, while the puzzle's log line goes A, De, Di, B.
std::array<std::int32_t, 4> amounts(const qv::Player& player)
{
    return {player.getResource(qv::ResourceKind::Attack), player.getResource(qv::ResourceKind::Defense),
        player.getResource(qv::ResourceKind::Boost), player.getResource(qv::ResourceKind::Disrupt)};
}

// With both at 0 a puzzle step gives plain amounts, so the tests can compare exact numbers.
constexpr const char* EXACT = "PuzzleRandomness = 0\nChanceToUseStar = 0\n";

TEST(PuzzleStateTest, AStepAfterEachDelayGivesTheWantedKind262AndTheOthers150)
{
    aitest::AIHost f(EXACT);
    auto& bot = f.addBot(L"Bot");
    setAll(bot, 0);
    // Wanted already met: it still waits one delay and makes one step before it is done.
    auto puzzle = makePuzzle(bot, qv::ResourceKind::Defense, 0);
    // Two updates bring the clock to 1 s with nothing earned. The third makes the step and ends
    // the state, as 262 is at least the 0 that was wanted.
    EXPECT_EQ(puzzle->update(), AIStateResult::Running);
    EXPECT_EQ(puzzle->update(), AIStateResult::Running);
    EXPECT_EQ(amounts(bot), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(puzzle->update(), AIStateResult::Done);
    EXPECT_EQ(amounts(bot), (std::array<std::int32_t, 4>{150, 262, 150, 150}));
    EXPECT_EQ(aitest::countAILines("puzzled resources A:150 De:262 Di:150 B:150"), 1u);
    EXPECT_EQ(puzzle->getWantedResource(), qv::ResourceKind::Defense);
}

TEST(PuzzleStateTest, ModifierBitsScaleEveryGainAndAmountsStopAt6000)
{
    // Bit 1 halves 150 to 75 and bit 2 doubles it to 300. Bit 4 leaves three quarters of that and
    // drops the fraction: 150 gives 112, 300 gives 225 and 75 gives 56.
    struct Case {
        std::int32_t bits;
        std::int32_t gain;
    };
    // Low wins over high; chains-only multiplies either.
    const Case cases[] = {{0, 150}, {1, 75}, {2, 300}, {3, 75}, {4, 112}, {6, 225}, {7, 56}};
    aitest::AIHost f(EXACT);
    auto& bot = f.addBot(L"Bot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        setAll(bot, 0);
        bot.setModifiers(c.bits);
        auto puzzle = makePuzzle(bot, qv::ResourceKind::Defense, 6000);
        for (int i = 0; i < 3; ++i)
            puzzle->update();
        // Defense is the wanted kind and gets the larger gain, so Attack is the one that shows the
        // plain gain.
        EXPECT_EQ(bot.getResource(qv::ResourceKind::Attack), c.gain);
    }
    bot.setModifiers(0);
    setAll(bot, 5900);
    auto puzzle = makePuzzle(bot, qv::ResourceKind::Attack, 6000);
    for (int i = 0; i < 2; ++i)
        puzzle->update();
    EXPECT_EQ(puzzle->update(), AIStateResult::Done);
    // 5900 + 262 is 6162 and 5900 + 150 is 6050. The log has these sums as they were before the
    // cut, while the player holds 6000.
    EXPECT_EQ(amounts(bot), (std::array<std::int32_t, 4>{6000, 6000, 6000, 6000}));
    EXPECT_EQ(aitest::countAILines("puzzled resources A:6162 De:6050 Di:6050 B:6050"), 1u);
}

TEST(PuzzleStateTest, AStarAddsItsBoostToOneKindAndIsGone)
{
    aitest::AIHost f("PuzzleRandomness = 0\nChanceToUseStar = 1\n");
    auto& bot = f.addBot(L"Bot");
    setAll(bot, 0);
    bot.addStarTimers(1);
    auto puzzle = makePuzzle(bot, qv::ResourceKind::Attack, 6000);
    for (int i = 0; i < 3; ++i)
        puzzle->update();
    // Which kind the star goes to is left open, so only the total is checked: 262 + 450 + 800 =
    // 1512.
    const auto got = amounts(bot);
    EXPECT_EQ(got[0] + got[1] + got[2] + got[3], 262 + 3 * 150 + 800);
    EXPECT_EQ(bot.getNumPendingStars(), 0u);
    EXPECT_EQ(aitest::countAILines("Puzzle: using a star , gain resource "), 1u);
}

TEST(PuzzleStateTest, UnderALockAStepEarnsNothingAndWorksOnTheLock)
{
    aitest::AIHost f(EXACT, "PuzzleLockMinComboUnlockSize = 5\nPuzzleLockMaxComboUnlockSize = 6\n");
    auto& human = f.addPlayer(L"Ann");
    auto& bot = f.addBot(L"Bot");
    // A Disrupt of 4000 buys the lock. The cast yields null for any other ability, hence the check
    // before the lock is used.
    auto lock = std::dynamic_pointer_cast<qv::PuzzleLockAbility>(f.use(human, bot, qv::ResourceKind::Disrupt, 4000));
    ASSERT_NE(lock, nullptr);
    setAll(bot, 0);
    auto puzzle = makePuzzle(bot, qv::ResourceKind::Attack, 6000);
    for (int i = 0; i < 3; ++i)
        puzzle->update();
    EXPECT_EQ(lock->getCombosDone(), 1);
    EXPECT_EQ(aitest::countAILines("Have puzzle lock,waits for 2 s"), 1u);
    // Two seconds of waiting, then the next delay, then the next step.
    for (int i = 0; i < 7; ++i)
        puzzle->update();
    // The 2 s wait takes four updates of 0.5 s, and the delay with its step takes three more,
    // which makes the seven above.
    EXPECT_EQ(lock->getCombosDone(), 2);
    EXPECT_EQ(amounts(bot), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
}

TEST(SleepStateTest, DoneAtItsSixtyThirdUpdateOf16Milliseconds)
{
    aitest::AIHost f;
    auto& bot = f.addBot(L"Bot");
    auto sleep = makeState("Sleep", bot, 0.016f);
    sleep->enter();
    // Starts at 1 because the update that ends the loop never reaches the body. 62 updates make
    // 0.992 s and 63 make 1.008 s, so the state ends at the first update past one second.
    int updates = 1;
    while (sleep->update() == AIStateResult::Running)
        ++updates;
    EXPECT_EQ(updates, 63);
}

TEST(UseStatesTest, EachChecksWhatItSpendsAndWaitsItsDelay)
{
    aitest::AIHost f("AttackDelay = 1\n");
    auto& human = f.addPlayer(L"Ann");
    auto& bot = f.addBot(L"Bot");

    struct Case {
        const char* key;
        qv::ResourceKind kind;
        std::int32_t amount;
        std::uint8_t target;
        AIStateResult expected;
    };
    const std::uint8_t ann = human.getId();
    // 2000 is enough for Attack and Boost, 1999 is not. Attack also needs a target, Boost does
    // not. Defense fails even at 6000 while nothing flies at the bot, and Disrupt starts with
    // nothing to spend.
    const Case cases[] = {
        {"Attack", qv::ResourceKind::Attack, 2000, ann, AIStateResult::Running},
        {"Attack", qv::ResourceKind::Attack, 1999, ann, AIStateResult::Failed},
        {"Attack", qv::ResourceKind::Attack, 6000, qv::AIState::NO_TARGET, AIStateResult::Failed},
        {"Boost", qv::ResourceKind::Boost, 1999, qv::AIState::NO_TARGET, AIStateResult::Failed},
        {"Boost", qv::ResourceKind::Boost, 2000, qv::AIState::NO_TARGET, AIStateResult::Running},
        {"Defense", qv::ResourceKind::Defense, 6000, qv::AIState::NO_TARGET, AIStateResult::Failed},
        {"Disrupt", qv::ResourceKind::Disrupt, 0, ann, AIStateResult::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.amount));
        // Clears what earlier cases started, so that no case depends on the ones before it.
        f.system->stopAllAbilities();
        bot.setResource(c.kind, c.amount);
        auto state = makeState(c.key, bot);
        state->setTarget(c.target);
        EXPECT_EQ(state->enter(), c.expected);
    }
    EXPECT_EQ(aitest::countAILines("Defense: Not under attack anymore, aborting"), 1u);

    // A missile flies at the bot: Defense goes ahead. Attack at 2000 sends one and waits 1 s.
    f.system->stopAllAbilities();
    ASSERT_NE(f.use(human, bot, qv::ResourceKind::Attack, 2000), nullptr);
    bot.setResource(qv::ResourceKind::Defense, 2000);
    EXPECT_EQ(makeState("Defense", bot)->enter(), AIStateResult::Running);
    bot.setResource(qv::ResourceKind::Attack, 2000);
    auto attack = makeState("Attack", bot);
    attack->setTarget(ann);
    ASSERT_EQ(attack->enter(), AIStateResult::Running);
    qv::ResourceAbility::AbilityList sent;
    f.system->getAbilitiesFrom(bot.getId(), sent, qv::SelfCast::Exclude);
    // The list can hold other abilities the bot has started, so type and target are both compared.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                  [&](const auto& ability) {
                      return ability->getType() == qv::ResourceAbilityType::Missile && ability->getTarget() == ann;
                  }),
        1);
    // After the second update 1 s has gone by and the state still runs; the third reports Done,
    // just as with the puzzle's delay.
    EXPECT_EQ(attack->update(), AIStateResult::Running);
    EXPECT_EQ(attack->update(), AIStateResult::Running);
    EXPECT_EQ(attack->update(), AIStateResult::Done);
}

} // namespace
