#include "engine/core/ConfigFile.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
#include "engine/core/StringUtil.h"
#include "platform/os/FileSystem.h"

#include <boost/lexical_cast.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace tamsic::util {

using platform::lua::LuaObject;

namespace {

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

std::string formatNumber(const char* format, double value)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// Whether the NaN a division of zero by zero gives at run time, as Lua's 0/0 does, has its sign set.
bool quotientNaNIsNegative()
{
    volatile double zero = 0.0;
    return std::signbit(zero / zero);
}

// Lua reads "inf" or "nan" as an unset global, and "-nan" as an error that would stop the whole
// file, so values that are not finite are written as expressions that give them back, a NaN with its
// sign. Lua keeps one constant for 0 and -0 in a file, the first it reads, so -0 is written as a
// division Lua does only when it runs the file: as a constant it would take another key's 0, or
// give its sign to them.
std::string luaNumber(double value)
{
    if (std::isnan(value))
        return std::signbit(value) == quotientNaNIsNegative() ? "0/0" : "-(0/0)";
    if (std::isinf(value))
        return value > 0 ? "1/0" : "-1/0";
    if (value == 0.0 && std::signbit(value))
        return "-1/(1/0)";
    return formatNumber("%.14g", value);
}

// A Lua string literal that reads back byte for byte. Bytes outside 32..126 without a letter
// escape are written as three decimal digits, the form Lua 5.1 understands.
std::string luaQuoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte >= 32 && byte <= 126) {
                out += c;
            } else {
                std::array<char, 8> escape{};
                std::snprintf(escape.data(), escape.size(), "\\%03u", static_cast<unsigned>(byte));
                out += escape.data();
            }
        }
    }
    return out + "\"";
}

bool isLuaName(const std::string& key)
{
    static const std::set<std::string> reserved = {"and",  "break", "do",       "else", "elseif", "end",
                                                   "false", "for",  "function", "if",   "in",     "local",
                                                   "nil",  "not",   "or",       "repeat", "return", "then",
                                                   "true", "until", "while"};
    if (key.empty() || (key[0] >= '0' && key[0] <= '9') || reserved.count(key) != 0)
        return false;
    for (const char c : key) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word)
            return false;
    }
    return true;
}

// The left side of an assignment; empty for a key that cannot be written. A bracketed key is not
// a statement on its own in Lua, so keys that are not plain names go through the globals table,
// which every configuration state offers as _G.
std::string luaKey(const LuaObject& key)
{
    if (key.isNumber())
        return "_G[" + formatNumber("%.16g", key.toNumber()) + "]";
    if (!key.isString())
        return {};
    const std::string name = key.toString();
    return isLuaName(name) ? name : "_G[" + luaQuoted(name) + "]";
}

// The right side of an assignment; empty for a value that is not saved.
std::string luaValue(const LuaObject& value)
{
    switch (value.type()) {
    case platform::lua::LuaType::Boolean:
        // Booleans are stored as the numbers 0 and 1; a file that holds true or false reads the same.
        return value.toBoolean() ? "1" : "0";
    case platform::lua::LuaType::Number:
        return luaNumber(value.toNumber());
    case platform::lua::LuaType::String:
        return luaQuoted(value.toString());
    default:
        return {};
    }
}

template <typename T>
bool convertText(const std::string& text, T& out)
{
    T value{};
    if constexpr (std::is_same_v<T, std::string>) {
        value = text;
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        if (!tryLexicalCastWString(text, value))
            return false;
    } else if (!boost::conversion::try_lexical_convert(text, value)) {
        return false;
    }
    out = value;
    return true;
}

