/*
 * Turns raw 32-bit draws of one shared Mersenne Twister into floats and integers, beside a
 * separate small generator that keeps its own state. Both states are process-wide and change on
 * each draw without locking, so the order of calls decides the sequence. The public functions sort
 * their bounds first, and then go through unitDraw or integerDraw.
 */
#include "engine/core/Random.h"

#include <ctime>
#include <random>

namespace tamsic::util {

namespace {

std::mt19937& generator()
{
    static std::mt19937 engine;
    return engine;
}

std::uint32_t g_cRandomState = 1;
std::optional<std::uint32_t> g_fixedClockSeed;

float unitDraw()
{
    // Rounding to float can lift a draw near the top to 1.0 (4294967295 becomes 1.0f), so such a
    // draw is thrown away to keep the result below 1.
    for (;;) {
        const auto x = static_cast<std::uint32_t>(generator()());
        const float u = static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0));
        if (u < 1.0f)
            return u;
    }
}

// Uniform integer over n = range + 1 values starting at low, one draw for every range the game uses.
std::int64_t integerDraw(std::int64_t low, std::uint32_t range)
{
    if (range == 0)
        return low;
    if (range == 0xFFFFFFFFu)
        return low + static_cast<std::int64_t>(generator()());

    const std::uint64_t n = static_cast<std::uint64_t>(range) + 1;
    if (0xFFFFFFFFu / range > 4) {
        std::uint64_t base = 1u << 31;
        std::uint64_t factor = 2;
        if (base % n == 0) {
            factor = base / n;
        } else {
            // For n = 6 this stops at base 1024 and factor 4194304: the draw's top ten bits,
            // modulo 6, give the result.
            while (base / n / 32 >= n) {
                base /= 2;
                factor *= 2;
            }
        }
        return low + static_cast<std::int64_t>((generator()() / factor) % n);
    }

    // A wide range would waste little: draws above it are rejected until one fits.
    for (;;) {
        const auto x = static_cast<std::uint32_t>(generator()());
        if (x <= range)
            return low + x;
    }
}

} // namespace

std::uint32_t clockSeed()
{
    return g_fixedClockSeed ? *g_fixedClockSeed : static_cast<std::uint32_t>(std::time(nullptr));
}

void setFixedClockSeed(std::optional<std::uint32_t> seed) { g_fixedClockSeed = seed; }

std::optional<std::uint32_t> fixedClockSeed() { return g_fixedClockSeed; }

void seedRandomFromTime() { seedRandom(clockSeed()); }

void seedRandom(std::uint32_t seed) { generator().seed(seed); }

float randomFloat(float a, float b)
{
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    if (low == high)
        return low;
    return low + unitDraw() * (high - low);
}

float randomSigned() { return unitDraw() * 2.0f - 1.0f; }

std::int32_t randomInt(std::int32_t a, std::int32_t b)
{
    const std::int32_t low = a < b ? a : b;
    const std::int32_t high = a < b ? b : a;
    if (low == high)
        return low;
    // The upper bound is exclusive, hence the -1: bounds 0 and 6 give range 5. The 64-bit
    // subtraction cannot overflow.
    const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low - 1);
    return static_cast<std::int32_t>(integerDraw(low, range));
}

void seedCRandom(std::uint32_t seed) { g_cRandomState = seed; }

std::int32_t cRandom()
{
    // Unsigned wraparound is part of the sequence. State 1 becomes 2745024, which returns 41.
    g_cRandomState = g_cRandomState * 214013u + 2531011u;
    return static_cast<std::int32_t>((g_cRandomState >> 16) & 0x7FFF);
}

} // namespace tamsic::util
