#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::graphics {

// Engine blend factors: the device's factor numbering minus one. Particle material files know them
// by the names of blendModeNames().
enum BlendMode : std::int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE,
    BLEND_SRCCOLOR,
    BLEND_INVSRCCOLOR,
    BLEND_SRCALPHA,
    BLEND_INVSRCALPHA,
    BLEND_DESTALPHA,
    BLEND_INVDESTALPHA,
    BLEND_DESTCOLOR,
    BLEND_INVDESTCOLOR,
    BLEND_SRCALPHASAT,
    BLEND_BOTHSRCALPHA,
    BLEND_BOTHINVSRCALPHA,
    BLEND_BLENDFACTOR,
    BLEND_INVBLENDFACTOR,
    BLEND_SRCCOLOR2,
    BLEND_INVSRCCOLOR2,
};

// The device factor of an engine factor; anything outside 0..16 is Zero.
platform::gfx::BlendFactor toD3DBlend(std::int32_t engineFactor);

// Every engine factor with the name the data files use, in value order.
const std::vector<std::pair<std::string, std::int32_t>>& blendModeNames();

} // namespace tamsic::graphics