// What is wrong with a value that is there but does not convert to the type, as its line says it.
template <typename T>
const char* whyUnreadable(const std::string& text)
{
    long double number = 0.0L;
    const bool isNumber = boost::conversion::try_lexical_convert(text, number);
    if constexpr (std::is_same_v<T, bool>) {
        // A boolean is stored as the number 0 or 1: any other number is beyond its range.
        return isNumber ? "out of range" : "not a boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (!isNumber)
            return "not a number";
        // A fraction is not whole whatever its size: 2147483647.9 is no int of any range.
        if constexpr (std::is_integral_v<T>)
            if (std::isfinite(number) && number != std::trunc(number))
                return "not a whole number";
        if (!std::isfinite(number) || number > static_cast<long double>(std::numeric_limits<T>::max())
            || number < static_cast<long double>(std::numeric_limits<T>::lowest()))
            return "out of range";
        return "not a whole number";
    } else {
        return "not readable text";
    }
}

template <typename T>
std::string toText(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else
        return boost::lexical_cast<std::string>(value);
}

void setLuaGlobal(platform::lua::LuaState& lua, const std::string& key, const std::string& value)
{
    lua.setGlobal(key, value);
}
void setLuaGlobal(platform::lua::LuaState& lua, const std::string& key, bool value)
{
    lua.setGlobal(key, value ? 1.0 : 0.0);
}
void setLuaGlobal(platform::lua::LuaState& lua, const std::string& key, int value)
{
    lua.setGlobal(key, static_cast<double>(value));
}
void setLuaGlobal(platform::lua::LuaState& lua, const std::string& key, float value)
{
    lua.setGlobal(key, static_cast<double>(value));
}
void setLuaGlobal(platform::lua::LuaState& lua, const std::string& key, double value) { lua.setGlobal(key, value); }

} // namespace

ConfigFile::ConfigFile() { m_lua.setGlobal("_G", m_lua.globals()); }

ConfigFile::ConfigFile(const std::string& name, Warnings warnings) : m_quiet(warnings == Warnings::Silent)
{
    m_lua.setGlobal("_G", m_lua.globals());
    if (!load(name))
        log(LogLevel::Error, "ConfigFile::ConfigFile() - Error loading config file: ", quotedName(name));
}

bool ConfigFile::load(const std::string& name)
{
    m_name = name;
    // Saved files reach keys that are not plain names through _G, so it is the globals table while a
    // file runs, whatever an earlier file or setter made of it; that value comes back afterwards
    // unless the file assigns _G itself.
    const LuaObject earlierG = m_lua.getGlobal("_G");
    m_lua.setGlobal("_G", m_lua.globals());
    const bool ran = LuaParser::loadFile(name, m_lua);
    if (m_lua.getGlobal("_G").isSame(m_lua.globals()))
        m_lua.setGlobal("_G", earlierG);
    if (!ran)
        return false;

    const LuaObject globals = m_lua.globals();
    for (const auto& [key, value] : globals.entries()) {
        if (value.isSame(globals))
            continue;
        if (!key.isString() && !key.isNumber()) {
            if (!m_quiet)
                log(LogLevel::Warning, "ConfigFile::load() - Unable to read config value from: ", quotedName(m_name));
            continue;
        }
        if (value.isBoolean()) {
            m_values[key.toString()] = std::string(1, value.toBoolean() ? '1' : '0');
        } else if (value.isNumber() || value.isString()) {
            m_values[key.toString()] = value.toString();
        } else if (!m_quiet) {
            log(LogLevel::Warning, "ConfigFile::load() - Unable to read config value from: ", quotedName(m_name),
                " key: ", key.toString());
        }
    }
    return true;
}

bool ConfigFile::save()
{
    log(LogLevel::Trace, "ConfigFile::save() - saving file: ", quotedName(m_name));
    std::string text;
    std::string globalsLine; // a value of its own in _G is written last, after every _G[...] line
    for (const auto& [key, value] : m_lua.globals().entries()) {
        const std::string left = luaKey(key);
        const std::string right = luaValue(value);
        if (left.empty() || right.empty())
            continue;
        std::string& out = left == "_G" ? globalsLine : text;
        out.append(left).append(" = ").append(right).append("\r\n");
    }
    text += globalsLine;
    return platform::os::replaceFile(m_name, text.data(), text.size());
}

