/*
 * Keeps the process's one display in a function-local static, empty until install fills it;
 * current lends it without sharing ownership.
 */
#include "platform/gfx/NativeDisplay.h"

namespace platform::gfx {

namespace {

std::shared_ptr<NativeDisplay>& installed()
{
    static std::shared_ptr<NativeDisplay> display;
    return display;
}

} // namespace

void NativeDisplay::install(std::shared_ptr<NativeDisplay> display)
{
    installed() = std::move(display);
}

NativeDisplay* NativeDisplay::current()
{
    return installed().get();
}

} // namespace platform::gfx
