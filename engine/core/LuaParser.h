#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaState.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tamsic::util {

// Runs Lua definition files and reads typed attributes out of their tables. A required attribute
// that is missing or malformed is an Error line and false; an optional one is a Debug line and
// true, with the output left as the caller set it. Nothing throws.
class LuaParser {
public:
    using LuaObject = platform::lua::LuaObject;
    enum class Presence : std::uint8_t { Optional, Required };

    // A number, or a string whose whole text converts (a number goes through its text: 2.5 is no int).
    static bool readAttribute(const std::string& name, const LuaObject& table, float& out, Presence presence);
    static bool readAttribute(const std::string& name, const LuaObject& table, int& out, Presence presence);
    static bool readAttribute(const std::string& name, const LuaObject& table, std::string& out, Presence presence);

    // A Lua boolean only.
    static bool readBoolAttribute(const std::string& name, const LuaObject& table, bool& out, Presence presence);

    // A table of exactly 3 (4) numbers, taken in traversal order, each one a float holds (a larger one
    // is out of range). Components are stored as they are read, so a bad entry leaves the earlier ones
    // written.
    static bool readVector3Attribute(const std::string& name, const LuaObject& table, Vector3& out, Presence presence);
    static bool readColorAttribute(const std::string& name, const LuaObject& table, Color& out, Presence presence);

    // Every string or number entry as text; sub-tables are skipped; any other key or value fails at once.
    static bool readTableParameters(const LuaObject& table, std::map<std::string, std::string>& out);
    static bool readStringTable(const LuaObject& table, std::vector<std::string>& out);

    // Runs the file as one chunk in the state. False only on a Lua error; a file that cannot be read
    // is reported by the reader and leaves the state as it was, returning true.
    static bool loadFile(const std::string& path, platform::lua::LuaState& state);
};

} // namespace tamsic::util
