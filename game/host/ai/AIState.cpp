/*
 * Steps a bot's tree of behaviours, chooses among behaviours by weighted chance and answers the
 * questions states ask about the match. A tick goes from the outermost state inwards: a state
 * updates, then its current child does, and results travel back up through onResume, where the
 * parent turns a child's end into its own result. Owner and target must be set before a state is
 * asked anything, since the helpers reach the bot, the settings and the ability system through the
 * owner.
 */
#include "game/host/ai/AIState.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AIStateFactory.h"
#include "game/host/ai/NetworkBotController.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/ResourceAbilityType.h"

#include <cmath>
#include <utility>

namespace qv {

namespace {

// Stands in for a weight of exactly zero, so that such a candidate can still be drawn. Heuristics
// 0 and 0.5 at power 1 weigh 0.01 and 0.5, which leaves the first about a 2% chance.
constexpr float ZERO_WEIGHT = 0.01f;
// Times to impact from this value up count as no impact.
constexpr float NO_IMPACT_TIME = 99999.0f;
constexpr std::int32_t AMOUNT_PER_LEVEL = 2000;

bool ends(AIStateResult result)
{
    return result == AIStateResult::Done || result == AIStateResult::Failed;
}

struct Candidate {
    double weight;
    const std::string* key;
};

// Heuristics raised to the power; false when a weight overflows.
bool weigh(const std::vector<std::pair<float, const std::string*>>& heuristics, double power,
    std::vector<Candidate>& out, double& total)
{
    out.clear();
    total = 0.0;
    for (const auto& [h, key] : heuristics) {
        // The power sharpens or flattens the choice: 0.5 and 1 become 0.25 and 1 at power 2, and
        // both become 1 at power 0. The caller has already dropped negative heuristics.
        double w = std::pow(static_cast<double>(h), power);
        if (w == 0.0)
            w = ZERO_WEIGHT;
        out.push_back({w, key});
        total += w;
    }
    // One infinite weight makes the total infinite, for instance a heuristic of 0 raised to a
    // negative power.
    return std::isfinite(total) && total > 0.0;
}

} // namespace

const char* aiStateResultText(AIStateResult result)
{
    switch (result) {
    case AIStateResult::None:
        return "none";
    case AIStateResult::Running:
        return "running";
    case AIStateResult::Done:
        return "done";
    case AIStateResult::Failed:
        return "failed";
    }
    return "unknown";
}

bool isMissileAbilityType(const ResourceAbility& ability)
{
    const ResourceAbilityType type = ability.getType();
    return type == ResourceAbilityType::Missile || type == ResourceAbilityType::TripleMissile || type == ResourceAbilityType::MonsterMissile;
}

// ---- the tree ----

void AIState::start()
{
    // If enter ends the state, the result is not passed on and onResume is not called.
    if (!ends(enter()))
        onResume(AIStateResult::None);
}

AIStateResult AIState::tick()
{
    const AIStateResult result = update();
    if (ends(result))
        return result;
    return tickChildren();
}

AIStateResult AIState::tickChildren()
{
    if (m_current) {
        // This copy keeps the child alive to the end of the step even if the call below makes the
        // parent let go of it.
        const std::shared_ptr<AIState> child = m_current;
        AIStateResult result = child->update();
        if (!ends(result))
            result = child->tickChildren();
        // A failed child takes its queued siblings with it. The parent's onResume then decides:
        // the default answers Running, so a failure climbs further only if the override returns
        // it.
        if (result == AIStateResult::Failed) {
            clearChildren();
            return onResume(AIStateResult::Failed);
        }
        if (result == AIStateResult::Done)
            return finishChild();
        return result;
    }
    if (m_pending.empty())
        return AIStateResult::Running;
    // At most one queued state is entered per call, and its first update waits for the next one.
    m_current = std::move(m_pending.front());
    m_pending.pop_front();
    // The owner has to be in place before enter, which may already use the bot or the settings.
    // The target is not handed down; whoever queues the state sets it.
    m_current->m_owner = m_owner;
    const std::shared_ptr<AIState> child = m_current;
    AIStateResult entered = child->enter();
    if (!ends(entered))
        entered = child->onResume(AIStateResult::None);
    // A child that fails on entry is already m_current, so clearChildren calls its exit as well.
    // An exit must therefore cope with an enter that stopped halfway.
    if (entered == AIStateResult::Failed) {
        clearChildren();
        return onResume(AIStateResult::Failed);
    }
    if (entered == AIStateResult::Done)
        return finishChild();
    return AIStateResult::Running;
}

AIStateResult AIState::finishChild()
{
    // The child is detached before it leaves, so its exit already finds the parent without a
    // current child.
    const std::shared_ptr<AIState> child = std::move(m_current);
    m_current.reset();
    child->exitChain();
    if (!m_pending.empty())
        return AIStateResult::Running;
    // onResume may queue further states; they start on the next step, provided it does not answer
    // Done or Failed.
    return onResume(AIStateResult::Done);
}

void AIState::clearChildren()
{
    const std::shared_ptr<AIState> child = std::move(m_current);
    m_current.reset();
    m_pending.clear();
    if (child)
        child->exitChain();
}

void AIState::exitChain()
{
    if (const std::shared_ptr<AIState> child = m_current)
        child->exitChain();
    exit();
}

void AIState::forwardMessage(const std::shared_ptr<ResourceAbility>& ability)
{
    // Messages run outermost first and reach the running chain only; queued states miss them.
    handleMessage(ability);
    if (const std::shared_ptr<AIState> child = m_current)
        child->forwardMessage(ability);
}

std::shared_ptr<AIState> AIState::pushState(const std::string& key)
{
    std::shared_ptr<AIState> state = createAIState(key);
    if (state)
        m_pending.push_back(state);
    return state;
}

float AIState::heuristicOf(const std::string& key)
{
    // A throwaway instance answers, without being entered, so heuristic() must not depend on
    // anything enter sets up. It borrows this state's owner and target for the question.
    const std::shared_ptr<AIState> state = createAIState(key);
    if (!state)
        return -1.0f;
    state->m_owner = m_owner;
    state->m_target = m_target;
    return state->heuristic();
}

std::string AIState::chooseWeighted(const std::vector<std::string>& keys, float power)
{
    std::vector<std::pair<float, const std::string*>> heuristics;
    for (const std::string& key : keys) {
        const float h = heuristicOf(key);
        // Written so that a heuristic that is not a number is skipped too.
        if (!(h >= 0.0f))
            continue;
        // Pointing into keys is sound because the vector outlives the whole choice.
        heuristics.emplace_back(h, &key);
    }
    if (heuristics.empty())
        return {};

    std::vector<Candidate> candidates;
    double total = 0.0;
    // The retry at power 1 keeps the heuristics as they are; finite floats cannot overflow a sum
    // of doubles.
    if (!std::isfinite(power) || !weigh(heuristics, power, candidates, total)) {
        tamsic::util::log(tamsic::util::LogLevel::Warning, "AIState::chooseWeighted() - power ", power,
            " overflows the weights, using 1");
        weigh(heuristics, 1.0, candidates, total);
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Dividing by the total makes the weights sum to about 1, to match the draw's range: 1 and
        // 3 become 0.25 and 0.75.
        candidates[i].weight /= total;
        aiLog("value ", i, ": ", *candidates[i].key, " = ", candidates[i].weight);
    }
    const float r = tamsic::util::randomFloat(0.0f, 1.0f);
    aiLog("random value ", r);
    std::vector<double> weights;
    weights.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        weights.push_back(candidate.weight);
    return *candidates[pickWeighted(weights, r)].key;
}

std::size_t AIState::pickWeighted(const std::vector<double>& weights, float draw)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // The bound is inclusive: with weights 0.25 and 0.75, a draw of 0.25 gives index 0 and 0.3
        // gives index 1.
        if (static_cast<double>(draw) <= sum + weights[i])
            return i;
        sum += weights[i];
    }
    aiLog("selection error");
    // An empty list also gives 0, so a caller must check for it before indexing, as chooseWeighted
    // does.
    return weights.empty() ? 0 : weights.size() - 1;
}

