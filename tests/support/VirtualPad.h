#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// An SDL virtual game controller: the test plugs it in by making it, presses its buttons, moves its
// axes, pulls it out, and reads the rumble the game sent it. It brings up SDL's joysticks for its own
// life, so it can be plugged in before the game's pads start.
class VirtualPad {
public:
    struct Rumble {
        Uint16 low = 0;
        Uint16 high = 0;
        bool operator==(const Rumble&) const = default;
    };

    explicit VirtualPad(const char* name = "Virtual test pad")
    {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            throw std::runtime_error(std::string("SDL joysticks: ") + SDL_GetError());
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.userdata = this;
        desc.Rumble = &VirtualPad::onRumble;
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0 || (m_joystick = SDL_JoystickOpen(device)) == nullptr) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            throw std::runtime_error(std::string("virtual game controller: ") + SDL_GetError());
        }
        // A trigger at rest sits at the bottom of its axis.
        setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }

    ~VirtualPad()
    {
        unplug();
        SDL_JoystickClose(m_joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void press(SDL_GameControllerButton button, bool down = true)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void release(SDL_GameControllerButton button) { press(button, false); }
    void setAxis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }

    void unplug()
    {
        const int device = deviceIndex();
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
    }

    SDL_JoystickID instance() const { return SDL_JoystickInstanceID(m_joystick); }
    const std::vector<Rumble>& rumbles() const { return m_rumbles; }
    Rumble lastRumble() const { return m_rumbles.empty() ? Rumble{} : m_rumbles.back(); }

private:
    static int SDLCALL onRumble(void* self, Uint16 low, Uint16 high)
    {
        static_cast<VirtualPad*>(self)->m_rumbles.push_back({low, high});
        return 0;
    }

    int deviceIndex() const
    {
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance())
                return device;
        }
        return -1;
    }

    SDL_Joystick* m_joystick = nullptr;
    std::vector<Rumble> m_rumbles;
};

} // namespace testsupport
