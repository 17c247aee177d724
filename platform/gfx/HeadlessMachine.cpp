/*
 * Supplies the one machine description the process shares, built on the first call of current().
 * reset() assigns into that same object, so references taken earlier stay valid and then show the
 * defaults, with caps and failure flags restored too.
 */
#include "platform/gfx/HeadlessMachine.h"

namespace platform::gfx {

namespace {

HeadlessMachine makeDefaultMachine()
{
    HeadlessMachine machine;
    machine.displayModes = {
        {640, 480, 60, Format::X8R8G8B8},    {800, 600, 60, Format::X8R8G8B8},
        {800, 600, 75, Format::X8R8G8B8},    {1024, 768, 60, Format::X8R8G8B8},
        {1024, 768, 75, Format::X8R8G8B8},   {1280, 1024, 60, Format::X8R8G8B8},
        {1280, 1024, 75, Format::X8R8G8B8},  {1920, 1080, 60, Format::X8R8G8B8},
    };
    machine.multisampleTypes = {0, MULTISAMPLE_NONMASKABLE, 2, 4, 8};
    return machine;
}

} // namespace

HeadlessMachine& HeadlessMachine::current()
{
    static HeadlessMachine machine = makeDefaultMachine();
    return machine;
}

void HeadlessMachine::reset()
{
    current() = makeDefaultMachine();
}

} // namespace platform::gfx
