#include "game/host/ai/AISettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"

#include <cmath>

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
    const double value = config.getValue(key, static_cast<double>(defaultValue));
    return static_cast<float>(checked(config, key, value, static_cast<double>(defaultValue), Range::Any));
}

float readNonNegativeReal(const tamsic::util::ConfigFile& config, const std::string& key, float defaultValue)
{
    const double value = config.getValue(key, static_cast<double>(defaultValue));
    return static_cast<float>(checked(config, key, value, static_cast<double>(defaultValue), Range::NonNegative));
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
