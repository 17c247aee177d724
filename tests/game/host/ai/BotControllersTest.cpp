/*
 * Drives bots through simulated match time in fixed steps and checks what they did through the
 * game mode, their controllers and the "ai" log. The ordinary bots are mostly stepped by
 * stepUntil, which updates one bot and leaves the abilities still. The tutorial bot runs through
 * Tutorial::run, which steps the abilities first and then the bots, so that missiles and locks
 * move on too. Waits are checked from both sides: nothing just before the time, the action on the
 * step that reaches it.
 */
#include "AITestSupport.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/ai/TutorialBotController.h"
#include "game/host/match/DPCMission.h"
#include "game/shared/ResourceAbilityType.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Steps the bot alone (the abilities stand still) until the test holds or the time is up; the
// match seconds it took, or -1.
float stepUntil(qv::BotServerPlayer& bot, float limit, float dt, const std::function<bool()>& done)
{
    // A float quotient can land just under a whole number, and a plain cast would then lose a
    // step; rounded, 11 s at 0.1 s is 110 steps.
    const std::optional<int> steps =
        testsupport::stepUntil(static_cast<int>(std::lround(limit / dt)), [&] { bot.update(dt); }, done);
    return steps ? static_cast<float>(*steps) * dt : -1.0f;
}

TEST(NetworkBotControllerTest, AKilledBotAsksToEnterTheChallengeOnceFourSecondsHavePassed)
{
    aitest::AIHost f;
    auto& bot = f.addBot(L"Bot");
    bot.setHealth(0);
    bot.onKilled();
    EXPECT_TRUE(f.controllerOf(bot).isWaitingToEnterDPC());
    // The bot's settings file is empty, so four seconds is the default wait. A step of 0.5 is
    // exact in binary: eight steps give exactly 4.0.
    EXPECT_FLOAT_EQ(stepUntil(bot, 10.0f, 0.5f, [&] { return !f.mode->entered.empty(); }), 4.0f);
    EXPECT_EQ(f.mode->entered, std::vector<std::uint8_t>{bot.getId()});
    // A new AIHost starts with an empty "ai" log, so these lines are counted before the second
    // host is built.
    EXPECT_EQ(aitest::countAILines("Bot is killed and waiting to enter dpc"), 1u);
    EXPECT_EQ(aitest::countAILines("Bot enters dpc"), 1u);

    // No wait at all still enters, on the next update.
    aitest::AIHost now("DPCStartTime = 0\n");
    auto& quick = now.addBot(L"Quick");
    quick.setHealth(0);
    quick.onKilled();
    quick.update(0.016f);
    EXPECT_EQ(now.mode->entered, std::vector<std::uint8_t>{quick.getId()});
}

TEST(NetworkBotControllerTest, ARespawnSuddenDeathOrResetCancelsTheEntry)
{
    aitest::AIHost f;
    auto& bot = f.addBot(L"Bot");
    // Back to life before the wait is over: the bot never enters alive.
    bot.setHealth(0);
    bot.onKilled();
    stepUntil(bot, 2.0f, 0.5f, [] { return false; });
    bot.setHealth(100);
    // With the 2 s above this makes 8 s, well past the four-second wait; the condition is always
    // false, so the call just lets time pass.
    stepUntil(bot, 6.0f, 0.5f, [] { return false; });
    EXPECT_TRUE(f.mode->entered.empty());
    EXPECT_FALSE(f.controllerOf(bot).isWaitingToEnterDPC());

    // Sudden death in a deathmatch: the wait is dropped.
    bot.setHealth(0);
    bot.onKilled();
    f.mode->suddenDeath = true;
    // Sudden death lasts for this single update. A wait that was merely paused would run out in
    // the 6 s that follow and show up as an entry.
    bot.update(0.5f);
    f.mode->suddenDeath = false;
    stepUntil(bot, 6.0f, 0.5f, [] { return false; });
    EXPECT_TRUE(f.mode->entered.empty());

    // A reset brings a fresh driver without a wait.
    bot.onKilled();
    ASSERT_TRUE(f.controllerOf(bot).isWaitingToEnterDPC());
    bot.resetState();
    EXPECT_FALSE(f.controllerOf(bot).isWaitingToEnterDPC());
    bot.setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    // Dead again but without onKilled, so an entry now could come only from a wait that outlived
    // the reset.
    bot.setHealth(0);
    stepUntil(bot, 6.0f, 0.5f, [] { return false; });
    EXPECT_TRUE(f.mode->entered.empty());
}

