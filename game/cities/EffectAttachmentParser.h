#pragma once

#include "game/cities/CityDef.h"
#include "platform/lua/LuaObject.h"

#include <vector>

namespace qv {

// Reads the "effects" table of a city or space definition: each entry an effect file attached to a
// model's skeleton (and bone), playing in the listed animation states. Each file kind logs in its own
// words, so the texts come from the caller.
class EffectAttachmentParser {
public:
    struct LogTexts {
        const char* reading;      // Trace, before the first entry
        const char* invalidKey;   // Error: a key that is neither a string nor a number
        const char* noEffectFile; // Error
        const char* noSkeleton;   // Error
    };

    // False at the first bad entry, with its line; the entries before it stay in out.
    static bool readEffects(const platform::lua::LuaObject& table, std::vector<EffectAttachmentDef>& out,
                            const LogTexts& texts);
};

} // namespace qv
