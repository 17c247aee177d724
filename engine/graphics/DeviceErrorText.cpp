/*
 * Translates a device result code into a short English sentence for logs. Codes without a case of
 * their own, success included, fall to the default text, so call it only after a failure.
 */
#include "engine/graphics/DeviceErrorText.h"

namespace tamsic::graphics {

std::string deviceErrorText(platform::gfx::Result result)
{
    using platform::gfx::Result;
    switch (result) {
    case Result::OutOfMemory:
        return "Out of memory.";
    case Result::OutOfVideoMemory:
        return "Out of video memory.";
    case Result::NotAvailable:
        return "The requested technique is not available.";
    case Result::InvalidCall:
        return "Invalid call.";
    case Result::InvalidData:
        return "Invalid data.";
    default:
        return "Unknown error.";
    }
}

} // namespace tamsic::graphics
