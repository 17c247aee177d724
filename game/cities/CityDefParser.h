#pragma once

#include "game/cities/CityDef.h"
#include "platform/lua/LuaObject.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

// Reads city definition files: a Lua chunk that leaves a global table "city". Every failure makes
// the whole parse fail with its line in the log; the record is then not to be used.
class CityDefParser {
public:
    [[nodiscard]] static bool parseCityDef(const std::string& fileName, CityDef& out);
    static bool readModels(const platform::lua::LuaObject& table, std::map<std::string, CityModelDef>& out);
    static bool readEffects(const platform::lua::LuaObject& table, std::vector<EffectAttachmentDef>& out);
};

} // namespace qv
