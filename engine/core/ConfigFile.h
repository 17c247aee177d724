#pragma once

#include "platform/lua/LuaState.h"

#include <cstdint>
#include <map>
#include <string>

namespace tamsic::util {

// A key/value configuration file in Lua syntax: loading runs the file and keeps every plain global
// as text; typed getters convert that text on each call and fall back to a default with a warning,
// one that says "out of range" for a number the type cannot hold and "Could not find config value"
// for a missing or unconvertible one.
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
    template <typename T>
    T warnAndDefault(const std::string& key, const T& defaultValue) const;

    std::string m_name;
    std::map<std::string, std::string> m_values;
    bool m_quiet = false;
    platform::lua::LuaState m_lua{platform::lua::LuaLibraries::None};
};

} // namespace tamsic::util
