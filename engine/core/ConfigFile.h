#pragma once

#include "platform/lua/LuaState.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tamsic::util {

// A key/value configuration file in Lua syntax: loading runs the file and keeps every plain global
// as text; typed getters convert that text on each call and fall back to a default with a warning,
// "Could not find config value" for a missing one and "Config value out of range" for a number that
// is there but unusable: beyond what the type holds (a boolean holds 0 and 1), not finite (an infinity
// or NaN, which no reader can use and no message may carry), or outside the bounds its reader asks
// for. Every reader's refusal of a number is that one line, which names the key, the file and the
// value. A value that is there but is not of the type says what it is not, in a line of the same form:
// "Config value not a whole number" (2.5 for an integer, and 2147483647.9 whatever its size), "not a number", "not a boolean" or "not
// readable text".
// Setters change both the text and the Lua global, and saving writes the globals back as Lua.
// The file runs with no library at all, so it can only assign values.
class ConfigFile {
public:
    // Whether unreadable values and missing keys each give a Warning line, or pass in silence.
    enum class Warnings : std::uint8_t { Logged, Silent };

    ConfigFile();
    // Loads the file; a failure is logged and leaves a usable, possibly empty, configuration.
    explicit ConfigFile(const std::string& name, Warnings warnings = Warnings::Logged);

    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Runs the file and adds its globals (earlier values stay unless overwritten). False only
    // when the file is not valid Lua or raises an error; a missing file loads as empty.
    [[nodiscard]] bool load(const std::string& name);

    // Writes every boolean, number and string global to the file of the last load, replacing it
    // as a whole. False when the file cannot be written.
    [[nodiscard]] bool save();

    // Provided for float, int, bool, double, std::string and std::wstring.
    template <typename T>
    T getValue(const std::string& key, const T& defaultValue) const;
    std::string getValue(const std::string& key, const char* defaultValue) const;
    std::wstring getValue(const std::string& key, const wchar_t* defaultValue) const;
    // Provided for int, float and double: a number from low to high, both included; any other gives
    // the default with the out-of-range warning.
    template <typename T>
    T getValueInRange(const std::string& key, const T& defaultValue, const T& low, const T& high) const;

    // Provided for std::string, bool, int, float and double.
    template <typename T>
    void setValue(const std::string& key, const T& value);
    void setValue(const std::string& key, const char* value);

    const std::string& getName() const { return m_name; }
    // The file the next save writes, for a configuration that was not loaded from it (a first start).
    void setName(const std::string& name) { m_name = name; }
    bool isQuiet() const { return m_quiet; }
    // A quiet configuration gives its defaults for missing or unusable values without a warning.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool hasValue(const std::string& key) const { return m_values.count(key) != 0; }

private:
    // The key's value as the type, or nothing once the warning that says why was logged.
    template <typename T>
    std::optional<T> findValue(const std::string& key, const T& defaultValue) const;
    template <typename T>
    void warnNotFound(const std::string& key, const T& defaultValue) const;
    // "Config value <why>: ..." naming the key, the file, the value and the default.
    template <typename T>
    void warnRefused(const char* why, const std::string& key, const std::string& text, const T& defaultValue) const;
    template <typename T>
    void warnOutOfRange(const std::string& key, const std::string& text, const T& defaultValue) const;

    std::string m_name;
    std::map<std::string, std::string> m_values;
    bool m_quiet = false;
    platform::lua::LuaState m_lua{platform::lua::LuaLibraries::None};
};

} // namespace tamsic::util
