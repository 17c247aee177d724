/*
 * Holds the process-wide scoring values and fills them from the game rules. The constructor fills
 * the tables before any file is read, and loading overwrites the same object in place, so a
 * reference obtained earlier sees the new values.
 */
#include "game/board/BoardScoreSettings.h"

#include "engine/core/ConfigFile.h"

namespace qv {

namespace {

std::vector<float> defaultMultipliers(std::size_t count)
{
    // A count of 10 gives 0, 1, ... 9, matching the fallbacks in loadScoreMultipliers.
    std::vector<float> table(count);
    for (std::size_t n = 1; n <= count; ++n)
        table[n - 1] = static_cast<float>(n - 1);
    return table;
}

} // namespace

BoardScoreSettings::BoardScoreSettings()
    : elementMultipliers(defaultMultipliers(ELEMENT_MULTIPLIERS))
    , comboMultipliers(defaultMultipliers(COMBO_MULTIPLIERS))
    , chainMultipliers(defaultMultipliers(CHAIN_MULTIPLIERS))
{
}

BoardScoreSettings& boardScoreSettings()
{
    static BoardScoreSettings settings;
    return settings;
}

void loadBoardScoreSettings(const tamsic::util::ConfigFile& gameRules)
{
    BoardScoreSettings& settings = boardScoreSettings();
    // The fallbacks repeat the member initialisers in the header; change both together, or a
    // missing key will give a different value from the one held before loading.
    settings.elementValue = gameRules.getValue<int>("BoardElementValue", 100);
    settings.starElementValue = gameRules.getValue<int>("BoardStarElementValue", 2000);
    settings.lineComboMultiplier = gameRules.getValue<float>("BoardLineComboMultiplier", 2.0f);
    settings.clearScoreMultiplier = gameRules.getValue<float>("BoardClearScoreMultiplier", 5.0f);
    loadScoreMultipliers("BoardElementMultiplierX", BoardScoreSettings::ELEMENT_MULTIPLIERS,
        settings.elementMultipliers, gameRules);
    loadScoreMultipliers("BoardComboMultiplierX", BoardScoreSettings::COMBO_MULTIPLIERS, settings.comboMultipliers,
        gameRules);
    loadScoreMultipliers("BoardChainMultiplierX", BoardScoreSettings::CHAIN_MULTIPLIERS, settings.chainMultipliers,
        gameRules);
}

void loadScoreMultipliers(const std::string& prefix, std::size_t count, std::vector<float>& table,
    const tamsic::util::ConfigFile& config)
{
    table.resize(count, 0.0f);
    // For prefix "BoardComboMultiplierX", n = 3 reads key "BoardComboMultiplierX3" into entry 2
    // and falls back to 2.
    for (std::size_t n = 1; n <= count; ++n)
        table[n - 1] = config.getValue<float>(prefix + std::to_string(n), static_cast<float>(n - 1));
}

} // namespace qv
