/*
 * Turns the combos of one explosion into four resource amounts. Each combo is scored by itself,
 * the scores are summed per kind in doubles, and the sums are scaled by factors common to the
 * whole explosion before the flat star bonus goes on top. The tuning values are looked up in the
 * process-wide settings at call time, so a score reflects whatever they hold at that moment.
 */
#include "game/board/BoardScore.h"

#include "engine/core/MathUtil.h"
#include "game/board/Board.h"
#include "game/board/BoardScoreSettings.h"

#include <algorithm>
#include <cmath>

namespace qv {

// Scores are truncated to 32 bits, saturating rather than wrapping: a tuning file can ask for any
// multiplier.
using tamsic::util::truncateToInt32;

namespace {

// Multiplier n of a table (n counts from 1), with n clamped to the table.
float multiplier(const std::vector<float>& table, std::int64_t n)
{
    // An empty table gives 0, which zeroes the product it is used in. Checking first also keeps
    // the clamp below from getting an upper bound under its lower one.
    if (table.empty())
        return 0.0f;
    const std::int64_t last = static_cast<std::int64_t>(table.size());
    // With 20 entries, n = 25 reads entry 19 and n = 0 reads entry 0.
    return table[static_cast<std::size_t>(std::clamp<std::int64_t>(n, 1, last) - 1)];
}

struct Totals {
    double attack = 0.0;
    double boost = 0.0;
    double disrupt = 0.0;
    double defense = 0.0;

    double* forKind(BlockKind kind)
    {
        switch (kind) {
        case BlockKind::Attack: return &attack;
        case BlockKind::Defense: return &defense;
        case BlockKind::Boost: return &boost;
        case BlockKind::Disrupt: return &disrupt;
        case BlockKind::Poison: break; // poison earns nothing
        }
        return nullptr;
    }
};

// The sum is formed in double, so it can pass the 32-bit range before truncateToInt32 saturates
// it.
std::int32_t addSaturated(std::int32_t total, double amount) { return truncateToInt32(total + amount); }

} // namespace

std::int32_t computeComboScore(const BoardCombo& combo, float elementFactor)
{
    const BoardScoreSettings& settings = boardScoreSettings();
    // No lines means a power of 0, hence a factor of 1. With the default settings and an
    // elementFactor of 1, a combo of 6 with one line scores 100 * 6 * 5 * 2 = 6000.
    const float lineFactor = std::pow(settings.lineComboMultiplier, static_cast<float>(combo.lines.size()));
    const float elementMultiplier = multiplier(settings.elementMultipliers, combo.size);
    const float base = static_cast<float>(settings.elementValue) * elementFactor * static_cast<float>(combo.size);
    return truncateToInt32(base * elementMultiplier * lineFactor);
}

void addStarBonus(const std::vector<BoardCombo>& combos, std::int32_t& attack, std::int32_t& boost,
    std::int32_t& disrupt, std::int32_t& defense)
{
    const std::int32_t bonus = boardScoreSettings().starElementValue;
    for (const BoardCombo& combo : combos) {
        std::int32_t* output = nullptr;
        switch (combo.kind) {
        case BlockKind::Attack: output = &attack; break;
        case BlockKind::Defense: output = &defense; break;
        case BlockKind::Boost: output = &boost; break;
        case BlockKind::Disrupt: output = &disrupt; break;
        // Skipping here keeps output from being null in the loop below.
        case BlockKind::Poison: continue;
        }
        for (const auto& element : combo.elements)
            if (element->isStar())
                *output = addSaturated(*output, bonus);
    }
}

void computeBoardResources(const Board& board, const std::vector<BoardCombo>& combos, std::int32_t chainStep,
    float chainFactor, float elementFactor, std::int32_t& attack, std::int32_t& boost, std::int32_t& disrupt,
    std::int32_t& defense)
{
    attack = boost = disrupt = defense = 0;
    if (combos.empty())
        return;
    const BoardScoreSettings& settings = boardScoreSettings();

    Totals totals;
    std::int64_t cleared = 0;
    for (const BoardCombo& combo : combos) {
        if (double* total = totals.forKind(combo.kind))
            *total += computeComboScore(combo, elementFactor);
        // Chain waves do not count towards a board clear; poison in the player's own explosion
        // does.
        if (combo.chain == 0)
            cleared += combo.size;
    }

    // Combos of kind Poison count here too, although they earn nothing themselves.
    const double comboMultiplier = multiplier(settings.comboMultipliers, static_cast<std::int64_t>(combos.size()));
    // Steps count from 0 and the table from 1: step 0 takes multiplier 1, step 9 and above take
    // multiplier 10.
    const float chainMultiplier =
        multiplier(settings.chainMultipliers, std::clamp<std::int64_t>(chainStep, 0, 9) + 1) * chainFactor;
    const std::int64_t cells = static_cast<std::int64_t>(board.getWidth()) * board.getHeight();
    const double clearMultiplier = cleared == cells ? settings.clearScoreMultiplier : 1.0;
    const auto scaled = [&](double total) {
        return truncateToInt32(total * comboMultiplier * static_cast<double>(chainMultiplier) * clearMultiplier);
    };

    attack = scaled(totals.attack);
    boost = scaled(totals.boost);
    disrupt = scaled(totals.disrupt);
    defense = scaled(totals.defense);
    addStarBonus(combos, attack, boost, disrupt, defense);
}

} // namespace qv
