/*
 * Checks the order in which a tree of AI states enters, updates, resumes and exits, and how a
 * state picks among candidates by weight. The states are scripted: the factory creates them by
 * name, they look up their results in the shared scripts map and write each lifecycle call to the
 * shared journal, which the tests compare as a whole. Scripts must therefore be filled before a
 * root is created and started. The weighting tests set only heuristics and count the winners over
 * seeded draws, which makes the shares repeatable.
 */
#include "engine/core/Random.h"
#include "game/host/ai/AIState.h"
#include "game/host/ai/AIStateFactory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::AIState;
using qv::AIStateResult;

// Global because the factory creates the states from a name alone, which leaves no way to hand
// them a journal.
std::vector<std::string> journal;

// A state whose results come from a script: per name, what enter returns, the update results in
// turn (then Running), and its fixed heuristic. Every call goes into the journal.
struct Script {
    Script() = default;
    Script(AIStateResult enterResult, std::vector<AIStateResult> updateResults = {}, float h = 0.5f,
        std::vector<std::string> queued = {})
        : enter(enterResult), updates(std::move(updateResults)), heuristic(h), children(std::move(queued))
    {
    }

    // The defaults describe a state that enters, keeps running and queues nothing, so a case needs
    // to list only the names that behave differently.
    AIStateResult enter = AIStateResult::Running;
    std::vector<AIStateResult> updates;
    float heuristic = 0.5f;
    std::vector<std::string> children;
};
// Looked up with [], which adds a default script for a name that has none. B in the case of the
// child done at its enter runs that way.
std::map<std::string, Script> scripts;

class ScriptedState : public AIState {
public:
    explicit ScriptedState(std::string name) : m_name(std::move(name)) {}

    float heuristic() override { return scripts[m_name].heuristic; }
    AIStateResult enter() override
    {
        journal.push_back(m_name + ".enter");
        // This only queues the children. The first of them is entered in a later tick of this
        // state, not here.
        for (const std::string& child : scripts[m_name].children)
            pushState(child);
        return scripts[m_name].enter;
    }
    void exit() override { journal.push_back(m_name + ".exit"); }
    AIStateResult update() override
    {
        journal.push_back(m_name + ".update");
        // The position in the list belongs to the instance, while the list is shared by name, so a
        // new state of the same name begins at the first result again.
        auto& updates = scripts[m_name].updates;
        if (m_updates >= updates.size())
            return AIStateResult::Running;
        return updates[m_updates++];
    }
    AIStateResult onResume(AIStateResult result) override
    {
        // The text shows why the state was resumed: none after its own enter, done when the queue
        // has run empty, failed when a child failed. Returning Running lets the parent outlive a
        // failed child.
        journal.push_back(m_name + ".resume " + qv::aiStateResultText(result));
        return AIStateResult::Running;
    }

private:
    std::string m_name;
    std::size_t m_updates = 0;
};

class ScriptedCreator : public qv::AIStateCreator {
public:
    explicit ScriptedCreator(std::string name) : m_name(std::move(name)) {}
    std::unique_ptr<AIState> create() override { return std::make_unique<ScriptedState>(m_name); }

private:
    std::string m_name;
};

class AIStateTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        scripts.clear();
        // The real factory is used, with these names added to it, so creating and pushing states
        // takes the same path as in the game.
        for (const char* name : {"Root", "A", "B", "C", "Inner"})
            qv::registerAIStateCreator(name, std::make_shared<ScriptedCreator>(name));
    }

    // Ticks the root and records what each tick returned.
    std::vector<std::string> run(AIState& root, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            journal.push_back("-- tick");
            // The tick runs before its result is appended, so the result line closes the block of
            // calls made in that tick.
            journal.push_back(std::string("= ") + qv::aiStateResultText(root.tick()));
        }
        // The whole journal, including what was written before the first tick. The expected lists
        // therefore begin with the enter and resume that start causes.
        return journal;
    }
};

