/*
 * Swaps the shared driver pointer and later restores the saved one, so nested scopes must end in
 * reverse order.
 */
#include "platform/input/PadDriverScope.h"

#include "platform/input/InstalledPadDriver.h"

namespace platform::input {

PadDriverScope::PadDriverScope(PadDriver& driver) : m_previous(installedPadDriver())
{
    installedPadDriver() = &driver;
}

PadDriverScope::~PadDriverScope()
{
    installedPadDriver() = m_previous;
}

} // namespace platform::input
