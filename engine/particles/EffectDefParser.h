#pragma once

#include "engine/particles/EffectDef.h"
#include "platform/lua/LuaObject.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tamsic::particles {

// Reads effect definition files (.pe). Failures are log lines and false. Times that are not finite
// and lists longer than MAX_ENTRIES refuse the file.
class EffectDefParser {
public:
    using LuaObject = platform::lua::LuaObject;

    static constexpr std::size_t MAX_ENTRIES = 64;

    [[nodiscard]] static bool parseEffectDef(const std::string& file, EffectDef& def);
    static bool readParticleSystems(const LuaObject& table, float duration, std::vector<EffectDefParticleSystem>& out);
    static bool readSounds(const LuaObject& table, float duration, std::vector<EffectDefSound>& out);
};

} // namespace tamsic::particles