TEST_F(AIStateTreeTest, ChildrenRunInTurnAndTheParentHearsOnceTheQueueIsEmpty)
{
    struct Case {
        const char* what;
        std::map<std::string, Script> scripts;
        int ticks;
        std::vector<std::string> expected;
    };
    // In the first case A is entered in tick 1, ends in tick 2, and B starts in tick 3. B ends in
    // tick 4 with nothing left in the queue, so Root is resumed with done in that same tick.
    // Leaving the queue through a failure is quicker: Root hears of it in the tick in which A
    // fails, and B is never entered.
    const std::vector<Case> cases = {
        {"siblings in turn, one tick between them",
            {{"Root", {AIStateResult::Running, {}, 0.5f, {"A", "B"}}}, {"A", {AIStateResult::Running, {AIStateResult::Done}}},
                {"B", {AIStateResult::Running, {AIStateResult::Done}}}},
            4,
            {"Root.enter", "Root.resume none", "-- tick", "Root.update", "A.enter", "A.resume none", "= running",
                "-- tick", "Root.update", "A.update", "A.exit", "= running", "-- tick", "Root.update", "B.enter",
                "B.resume none", "= running", "-- tick", "Root.update", "B.update", "B.exit", "Root.resume done",
                "= running"}},
        {"a failing enter drops the siblings and fails the parent at once",
            {{"Root", {AIStateResult::Running, {}, 0.5f, {"A", "B"}}}, {"A", {AIStateResult::Failed}}},
            2,
            {"Root.enter", "Root.resume none", "-- tick", "Root.update", "A.enter", "A.exit", "Root.resume failed",
                "= running", "-- tick", "Root.update", "= running"}},
        {"a child that is done at its enter leaves and the next starts a tick later",
            {{"Root", {AIStateResult::Running, {}, 0.5f, {"A", "B"}}}, {"A", {AIStateResult::Done}}},
            2,
            {"Root.enter", "Root.resume none", "-- tick", "Root.update", "A.enter", "A.exit", "= running", "-- tick",
                "Root.update", "B.enter", "B.resume none", "= running"}},
        {"an update that ends leaves the children untouched in that tick",
            {{"Root", {AIStateResult::Running, {AIStateResult::Running, AIStateResult::Done}, 0.5f, {"A"}}}},
            2,
            {"Root.enter", "Root.resume none", "-- tick", "Root.update", "A.enter", "A.resume none", "= running",
                "-- tick", "Root.update", "= done"}},
        {"a failure deep down leaves innermost first, each once",
            {{"Root", {AIStateResult::Running, {}, 0.5f, {"A", "B"}}}, {"A", {AIStateResult::Running, {}, 0.5f, {"Inner"}}},
                {"Inner", {AIStateResult::Running, {AIStateResult::Running, AIStateResult::Failed}}}},
            4,
            {"Root.enter", "Root.resume none", "-- tick", "Root.update", "A.enter", "A.resume none", "= running",
                "-- tick", "Root.update", "A.update", "Inner.enter", "Inner.resume none", "= running", "-- tick",
                "Root.update", "A.update", "Inner.update", "= running", "-- tick", "Root.update", "A.update",
                "Inner.update", "Inner.exit", "A.resume failed", "= running"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        // Replaced before the root is created, as start already enters it and reads its script.
        scripts = c.scripts;
        const auto root = qv::createAIStateOrThrow("Root");
        root->start();
        EXPECT_EQ(run(*root, c.ticks), c.expected);
    }
}

TEST_F(AIStateTreeTest, ClearingAndTheEndOfTheTreeExitEveryRunningStateOnce)
{
    scripts = {{"Root", {AIStateResult::Running, {}, 0.5f, {"A", "B"}}}, {"A", {AIStateResult::Running, {}, 0.5f, {"Inner"}}}};
    const auto root = qv::createAIStateOrThrow("Root");
    root->start();
    // The first tick enters A below Root, the second enters Inner below A, which gives a chain of
    // three with B still waiting.
    root->tick();
    root->tick();
    journal.clear();
    // Calls exit from the innermost state outwards, Root included, but leaves the children
    // attached. That is why clearChildren below can exit Inner and A once more before it drops
    // them and the queue.
    root->exitChain();
    EXPECT_EQ(journal, (std::vector<std::string>{"Inner.exit", "A.exit", "Root.exit"}));
    journal.clear();
    root->clearChildren();
    EXPECT_EQ(journal, (std::vector<std::string>{"Inner.exit", "A.exit"}));
    EXPECT_EQ(root->getCurrentChild(), nullptr);
    EXPECT_EQ(root->getNumPending(), 0u);
    // B was never started, so it never leaves.
    root->tick();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "B.exit"), 0);
}

TEST_F(AIStateTreeTest, UnknownKeysPushNothingAndWeighMinusOne)
{
    // Must exist before the push, since it is the push that logs the error.
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    scripts = {{"Root", {}}};
    const auto root = qv::createAIStateOrThrow("Root");
    EXPECT_EQ(root->pushState("NoSuchState"), nullptr);
    EXPECT_EQ(root->getNumPending(), 0u);
    EXPECT_FLOAT_EQ(root->heuristicOf("NoSuchState"), -1.0f);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"Could not find creator for class type: NoSuchState"));
    // Caught by hand because the text of the exception is checked as well as its being thrown.
    try {
        qv::createAIStateOrThrow("NoSuchState");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Missing state NoSuchState");
    }
}

