#pragma once

#include "game/client/world/SpaceDef.h"
#include "platform/lua/LuaObject.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

// Reads space definition files: a Lua chunk that leaves a global table "space". Every failure makes
// the whole parse fail with its line in the log; the record is then not to be used.
class SpaceDefParser {
public:
    [[nodiscard]] static bool parseSpaceDef(const std::string& fileName, SpaceDef& out);
    static bool readModels(const platform::lua::LuaObject& table, std::map<std::string, SpaceModelDef>& out);
    static bool readEffects(const platform::lua::LuaObject& table, std::vector<EffectAttachmentDef>& out);
};

} // namespace qv
