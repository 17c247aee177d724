/*
 * Maps engine blend factors to device factors and to their names in data files. The mapping relies
 * on the two numberings keeping the same order, one apart.
 */
#include "engine/graphics/BlendMode.h"

namespace tamsic::graphics {

platform::gfx::BlendFactor toD3DBlend(std::int32_t engineFactor)
{
    // The range test must come first, because the cast below would accept a number that matches no
    // factor.
    if (engineFactor < BLEND_ZERO || engineFactor > BLEND_INVSRCCOLOR2)
        return platform::gfx::BlendFactor::Zero;
    // BLEND_ONE, 1 here, becomes device factor 2.
    return static_cast<platform::gfx::BlendFactor>(engineFactor + 1);
}

const std::vector<std::pair<std::string, std::int32_t>>& blendModeNames()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<std::pair<std::string, std::int32_t>> names = {
        {"BLEND_ZERO", BLEND_ZERO},
        {"BLEND_ONE", BLEND_ONE},
        {"BLEND_SRCCOLOR", BLEND_SRCCOLOR},
        {"BLEND_INVSRCCOLOR", BLEND_INVSRCCOLOR},
        {"BLEND_SRCALPHA", BLEND_SRCALPHA},
        {"BLEND_INVSRCALPHA", BLEND_INVSRCALPHA},
        {"BLEND_DESTALPHA", BLEND_DESTALPHA},
        {"BLEND_INVDESTALPHA", BLEND_INVDESTALPHA},
        {"BLEND_DESTCOLOR", BLEND_DESTCOLOR},
        {"BLEND_INVDESTCOLOR", BLEND_INVDESTCOLOR},
        {"BLEND_SRCALPHASAT", BLEND_SRCALPHASAT},
        {"BLEND_BOTHSRCALPHA", BLEND_BOTHSRCALPHA},
        {"BLEND_BOTHINVSRCALPHA", BLEND_BOTHINVSRCALPHA},
        {"BLEND_BLENDFACTOR", BLEND_BLENDFACTOR},
        {"BLEND_INVBLENDFACTOR", BLEND_INVBLENDFACTOR},
        {"BLEND_SRCCOLOR2", BLEND_SRCCOLOR2},
        {"BLEND_INVSRCCOLOR2", BLEND_INVSRCCOLOR2},
    };
    return names;
}

} // namespace tamsic::graphics