// ---- what every state may ask ----

float AIState::getFrameTime() const
{
    return m_owner->getFrameTime();
}

BotServerPlayer& AIState::getBot() const
{
    return m_owner->getBot();
}

ResourceAbilitySystemServer& AIState::getAbilitySystem() const
{
    return m_owner->getAbilitySystem();
}

const tamsic::util::ConfigFile& AIState::getAISettings() const
{
    return m_owner->getAISettings();
}

const tamsic::util::ConfigFile& AIState::getGameRules() const
{
    return m_owner->getGameRules();
}

bool AIState::isUnderAttack() const
{
    ResourceAbility::AbilityList abilities;
    getAbilitySystem().getAbilitiesTargeting(getBot().getId(), abilities, SelfCast::Exclude);
    for (const auto& ability : abilities)
        if (isMissileAbilityType(*ability))
            return true;
    return false;
}

std::shared_ptr<BaseMissileAbility> AIState::findIncomingMissile() const
{
    ResourceAbility::AbilityList abilities;
    getAbilitySystem().getAbilitiesTargeting(getBot().getId(), abilities, SelfCast::Exclude);
    std::shared_ptr<BaseMissileAbility> found;
    for (const auto& ability : abilities) {
        if (!isMissileAbilityType(*ability))
            continue;
        auto missile = std::dynamic_pointer_cast<BaseMissileAbility>(ability);
        // Overwriting the earlier find is what makes the last match win.
        if (missile && missile->getTimeToImpact() < NO_IMPACT_TIME)
            found = std::move(missile);
    }
    return found;
}

bool AIState::isTargetBelow(std::int32_t value) const
{
    const Player* const target = getBot().getGameServer().getPlayerById(m_target);
    // Either value is enough: a target with full health but a low shield counts as below.
    return target != nullptr && (target->getHealth() < value || target->getShield() < value);
}

bool AIState::isBelowLevel(ResourceKind kind, std::int32_t level) const
{
    // Levels count from zero here: level 0 means less than 2000 and level 1 less than 4000.
    // missingForLevel multiplies the level itself, so there level 1 stands for 2000.
    return getBot().getResource(kind) < (level + 1) * AMOUNT_PER_LEVEL;
}

std::int32_t AIState::missingForLevel(ResourceKind kind, std::int32_t level) const
{
    const std::int32_t missing = level * AMOUNT_PER_LEVEL - getBot().getResource(kind);
    // Holding 1500, level 1 lacks 500; holding 2500, the difference of -500 becomes 0.
    return missing < 0 ? 0 : missing;
}

bool AIState::isFoe(std::uint8_t id) const
{
    return getBot().isFoe(id);
}

bool AIState::isContender(std::uint8_t id) const
{
    return getBot().isContender(id);
}

AIStateResult AIState::waitDelay(float& elapsed, float delay) const
{
    // The running time belongs to the caller, which must reset it before waiting again.
    elapsed += getFrameTime();
    return elapsed > delay ? AIStateResult::Done : AIStateResult::Running;
}

} // namespace qv
