#pragma once

#include "platform/gfx/Types.h"

#include <string>

namespace tamsic::graphics {

// The text a failed device call adds to its log line, e.g. "Out of video memory.".
std::string deviceErrorText(platform::gfx::Result result);

} // namespace tamsic::graphics
