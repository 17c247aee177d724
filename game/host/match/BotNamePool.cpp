/*
 * Keeps one queue of bot names per difficulty, filled from the game rules on construction, where
 * names leave at the front and return at the back, so a returned name waits behind those still
 * queued.
 */
#include "game/host/match/BotNamePool.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Random.h"
#include "engine/core/TextConversion.h"

#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<const char*, BotNamePool::DIFFICULTIES> DIFFICULTY_WORDS = {"Easy", "Medium", "Hard"};

} // namespace

BotNamePool::BotNamePool(const tamsic::util::ConfigFile& rules)
{
    for (std::int32_t number = 1; number <= NAMES_PER_DIFFICULTY; ++number)
        for (std::int32_t difficulty = 0; difficulty < DIFFICULTIES; ++difficulty) {
            const std::string key = std::string("BotName") + DIFFICULTY_WORDS[static_cast<std::size_t>(difficulty)]
                + std::to_string(number);
            m_names[difficulty].push_back(tamsic::util::utf8ToWide(rules.getValue(key, key.c_str())));
        }
    tamsic::util::seedCRandom(tamsic::util::clockSeed());
    auto& easy = m_names[0];
    // Fisher-Yates from the back: with five names i runs from 5 to 2, and a draw of 13 at i = 5
    // gives j = 3, swapping entries 4 and 3.
    for (std::size_t i = easy.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(tamsic::util::cRandom()) % i;
        std::swap(easy[i - 1], easy[j]);
    }
}

std::wstring BotNamePool::take(std::int32_t difficulty)
{
    auto& pool = m_names[difficulty];
    if (pool.empty())
        return L"Bot";
    // Moved out first, because pop_front destroys the element.
    std::wstring name = std::move(pool.front());
    pool.pop_front();
    return name;
}

void BotNamePool::giveBack(std::int32_t difficulty, std::wstring name)
{
    m_names[difficulty].push_back(std::move(name));
}

const std::deque<std::wstring>& BotNamePool::get(std::int32_t difficulty) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const std::deque<std::wstring> none;
    const auto found = m_names.find(difficulty);
    return found != m_names.end() ? found->second : none;
}

} // namespace qv