TEST(NetworkBotControllerTest, MissionsAreCompletedFiveToTenSecondsAfterTheyArrive)
{
    // The delay is drawn at random, so several seeds try the range.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        aitest::AIHost f("", "", seed);
        auto& bot = f.addBot(L"Bot");
        bot.setHealth(0);
        bot.setInDPC(true);
        qv::DPCMission mission(0, 1, 0, f.host.server, 10.0f);
        mission.addPlayer(bot);
        EXPECT_EQ(f.controllerOf(bot).getMission(), &mission);
        const float took = stepUntil(bot, 11.0f, 0.1f, [&] { return mission.hasCompleted(bot.getId()); });
        EXPECT_GE(took, 5.0f);
        // Half a step of slack: 100 steps (10.0) pass and 101 (10.1) do not. A timeout gives -1
        // and already fails the lower bound.
        EXPECT_LE(took, 10.05f);
        EXPECT_EQ(f.controllerOf(bot).getMission(), nullptr);
        bot.onDPCMissionChanged(nullptr);
        EXPECT_EQ(aitest::countAILines("Got new dpc mission"), 1u);
        EXPECT_EQ(aitest::countAILines("Completed dpc mission"), 1u);
        EXPECT_EQ(aitest::countAILines("DPC mission cleared"), 1u);
    }
}

TEST(NetworkBotControllerTest, TheTreeHoldsStillWhileTheMatchEndsAndInSuddenDeathWithoutTheBot)
{
    aitest::AIHost f;
    auto& bot = f.addBot(L"Bot");
    // Reads the whole log again on each call, so the count is a running total; a sleep line is the
    // sign that the tree ran.
    const auto sleeps = [] { return aitest::countAILines("Sleep: sleeping for a while "); };
    ASSERT_EQ(sleeps(), 0u);
    f.mode->matchEnding = true;
    stepUntil(bot, 3.0f, 0.1f, [] { return false; });
    f.mode->matchEnding = false;
    f.mode->suddenDeath = true;
    stepUntil(bot, 3.0f, 0.1f, [] { return false; });
    EXPECT_EQ(sleeps(), 0u);
    // Sudden death is still on, so the bot's own flag is the one thing that changes before the
    // tree runs.
    bot.setInSuddenDeath(true);
    bot.update(0.1f);
    EXPECT_EQ(sleeps(), 1u);
}

TEST(NetworkBotControllerTest, ABotThatIsGoneHearsNoAbilitySignal)
{
    aitest::AIHost f;
    auto& ann = f.addPlayer(L"Ann");
    {
        // Made directly because addBot would keep a shared pointer in the host's list; here the
        // test's pointer ends with the block.
        auto bot = std::make_shared<qv::BotServerPlayer>(f.host.server, f.rules, f.ai, L"Gone", 1, 0,
            qv::BotServerPlayer::Role::Ordinary);
    }
    // Starting and stopping an ability after the bot is gone would reach a connection its driver
    // had left behind.
    ASSERT_NE(f.use(ann, ann, qv::ResourceKind::Boost, 6000), nullptr);
    f.system->stopAllAbilities();
}

// Members are built in declaration order: the host, then Ann, then the bot. The signal handler
// captures this, so connection comes last and is destroyed before the counter and host it uses.
struct Tutorial {
    explicit Tutorial(const std::string& settings = "") : ann(f.addPlayer(L"Ann")), bot(addTutor(f, settings))
    {
        bot.setTargetPlayer(ann.getId());
        connection = f.system->abilityStarted.connect([this](const std::shared_ptr<qv::ResourceAbility>& ability,
                                                          qv::ResourceAbilityType type) {
            if (type == qv::ResourceAbilityType::Missile && ability->getSender() == bot.getId())
                ++missiles;
        });
    }

