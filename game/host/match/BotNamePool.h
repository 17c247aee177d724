#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// The names the bots of each difficulty (0 easy, 1 medium, 2 hard) take in turn: five of each from
// the game rules ("BotNameEasy1" and on; a missing one is named by its key). The easy names are
// shuffled once, the others keep the order of their numbers. A bot that leaves gives its name back
// at the end of its difficulty's queue.
class BotNamePool {
public:
    static constexpr std::int32_t DIFFICULTIES = 3;
    static constexpr std::int32_t NAMES_PER_DIFFICULTY = 5;

    // Seeds the C library's generator from the clock for the shuffle.
    explicit BotNamePool(const tamsic::util::ConfigFile& rules);

    // The next name of that difficulty, or "Bot" when none is left.
    std::wstring take(std::int32_t difficulty);
    void giveBack(std::int32_t difficulty, std::wstring name);
    // None for a difficulty that has no names.
    const std::deque<std::wstring>& get(std::int32_t difficulty) const;

private:
    std::map<std::int32_t, std::deque<std::wstring>> m_names;
};

} // namespace qv
