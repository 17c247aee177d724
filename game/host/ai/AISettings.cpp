/*
 * Thin wrappers that give the bots' settings their type and permitted range, leaving the fallback
 * to the default and the warnings to ConfigFile. The plain reads pass the value through, the
 * others add bounds.
 */
#include "game/host/ai/AISettings.h"

#include "engine/core/ConfigFile.h"

#include <limits>

namespace qv::aisettings {

namespace {

constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

// The double is checked against a float's range before it is narrowed: a finite double beyond it
// would come back as an infinity (or, cast, be undefined).
float readRealFrom(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue, float low)
{
    // For example 1e39 is a finite double but lies above the float maximum of about 3.4e38, so it
    // yields the default.
    return static_cast<float>(config.getValueInRange(
        key, static_cast<double>(defaultValue), static_cast<double>(low), static_cast<double>(FLOAT_MAX)));
}

} // namespace

float readFloat(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return config.getValue(key, defaultValue);
}

float readNonNegative(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return config.getValueInRange(key, defaultValue, 0.0f, FLOAT_MAX);
}

float readReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    // The lower bound is the negated maximum, because numeric_limits<float>::min() is the smallest
    // positive normal value and would shut out zero and negatives.
    return readRealFrom(config, key, defaultValue, -FLOAT_MAX);
}

float readNonNegativeReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return readRealFrom(config, key, defaultValue, 0.0f);
}

std::int32_t readCount(const tamsic::util::ConfigFile& config, const std::string& key, std::int32_t defaultValue)
{
    // Zero is accepted, so callers must cope with a count of 0.
    return config.getValueInRange(key, defaultValue, 0, std::numeric_limits<std::int32_t>::max());
}

std::int32_t readInt(const tamsic::util::ConfigFile& config, const std::string& key, std::int32_t defaultValue)
{
    return config.getValue(key, defaultValue);
}

bool readBool(const tamsic::util::ConfigFile& config, const std::string& key, bool defaultValue)
{
    return config.getValue(key, defaultValue);
}

} // namespace qv::aisettings
