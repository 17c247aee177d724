#pragma once

#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

class BaseMissileAbility;
class BotServerPlayer;
class NetworkBotController;
class ResourceAbility;
class ResourceAbilitySystemServer;

// None is only ever handed to the first onResume, right after a successful enter.
enum class AIStateResult : std::int32_t {
    None = 0,
    Running = 1,
    Done = 2,
    Failed = 3,
};

const char* aiStateResultText(AIStateResult result);

// True for the three missile types.
bool isMissileAbilityType(const ResourceAbility& ability);

// One behaviour of a bot. A state may queue child states; the first queued becomes the current child
// and runs until it is done or failed, and then the parent is told and decides what comes next. The
// owner, the bot's controller, gives the frame time, the bot, its settings and the ability system;
// the target is the player the state acts against.
class AIState {
public:
    static constexpr std::uint8_t NO_TARGET = 255;

    AIState() = default;
    virtual ~AIState() = default;
    AIState(const AIState&) = delete;
    AIState& operator=(const AIState&) = delete;

    // Negative: the state does not apply now.
    virtual float heuristic() { return 0.5f; }
    virtual AIStateResult enter() { return AIStateResult::Running; }
    virtual void exit() {}
    virtual AIStateResult update() { return AIStateResult::Running; }
    virtual AIStateResult onResume(AIStateResult) { return AIStateResult::Running; }
    virtual void handleMessage(const std::shared_ptr<ResourceAbility>&) {}

    // enter, then the first resume unless enter ended it.
    void start();
    // This state's update, then its children's step unless the update ended it.
    AIStateResult tick();
    AIStateResult tickChildren();
    // The running chain leaves innermost first; queued states are dropped without a call.
    void clearChildren();
    // exit on the running chain innermost first, then on this state.
    void exitChain();
    void forwardMessage(const std::shared_ptr<ResourceAbility>& ability);

    // Queues a new state of the key; null for a key no creator knows.
    std::shared_ptr<AIState> pushState(const std::string& key);
    // The key's heuristic for this state's bot and target; -1 for an unknown key.
    float heuristicOf(const std::string& key);
    // A draw weighted by the candidates' heuristics raised to the power; empty when none applies.
    std::string chooseWeighted(const std::vector<std::string>& keys, float power = 1.0f);
    // The first of the normalised weights whose running sum reaches the draw; the last when rounding
    // left the draw beyond the final sum.
    static std::size_t pickWeighted(const std::vector<double>& weights, float draw);

    NetworkBotController* getOwner() const { return m_owner; }
    void setOwner(NetworkBotController* owner) { m_owner = owner; }
    std::uint8_t getTarget() const { return m_target; }
    void setTarget(std::uint8_t target) { m_target = target; }
    const std::shared_ptr<AIState>& getCurrentChild() const { return m_current; }
    std::size_t getNumPending() const { return m_pending.size(); }

protected:
    float getFrameTime() const;
    BotServerPlayer& getBot() const;
    ResourceAbilitySystemServer& getAbilitySystem() const;
    const tamsic::util::ConfigFile& getAISettings() const;
    const tamsic::util::ConfigFile& getGameRules() const;

    // A missile flies at the bot (its own excluded).
    bool isUnderAttack() const;
    // The last missile at the bot, in the ability system's order, that has somewhere to land.
    std::shared_ptr<BaseMissileAbility> findIncomingMissile() const;
    // The target's health or shield is below the value; false when the target is not a player.
    bool isTargetBelow(std::int32_t value) const;
    bool isBelowLevel(ResourceKind kind, std::int32_t level) const;
    std::int32_t missingForLevel(ResourceKind kind, std::int32_t level) const;
    bool isFoe(std::uint8_t id) const;
    bool isContender(std::uint8_t id) const;
    // Adds the frame time; done once the elapsed time is strictly beyond the delay.
    AIStateResult waitDelay(float& elapsed, float delay) const;

private:
    // A current child that ended: its chain and it leave, and the parent hears once the queue is empty.
    AIStateResult finishChild();

    std::deque<std::shared_ptr<AIState>> m_pending;
    std::shared_ptr<AIState> m_current;
    NetworkBotController* m_owner = nullptr;
    std::uint8_t m_target = NO_TARGET;
};

} // namespace qv