    static qv::BotServerPlayer& addTutor(aitest::AIHost& host, const std::string& settings)
    {
        // The host's controller factory was given this file name, so the settings are written
        // before the bot is made, and after the host has set up its folder.
        std::ofstream("tutorial.ai") << settings;
        return host.addBot(L"Tutor", qv::BotServerPlayer::Role::Tutorial);
    }

    qv::TutorialBotController& controller() { return dynamic_cast<qv::TutorialBotController&>(*bot.getController()); }

    // Match seconds of bot and abilities at 0.5 s a step.
    void run(float seconds)
    {
        // Stopping a quarter second early, half a step, keeps the count clear of rounding: 19.5 s
        // gives 39 steps and 0.5 s gives one.
        for (float t = 0.0f; t < seconds - 0.25f; t += 0.5f)
            f.step(0.5f);
    }

    aitest::AIHost f;
    qv::ServerPlayer& ann;
    qv::BotServerPlayer& bot;
    int missiles = 0;
    tamsic::util::Connection connection;
};

TEST(TutorialBotControllerTest, ItFiresOnlyAtADefendableLevelAndWaitsLongerOnceItWasDefended)
{
    Tutorial t;
    EXPECT_EQ(t.bot.getImmortal(), 1);
    t.bot.setFiringEnabled(true);
    // One point below the 2000 that makes the bot fire. These 60 s earn no credit: the full 20 s
    // wait still follows once the level is reached.
    t.ann.setResource(qv::ResourceKind::Defense, 1999);
    t.run(60.0f);
    EXPECT_EQ(t.missiles, 0);

    t.ann.setResource(qv::ResourceKind::Defense, 2000);
    t.run(19.5f);
    EXPECT_EQ(t.missiles, 0);
    t.run(0.5f);
    EXPECT_EQ(t.missiles, 1);
    EXPECT_TRUE(t.controller().isOwnMissileInFlight());
    // Ann defends at level 1 while the bot's missile flies: that level is done.
    ASSERT_NE(t.f.use(t.ann, t.ann, qv::ResourceKind::Defense, 2000), nullptr);
    EXPECT_TRUE(t.controller().isLevelDone(1));
    // Level 1 is done but 4000 lies above it, so the delay stays at 20 s; 2500 falls back to the
    // defended level and doubles it to 40 s. Each change needs one step before the delay is read.
    t.ann.setResource(qv::ResourceKind::Defense, 4000);
    t.run(0.5f);
    EXPECT_FLOAT_EQ(t.controller().getFireDelay(), 20.0f);
    t.ann.setResource(qv::ResourceKind::Defense, 2500);
    t.run(0.5f);
    EXPECT_FLOAT_EQ(t.controller().getFireDelay(), 40.0f);
}

TEST(TutorialBotControllerTest, ItFeedsABlackHoleAndWorksOnALockAtItsOwnPace)
{
    Tutorial t("ShootDownBlackHoleTime = 3.5\nBreakPuzzleLockTime = 5\n");
    ASSERT_NE(t.f.use(t.ann, t.bot, qv::ResourceKind::Disrupt, 6000), nullptr);
    t.run(3.0f);
    EXPECT_EQ(t.missiles, 0);
    t.run(0.5f);
    EXPECT_EQ(t.missiles, 1);
    // The wait starts over after each shot, so the second missile comes at 7 s.
    t.run(3.5f);
    EXPECT_EQ(t.missiles, 2);

    // This tutor gets an empty settings file, so the five seconds per combo are the default pace.
    Tutorial l;
    auto lock =
        std::dynamic_pointer_cast<qv::PuzzleLockAbility>(l.f.use(l.ann, l.bot, qv::ResourceKind::Disrupt, 4000));
    // The cast also gives null if the 4000 started some other ability, so this checks the kind as
    // well.
    ASSERT_NE(lock, nullptr);
    l.run(4.5f);
    EXPECT_EQ(lock->getCombosDone(), 0);
    l.run(0.5f);
    EXPECT_EQ(lock->getCombosDone(), 1);
    l.run(5.0f);
    EXPECT_EQ(lock->getCombosDone(), 2);
}

} // namespace
