/*
 * Follows the state flags of game systems and game modes through the round cycle, and checks how a
 * mode passes its calls on. RecordingSystem journals the calls it receives, while InertSystem
 * leaves the base behaviour bare and TestMode supplies the overrides a mode needs. The flag tests
 * depend on order, since each step starts from the state the previous one left. The last test
 * checks that a mode lets go of its systems and signal connections when it is destroyed.
 */
#include "game/shared/GameMode.h"
#include "game/shared/GameSystem.h"
#include "game/shared/GameSystemClient.h"

#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using qv::GameMode;
using qv::GameSystem;

namespace {

// A system that writes every call it gets into a shared journal.
class RecordingSystem : public GameSystem {
public:
    // The journal is held by reference and shared between systems, which is what makes their
    // relative order visible. It must outlive every system that writes to it.
    RecordingSystem(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }
    void onGameStarted() override { note("gameStarted"); }
    void onGameEnded() override { note("gameEnded"); }
    void activate() override
    {
        // The base call keeps the active flag real. Without it the later check that the systems
        // became inactive would hold from the start and prove nothing.
        GameSystem::activate();
        note("activate");
    }
    void stop() override
    {
        GameSystem::stop();
        note("stop");
    }
    void onRoundCountdownStarted() override { note("countdown"); }
    void setRunning() override
    {
        GameSystem::setRunning();
        note("running");
    }
    void update(float) override { note("update"); }

private:
    void note(const std::string& call) { m_journal.push_back(m_name + "." + call); }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

// Overrides nothing, so the flags seen through it are those of GameSystem itself.
class InertSystem : public GameSystem {};

class TestMode : public GameMode {
public:
    using GameMode::GameMode;
    bool canStart() override { return true; }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override {}
    // Keeps the connection in the mode's own m_connections, so that it ends with the mode. The
    // destruction test relies on this.
    void connect(tamsic::util::Signal<>& signal, std::function<void()> slot)
    {
        m_connections.push_back(signal.connect(std::move(slot)));
    }
};

// The member order matters: flagsOf and the rows of the step table fill this by position, and five
// bools in the wrong order would still compile.
struct Flags {
    bool gameStarted, roundRunning, roundLive, endingOrEnded, overPending;
};

Flags flagsOf(const GameMode& mode)
{
    return {mode.isGameStarted(), mode.isRoundRunning(), mode.isRoundLive(), mode.isRoundEndingOrEnded(),
        mode.isRoundOverPending()};
}

} // namespace

TEST(GameSystemTest, FlagsThroughTheRoundCycle)
{
    InertSystem system;
    EXPECT_FALSE(system.isActive());
    EXPECT_FALSE(system.isRunning());

    system.activate();
    EXPECT_TRUE(system.isActive());
    EXPECT_FALSE(system.isRunning());
    system.setRunning();
    EXPECT_TRUE(system.isRunning());

    // Found over: inactive at once, until the round ends and the next one starts.
    system.suspend();
    EXPECT_FALSE(system.isActive());
    system.activate();
    EXPECT_FALSE(system.isActive()) << "a suspension lasts until stop";
    // Sets running again so that it is certainly true before stop, whatever the activate call
    // during the suspension did to it.
    system.setRunning();

    // Stop keeps running as it was; the next activate clears it.
    system.stop();
    EXPECT_FALSE(system.isActive());
    EXPECT_TRUE(system.isRunning());
    system.activate();
    EXPECT_TRUE(system.isActive());
    EXPECT_FALSE(system.isRunning());

    // The base operations do nothing beyond their flags.
    system.onGameStarted();
    system.onRoundCountdownStarted();
    system.update(0.016f);
    system.onGameEnded();
    EXPECT_TRUE(system.isActive());
}

TEST(GameModeTest, RoundCycleFlagsAsOneTable)
{
    TestMode mode(true);
    EXPECT_TRUE(mode.isSinglePlayerGame());
    // No stats exist before the game starts; TestMode's createStats is empty and would not make
    // them either.
    EXPECT_EQ(mode.getStats(), nullptr);

    struct Step {
        const char* name;
        std::function<void()> apply;
        Flags expected;
    };
    // The steps run in turn on one mode, so a row shows the state built up so far and cannot be
    // moved alone. startRoundCountdown changes none of the flags: the round runs from
    // onRoundStarted but becomes live only when the countdown finishes. The end of a round clears
    // the pending flag yet leaves endingOrEnded set. endGame clears only gameStarted, so the
    // running flag from the last round start remains.
    const std::vector<Step> steps = {
        {"construction", [] {}, {false, false, false, false, false}},
        {"startGame", [&] { mode.startGame(); }, {true, false, false, false, false}},
        {"onRoundStarted", [&] { mode.onRoundStarted(); }, {true, true, false, false, false}},
        {"startRoundCountdown", [&] { mode.startRoundCountdown(); }, {true, true, false, false, false}},
        {"onRoundCountdownFinished", [&] { mode.onRoundCountdownFinished(); }, {true, true, true, false, false}},
        // Found over: no longer running although the round has not ended yet.
        {"setRoundOverPending", [&] { mode.setRoundOverPending(); }, {true, false, true, true, true}},
        // Live stays set after the end, until the next round starts.
        {"onRoundEnded", [&] { mode.onRoundEnded(); }, {true, false, true, true, false}},
        {"next onRoundStarted", [&] { mode.onRoundStarted(); }, {true, true, false, false, false}},
        {"endGame", [&] { mode.endGame(); }, {false, true, false, false, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        const Flags flags = flagsOf(mode);
        // The flags are compared one by one, so a failure names the flag as well as the step.
        EXPECT_EQ(flags.gameStarted, step.expected.gameStarted);
        EXPECT_EQ(flags.roundRunning, step.expected.roundRunning);
        EXPECT_EQ(flags.roundLive, step.expected.roundLive);
        EXPECT_EQ(flags.endingOrEnded, step.expected.endingOrEnded);
        EXPECT_EQ(flags.overPending, step.expected.overPending);
    }
}

TEST(GameModeTest, CallsEverySystemInTheOrderAdded)
{
    std::vector<std::string> journal;
    TestMode mode(false);
    auto first = std::make_shared<RecordingSystem>("a", journal);
    auto second = std::make_shared<RecordingSystem>("b", journal);
    mode.addGameSystem(first);
    mode.addGameSystem(second);

    mode.startGame();
    mode.onRoundStarted();
    mode.startRoundCountdown();
    mode.onRoundCountdownFinished();
    mode.update(0.016f);
    // RecordingSystem does not journal a suspension, so this step shows only in the flags checked
    // next and adds nothing to the expected list.
    mode.setRoundOverPending();
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(second->isActive());
    mode.onRoundEnded();
    mode.endGame();

    // Each call reaches both systems, a before b, before the next call begins. The list also shows
    // how mode steps map to system calls: onRoundStarted gives activate, the finished countdown
    // gives setRunning, and onRoundEnded gives stop.
    const std::vector<std::string> expected = {"a.gameStarted", "b.gameStarted", "a.activate", "b.activate",
        "a.countdown", "b.countdown", "a.running", "b.running", "a.update", "b.update", "a.stop", "b.stop",
        "a.gameEnded", "b.gameEnded"};
    EXPECT_EQ(journal, expected);
}

TEST(GameModeTest, DestructionReleasesSystemsAndConnections)
{
    std::vector<std::string> journal;
    tamsic::util::Signal<> signal;
    int calls = 0;
    // A weak pointer watches the system without keeping it alive, so it can tell whether the mode
    // held the last reference.
    std::weak_ptr<RecordingSystem> system;
    {
        TestMode mode(false);
        auto owned = std::make_shared<RecordingSystem>("a", journal);
        system = owned;
        // Moving hands over the test's only strong reference. A copy left in owned would keep the
        // system alive until the scope ends, whatever the mode did.
        mode.addGameSystem(std::move(owned));
        mode.connect(signal, [&calls] { ++calls; });
        signal.emit();
        EXPECT_EQ(calls, 1);
    }
    // The signal and the counter are declared outside the inner scope, so emitting is still valid
    // here and a leftover connection would raise calls to 2.
    signal.emit();
    EXPECT_EQ(calls, 1) << "no signal reaches a destroyed mode";
    EXPECT_TRUE(system.expired());
}
