/*
 * Sends each pad call to the installed driver or, when there is none, to a scripted set of pads
 * held in a function-local static. The padMachine functions work on those scripted pads directly,
 * even while a driver is installed. Readings and strokes are stored apart from the plugged flag,
 * so a test may set them before it plugs the pad in.
 */
#include "platform/input/InstalledPadDriver.h"
#include "platform/input/PadDriver.h"
#include "platform/input/PadMachine.h"
#include "platform/input/Pads.h"

#include <array>
#include <deque>

namespace platform::input {

namespace {

struct HeadlessPad {
    bool plugged = false;
    PadReading reading;
    std::deque<PadStroke> strokes;
    padMachine::MotorSpeeds motors;
};

struct HeadlessPads {
    bool enabled = true;
    std::array<HeadlessPad, PAD_COUNT> pads;
};

HeadlessPads& machine()
{
    static HeadlessPads current;
    return current;
}

// The one range check for the headless pads: an index outside 0 to 3 gives null, which the pad
// calls report as BadPad and the padMachine setters ignore.
HeadlessPad* findPad(std::int32_t pad)
{
    if (pad < 0 || pad >= PAD_COUNT)
        return nullptr;
    return &machine().pads[static_cast<std::size_t>(pad)];
}

} // namespace

PadDriver*& installedPadDriver()
{
    static PadDriver* driver = nullptr;
    return driver;
}

void enablePads(bool enabled)
{
    if (PadDriver* const driver = installedPadDriver())
        driver->enable(enabled);
    else
        machine().enabled = enabled;
}

void pollPads()
{
    // The headless machine is always up to date: tests change it directly.
    if (PadDriver* const driver = installedPadDriver())
        driver->poll();
}

PadResult readPad(std::int32_t pad, PadReading& reading)
{
    if (PadDriver* const driver = installedPadDriver())
        return driver->read(pad, reading);
    HeadlessPad* const found = findPad(pad);
    if (found == nullptr)
        return PadResult::BadPad;
    // reading is left untouched on this path and on BadPad, so callers must look at the result
    // first.
    if (!found->plugged)
        return PadResult::NotConnected;
    // A disabled interface reports neutral pads, as when the game is in the background.
    reading = machine().enabled ? found->reading : PadReading{};
    return PadResult::Ok;
}

PadResult readPadStroke(std::int32_t pad, PadStroke& stroke)
{
    if (PadDriver* const driver = installedPadDriver())
        return driver->readStroke(pad, stroke);
    HeadlessPad* const found = findPad(pad);
    if (found == nullptr)
        return PadResult::BadPad;
    if (!found->plugged)
        return PadResult::NotConnected;
    // Disabling only hides the queue: the strokes stay in it and come out in order once pads are
    // enabled again.
    if (!machine().enabled || found->strokes.empty())
        return PadResult::Empty;
    stroke = found->strokes.front();
    found->strokes.pop_front();
    return PadResult::Ok;
}

PadResult setPadMotors(std::int32_t pad, std::uint16_t leftSpeed, std::uint16_t rightSpeed)
{
    if (PadDriver* const driver = installedPadDriver())
        return driver->setMotors(pad, leftSpeed, rightSpeed);
    HeadlessPad* const found = findPad(pad);
    if (found == nullptr)
        return PadResult::BadPad;
    if (!found->plugged)
        return PadResult::NotConnected;
    // Unlike the reads, this does not look at enabled: the speeds are recorded either way, and
    // setting the same speeds again still counts as a command.
    found->motors.left = leftSpeed;
    found->motors.right = rightSpeed;
    ++found->motors.commands;
    return PadResult::Ok;
}

namespace padMachine {

void plug(std::int32_t pad)
{
    if (HeadlessPad* const found = findPad(pad))
        found->plugged = true;
}

void unplug(std::int32_t pad)
{
    if (HeadlessPad* const found = findPad(pad)) {
        // The reading and the motor speeds outlive the unplug; only waiting strokes are dropped,
        // so a pad plugged in again does not replay them.
        found->plugged = false;
        found->strokes.clear();
    }
}

void setReading(std::int32_t pad, const PadReading& reading)
{
    if (HeadlessPad* const found = findPad(pad))
        found->reading = reading;
}

void queueStroke(std::int32_t pad, const PadStroke& stroke)
{
    if (HeadlessPad* const found = findPad(pad))
        found->strokes.push_back(stroke);
}

MotorSpeeds motors(std::int32_t pad)
{
    const HeadlessPad* const found = findPad(pad);
    return found != nullptr ? found->motors : MotorSpeeds{};
}

bool isEnabled()
{
    return machine().enabled;
}

void reset()
{
    // Also turns the interface back on, as enabled starts true. An installed driver stays
    // installed.
    machine() = HeadlessPads{};
}

} // namespace padMachine

} // namespace platform::input
