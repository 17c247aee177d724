#pragma once

#include "platform/input/PadDriver.h"
#include "platform/input/StrokeQueue.h"

#include <SDL_gamecontroller.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::sdlinput {

struct SdlPadSettings {
    input::StrokeRepeat repeat;
    // Where a warning goes: a controller that would not open, game controllers that would not start.
    std::function<void(const std::string&)> warn;
    // Milliseconds for the strokes' repeats and the rumble's renewal; SDL's clock when empty.
    std::function<std::uint64_t()> clock;
    // Opens a controller by device index; SDL_GameControllerOpen when empty.
    std::function<SDL_GameController*(int)> openController;
};

// Up to four SDL game controllers as pads 0-3: a controller takes the lowest free pad when it is
// plugged in and frees it when it is pulled out, which the pad interface reports as a pad that is
// not connected. Buttons, triggers and sticks are read as the headless pads report them (stick up
// positive), strokes come from successive readings, and the motors are the controller's low- and
// high-frequency rumble, renewed before SDL's longest rumble runs out.
//
// It polls and never reads the event queue: poll() updates the controllers itself, so it works the
// same whether a window pumps SDL's events or the game runs without one. Joystick and controller
// events are switched off while it lives, so they never pile up in a queue nobody drains and the
// window's pump never sees them.
class SdlPads : public input::PadDriver {
public:
    // SDL's rumble lasts at most this long; it is sent again after RUMBLE_RENEW_MILLISECONDS.
    static constexpr std::uint32_t RUMBLE_MILLISECONDS = 0xFFFF;
    static constexpr std::uint64_t RUMBLE_RENEW_MILLISECONDS = 30000;

    // Starts SDL's game controllers and takes the ones already plugged in. When they cannot start,
    // it warns once and has no pads.
    explicit SdlPads(SdlPadSettings settings = {});
    ~SdlPads() override;

    bool isStarted() const { return m_started; }

    void enable(bool enabled) override;
    void poll() override;
    input::PadResult read(std::int32_t pad, input::PadReading& reading) override;
    input::PadResult readStroke(std::int32_t pad, input::PadStroke& stroke) override;
    input::PadResult setMotors(std::int32_t pad, std::uint16_t leftSpeed, std::uint16_t rightSpeed) override;

private:
    struct ControllerCloser {
        void operator()(SDL_GameController* controller) const;
    };

    struct Slot {
        std::unique_ptr<SDL_GameController, ControllerCloser> controller;
        std::int32_t instance = -1;
        input::PadReading reading;
        input::StrokeQueue strokes;
        std::uint16_t leftSpeed = 0;
        std::uint16_t rightSpeed = 0;
        std::uint64_t rumbleSent = 0;
    };

    Slot* findSlot(std::int32_t pad);
    std::uint64_t now() const;
    void warn(const std::string& line) const;
    void releaseUnplugged();
    bool takeNewControllers();
    bool isTaken(std::int32_t instance) const;
    void openController(int deviceIndex, Slot& slot);
    void readSlot(Slot& slot, std::uint64_t time);
    void sendRumble(Slot& slot, std::uint64_t time);

    SdlPadSettings m_settings;
    bool m_started = false;
    bool m_enabled = true;
    int m_joystickEvents = 0;
    int m_controllerEvents = 0;
    std::array<Slot, input::PAD_COUNT> m_slots;
    // Controllers that failed to open, tried again only after they have been pulled out.
    std::vector<std::int32_t> m_refused;
};

} // namespace platform::sdlinput
