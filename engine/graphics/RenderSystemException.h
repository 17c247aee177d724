#pragma once

#include "engine/core/Exception.h"

namespace tamsic::graphics {

// Thrown when the window or the device cannot be made.
class RenderSystemException : public util::Exception {
public:
    using util::Exception::Exception;
};

} // namespace tamsic::graphics
