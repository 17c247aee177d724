#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// What an explosion earns, from the game rules file. One set for the whole process, read once at
// start-up; only the host scores. Until it is read it holds the defaults a file without the keys gives.
struct BoardScoreSettings {
    static constexpr std::size_t ELEMENT_MULTIPLIERS = 20;
    static constexpr std::size_t COMBO_MULTIPLIERS = 10;
    static constexpr std::size_t CHAIN_MULTIPLIERS = 10;

    BoardScoreSettings();

    std::int32_t elementValue = 100; // per element of a combo
    std::int32_t starElementValue = 2000; // per star in an exploded combo, not multiplied
    float lineComboMultiplier = 2.0f; // raised to the number of line combos
    float clearScoreMultiplier = 5.0f; // the player's own explosion removes every block
    // Entry n - 1 holds multiplier n: by combo size, by combos in one explosion, by chain step.
    std::vector<float> elementMultipliers;
    std::vector<float> comboMultipliers;
    std::vector<float> chainMultipliers;
};

BoardScoreSettings& boardScoreSettings();

// Reads every scoring key of the game rules file into the process-wide settings.
void loadBoardScoreSettings(const tamsic::util::ConfigFile& gameRules);

// Sizes table to count entries and stores the float of key prefix + n (default n - 1) at entry n - 1.
void loadScoreMultipliers(const std::string& prefix, std::size_t count, std::vector<float>& table,
    const tamsic::util::ConfigFile& config);

} // namespace qv
