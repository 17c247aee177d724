/*
 * Simulates puzzle play as a paced income. A frame first works off any lock wait, otherwise it
 * fills the step timer; a full timer leads either to one unlock step and a new wait, or to one
 * gain for all four kinds. Gains are held in wide integers, topped up by a possible star, and
 * clamped only when stored. The parent sets the wanted kind and amount, which enter leaves
 * untouched.
 */
#include "game/host/ai/Puzzle.h"

#include "engine/core/Random.h"
#include "engine/core/MathUtil.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr std::int32_t MODIFIER_RESOURCES_LOW = 1;
constexpr std::int32_t MODIFIER_RESOURCES_HIGH = 2;
constexpr std::int32_t MODIFIER_CHAINS_ONLY = 4;

// Gains are summed wide: a huge setting must not wrap an amount around.
std::int64_t truncateGain(double value)
{
    return tamsic::util::truncateToInt32(value);
}

std::int32_t toAmount(std::int64_t value)
{
    // Also lifts a negative sum to 0, which a randomness above 1 can produce.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, PLAYER_MAX_RESOURCE));
}

} // namespace

AIStateResult Puzzle::enter()
{
    aiLog("Puzzle: starting to puzzle");
    readSettings();
    return AIStateResult::Running;
}

void Puzzle::readSettings()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    m_puzzleDelay = aisettings::readNonNegative(ai, "PuzzleDelay", 1.0f);
    m_puzzleLockDelay = aisettings::readNonNegative(ai, "PuzzleLockDelay", 2.0f);
    m_starBoostAmount = aisettings::readCount(ai, "StarBoostAmount", 800);
    m_puzzleAmount = aisettings::readCount(ai, "PuzzleAmount", 150);
    m_puzzleRandomness = aisettings::readNonNegativeReal(ai, "PuzzleRandomness", 0.5f);
    m_chanceToUseStar = aisettings::readNonNegativeReal(ai, "ChanceToUseStar", 0.1f);
    m_chainsOnlyMultiplier = aisettings::readNonNegative(ai, "ModifierChainsOnlyMultiplier", 0.75f);
    const tamsic::util::ConfigFile& rules = getGameRules();
    m_resourcesLowMultiplier = aisettings::readNonNegative(rules, "ModifierResourcesLowMultiplier", 0.5f);
    m_resourcesHighMultiplier = aisettings::readNonNegative(rules, "ModifierResourcesHighMultiplier", 2.0f);
}

void Puzzle::setWantedResource(ResourceKind kind)
{
    // Clears the weight of a kind wanted earlier, so that only one is raised.
    m_weights.fill(1.0f);
    m_weights[toIndex(kind)] = WANTED_SCALE;
    m_wantedKind = kind;
}

bool Puzzle::breakPuzzleLock()
{
    ResourceAbility::AbilityList abilities;
    getAbilitySystem().getAbilitiesTargeting(getBot().getId(), abilities, SelfCast::Include);
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::PuzzleLock)
            continue;
        if (auto* const lock = dynamic_cast<PuzzleLockAbility*>(ability.get())) {
            lock->addUnlockProgress(1);
            return true;
        }
    }
    return false;
}

float Puzzle::modifierMultiplier() const
{
    const std::int32_t bits = getBot().getModifiers();
    float m = 1.0f;
    // Low wins if both bits are set. Chains-only then multiplies on top: with the defaults, high
    // and chains-only give 2.0 * 0.75 = 1.5.
    if ((bits & MODIFIER_RESOURCES_LOW) != 0)
        m = m_resourcesLowMultiplier;
    else if ((bits & MODIFIER_RESOURCES_HIGH) != 0)
        m = m_resourcesHighMultiplier;
    if ((bits & MODIFIER_CHAINS_ONLY) != 0)
        m *= m_chainsOnlyMultiplier;
    return m;
}

AIStateResult Puzzle::earnResources()
{
    // Frames spent here don't feed the step timer, so with the defaults unlock steps lie about 2 +
    // 1 = 3 seconds apart.
    if (m_lockWait > 0.0f) {
        m_lockWait -= getFrameTime();
        return AIStateResult::Running;
    }
    m_stepTimer += getFrameTime();
    // Strictly greater, so even a delay of 0 needs a frame with time in it.
    if (!(m_stepTimer > m_puzzleDelay))
        return AIStateResult::Running;
    m_stepTimer = 0.0f;
    if (breakPuzzleLock()) {
        aiLog("Have puzzle lock,waits for ", m_puzzleLockDelay, " s");
        m_lockWait = m_puzzleLockDelay;
        return AIStateResult::Running;
    }

    BotServerPlayer& bot = getBot();
    // In the order the factors are drawn: attack, defense, disrupt, boost.
    constexpr std::array<ResourceKind, 4> KINDS = {
        ResourceKind::Attack, ResourceKind::Defense, ResourceKind::Disrupt, ResourceKind::Boost};
    // Held by position in KINDS, like the amounts, whereas m_weights goes by toIndex; the two
    // orders must not be mixed.
    std::array<float, 4> factors{};
    for (float& factor : factors)
        factor = tamsic::util::randomFloat(1.0f - m_puzzleRandomness, 1.0f + m_puzzleRandomness);
    const float m = modifierMultiplier();
    std::array<std::int64_t, 4> amounts{};
    for (std::size_t i = 0; i < KINDS.size(); ++i) {
        // With the defaults, no modifiers and a factor of 1, the wanted kind gains 1.75 * 150 =
        // 262.5 and the others 150; 1000 held becomes 1262 after truncation.
        const float gain = m_weights[toIndex(KINDS[i])] * static_cast<float>(m_puzzleAmount) * factors[i] * m;
        amounts[i] = truncateGain(static_cast<double>(static_cast<float>(bot.getResource(KINDS[i])) + gain));
    }
    if (bot.useStarWithChance(m_chanceToUseStar)) {
        const std::int32_t k = tamsic::util::randomInt(0, 4);
        // k counts attack, defense, disrupt, boost, as the amounts are held here.
        amounts[static_cast<std::size_t>(k)] += m_starBoostAmount;
        aiLog("Puzzle: using a star , gain resource ", k);
    }
    for (std::size_t i = 0; i < KINDS.size(); ++i)
        bot.setResource(KINDS[i], toAmount(amounts[i]));
    // Logs the sums before the clamp, so a value may exceed what was stored.
    aiLog("puzzled resources A:", amounts[0], " De:", amounts[1], " Di:", amounts[2], " B:", amounts[3]);
    // Checked only after a gain, so a bot that already holds enough still waits for one step. A
    // wanted amount above PLAYER_MAX_RESOURCE would never be reached.
    return bot.getResource(m_wantedKind) >= m_wantedAmount ? AIStateResult::Done : AIStateResult::Running;
}

} // namespace qv