TEST_F(AIStateTreeTest, EveryRegisteredKeyMakesAState)
{
    qv::registerAIStates();
    // Registering a second time must do no harm, so the call is made twice on purpose.
    qv::registerAIStates();
    for (const auto key : qv::AI_STATE_KEYS)
        EXPECT_NE(qv::createAIState(std::string(key)), nullptr) << key;
}

// How often each candidate wins over many seeded draws.
std::vector<double> shares(const std::vector<float>& heuristics, float power, int draws = 6000)
{
    // One name per heuristic, so a case can have three candidates at most.
    static const std::vector<std::string> names = {"A", "B", "C"};
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < heuristics.size(); ++i) {
        scripts[names[i]].heuristic = heuristics[i];
        keys.push_back(names[i]);
    }
    const auto root = qv::createAIStateOrThrow("Root");
    // A fixed seed gives the same draws in each run, so the tolerances of the callers cannot fail
    // by chance.
    tamsic::util::seedRandom(11);
    std::map<std::string, int> wins;
    for (int i = 0; i < draws; ++i)
        ++wins[root->chooseWeighted(keys, power)];
    std::vector<double> out;
    // A key that has not won is added here with a count of 0 and so gets a share of 0.
    for (const std::string& key : keys)
        out.push_back(static_cast<double>(wins[key]) / draws);
    return out;
}

TEST_F(AIStateTreeTest, WeightedChoiceFollowsTheHeuristicsRaisedToThePower)
{
    struct Case {
        const char* what;
        std::vector<float> heuristics;
        float power;
        std::vector<double> expected;
    };
    // The expected share is the weight over the sum of weights. With power 2 the heuristics 1 and
    // 3 weigh 1 and 9, which gives 0.1 and 0.9; with power 0 all weigh 1.
    const std::vector<Case> cases = {
        {"power 1", {1.0f, 3.0f}, 1.0f, {0.25, 0.75}},
        {"power 2", {1.0f, 3.0f}, 2.0f, {0.1, 0.9}},
        {"power 0: all alike", {0.2f, 3.0f, 0.0f}, 0.0f, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"a heuristic of 0 weighs 0.01", {0.0f, 1.0f}, 1.0f, {0.01 / 1.01, 1.0 / 1.01}},
        {"a negative heuristic never wins", {-1.0f, 0.5f}, 1.0f, {0.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With 6000 draws the spread of a share is at most about 0.0065, so a tolerance of 0.02
        // leaves room for roughly three times that.
        const auto got = shares(c.heuristics, c.power);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 0.02) << i;
    }
}

TEST_F(AIStateTreeTest, NoApplicableCandidateGivesTheEmptyKeyWithoutADraw)
{
    scripts["A"].heuristic = -1.0f;
    const auto root = qv::createAIStateOrThrow("Root");
    // The seed is set here and again below. If either choice had used up a random number, the two
    // values that follow would differ.
    tamsic::util::seedRandom(3);
    EXPECT_EQ(root->chooseWeighted({}), "");
    EXPECT_EQ(root->chooseWeighted({"A", "NoSuchState"}), "");
    const float next = tamsic::util::randomFloat(0.0f, 1.0f);
    tamsic::util::seedRandom(3);
    EXPECT_EQ(tamsic::util::randomFloat(0.0f, 1.0f), next);
}

TEST_F(AIStateTreeTest, ADrawBeyondTheLastRunningSumTakesTheLastCandidate)
{
    // The running sums are 0.3 and 0.6, and a draw of 1 passes both, so the last index is taken
    // instead of running off the end.
    EXPECT_EQ(AIState::pickWeighted({0.3, 0.3}, 1.0f), 1u);
    // A draw equal to a running sum still belongs to that candidate: 0.5 takes index 0, and 0.75
    // goes on to index 1.
    EXPECT_EQ(AIState::pickWeighted({0.5, 0.5}, 0.5f), 0u);
    EXPECT_EQ(AIState::pickWeighted({0.5, 0.5}, 0.75f), 1u);
}

TEST_F(AIStateTreeTest, APowerThatOverflowsTheWeightsFallsBackToOneWithAWarning)
{
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // 3 to the power of 1000 is about 10^477, beyond the 10^308 or so a double can hold. With the
    // power back at 1 the weights are 1 and 3, hence the share of 0.25.
    const auto got = shares({1.0f, 3.0f}, 1000.0f, 2000);
    EXPECT_NEAR(got[0], 0.25, 0.03);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Warning, L"overflows"));
}

} // namespace
