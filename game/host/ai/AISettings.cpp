#include "game/host/ai/AISettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <cmath>
#include <limits>

namespace qv::aisettings {

namespace {

template <typename T>
T refuse(const tamsic::util::ConfigFile& config, const std::string& key, T value, T defaultValue, const char* why)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, "AI settings ", config.getName(), ": ", key, " = ", value, " ", why,
        ", using ", defaultValue);
    return defaultValue;
}

enum class Range : std::uint8_t { Any, NonNegative };

template <typename T>
T checked(const tamsic::util::ConfigFile& config, const std::string& key, T value, T defaultValue, Range range)
{
    if (!std::isfinite(value))
        return refuse(config, key, value, defaultValue, "is not a finite number");
    if (range == Range::NonNegative && value < 0)
        return refuse(config, key, value, defaultValue, "is below zero");
    return value;
}

// The double is checked against a float's range before it is narrowed: a finite double beyond it
// would come back as an infinity (or, cast, be undefined).
float readRealIn(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue, Range range)
{
    const double value = config.getValue(key, static_cast<double>(defaultValue));
    if (std::isfinite(value) && std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return static_cast<float>(
            refuse(config, key, value, static_cast<double>(defaultValue), "is not a finite number as a float"));
    return static_cast<float>(checked(config, key, value, static_cast<double>(defaultValue), range));
}

} // namespace

float readFloat(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return checked(config, key, config.getValue(key, defaultValue), defaultValue, Range::Any);
}

float readNonNegative(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return checked(config, key, config.getValue(key, defaultValue), defaultValue, Range::NonNegative);
}

float readReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return readRealIn(config, key, defaultValue, Range::Any);
}

float readNonNegativeReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    return readRealIn(config, key, defaultValue, Range::NonNegative);
}

std::int32_t readCount(const tamsic::util::ConfigFile& config, const std::string& key, std::int32_t defaultValue)
{
    const std::int32_t value = config.getValue(key, defaultValue);
    if (value < 0)
        return refuse(config, key, value, defaultValue, "is below zero");
    return value;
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
