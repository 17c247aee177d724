#pragma once

#include <cstdint>
#include <optional>

namespace tamsic::util {

// The program's one MT19937 generator. Every process that seeds it alike and makes the same
// calls draws the same numbers, whatever its platform or standard library.
void seedRandomFromTime();
void seedRandom(std::uint32_t seed);

// What a generator seeded from the clock starts from: the current time in seconds, or the fixed
// value while one is set, so a run that must draw the same frames every time repeats itself.
std::uint32_t clockSeed();
void setFixedClockSeed(std::optional<std::uint32_t> seed);
std::optional<std::uint32_t> fixedClockSeed();

// A float in [min, max) of the two bounds; equal bounds return that bound without drawing.
float randomFloat(float a, float b);
// A float in [-1, 1).
float randomSigned();
// An integer in [min, max) of the two bounds; equal bounds return that bound without drawing.
std::int32_t randomInt(std::int32_t a, std::int32_t b);

// The classic 15-bit generator (seed * 214013 + 2531011, bits 16..30) for the places that shuffle
// and draw with the C library's rand, so those draws are also the same everywhere.
constexpr std::int32_t CRAND_MAX = 32767;
void seedCRandom(std::uint32_t seed);
std::int32_t cRandom();

} // namespace tamsic::util
