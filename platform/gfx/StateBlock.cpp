/*
 * Copies the whole device state into the block on capture and writes it back on apply; both return
 * InvalidCall, changing nothing, once the device is gone.
 */
#include "platform/gfx/StateBlock.h"

#include "platform/gfx/Device.h"

namespace platform::gfx {

Result StateBlock::capture()
{
    const std::shared_ptr<Device> device = m_device.lock();
    if (!device)
        return Result::InvalidCall;
    m_state = device->state();
    return Result::Ok;
}

Result StateBlock::apply()
{
    const std::shared_ptr<Device> device = m_device.lock();
    if (!device)
        return Result::InvalidCall;
    device->restoreState(m_state);
    ++m_applyCount;
    return Result::Ok;
}

} // namespace platform::gfx
