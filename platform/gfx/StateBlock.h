#pragma once

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/Resource.h"

#include <memory>

namespace platform::gfx {

class Device;

// A saved copy of every device state; applying it after its device is gone is an invalid call.
class StateBlock : public Resource {
public:
    StateBlock(std::uint32_t deviceSerial, std::weak_ptr<Device> device, const DeviceState& state)
        : Resource(deviceSerial, Pool::Default), m_device(std::move(device)), m_state(state)
    {
    }

    Result capture();
    Result apply();
    std::uint32_t applyCount() const { return m_applyCount; }

private:
    std::weak_ptr<Device> m_device;
    DeviceState m_state;
    std::uint32_t m_applyCount = 0;
};

} // namespace platform::gfx