template <typename T>
void ConfigFile::warnNotFound(const std::string& key, const T& defaultValue) const
{
    if (!m_quiet)
        log(LogLevel::Warning, "Could not find config value: ", quotedName(key), " in config file: ", m_name,
            " using default value: ", defaultValue);
}

template <typename T>
void ConfigFile::warnRefused(
    const char* why, const std::string& key, const std::string& text, const T& defaultValue) const
{
    if (!m_quiet)
        log(LogLevel::Warning, "Config value ", why, ": ", quotedName(key), " in config file: ", m_name, " value: ", text,
            " using default value: ", defaultValue);
}

template <typename T>
void ConfigFile::warnOutOfRange(const std::string& key, const std::string& text, const T& defaultValue) const
{
    warnRefused("out of range", key, text, defaultValue);
}

template <typename T>
std::optional<T> ConfigFile::findValue(const std::string& key, const T& defaultValue) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        warnNotFound(key, defaultValue);
        return std::nullopt;
    }
    T value{};
    if (!convertText(found->second, value)) {
        warnRefused(whyUnreadable<T>(found->second), key, found->second, defaultValue);
        return std::nullopt;
    }
    // The conversion takes "inf" and "nan", the texts Lua gives for 1e309 and 0/0, as numbers.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            warnOutOfRange(key, found->second, defaultValue);
            return std::nullopt;
        }
    }
    return value;
}

template <typename T>
T ConfigFile::getValue(const std::string& key, const T& defaultValue) const
{
    return findValue(key, defaultValue).value_or(defaultValue);
}

template <typename T>
T ConfigFile::getValueInRange(const std::string& key, const T& defaultValue, const T& low, const T& high) const
{
    const std::optional<T> value = findValue(key, defaultValue);
    if (!value)
        return defaultValue;
    if (*value >= low && *value <= high)
        return *value;
    warnOutOfRange(key, m_values.at(key), defaultValue);
    return defaultValue;
}

std::string ConfigFile::getValue(const std::string& key, const char* defaultValue) const
{
    return getValue<std::string>(key, defaultValue);
}

std::wstring ConfigFile::getValue(const std::string& key, const wchar_t* defaultValue) const
{
    return getValue<std::wstring>(key, defaultValue);
}

template <typename T>
void ConfigFile::setValue(const std::string& key, const T& value)
{
    setLuaGlobal(m_lua, key, value);
    try {
        m_values[key] = toText(value);
    } catch (const boost::bad_lexical_cast&) {
        // A value without a text form leaves the entry as it was.
    }
}

void ConfigFile::setValue(const std::string& key, const char* value) { setValue<std::string>(key, value); }

template float ConfigFile::getValue<float>(const std::string&, const float&) const;
template int ConfigFile::getValue<int>(const std::string&, const int&) const;
template bool ConfigFile::getValue<bool>(const std::string&, const bool&) const;
template double ConfigFile::getValue<double>(const std::string&, const double&) const;
template std::string ConfigFile::getValue<std::string>(const std::string&, const std::string&) const;
template std::wstring ConfigFile::getValue<std::wstring>(const std::string&, const std::wstring&) const;

template int ConfigFile::getValueInRange<int>(const std::string&, const int&, const int&, const int&) const;
template float ConfigFile::getValueInRange<float>(const std::string&, const float&, const float&, const float&) const;
template double ConfigFile::getValueInRange<double>(
    const std::string&, const double&, const double&, const double&) const;

template void ConfigFile::setValue<std::string>(const std::string&, const std::string&);
template void ConfigFile::setValue<bool>(const std::string&, const bool&);
template void ConfigFile::setValue<int>(const std::string&, const int&);
template void ConfigFile::setValue<float>(const std::string&, const float&);
template void ConfigFile::setValue<double>(const std::string&, const double&);

} // namespace tamsic::util
