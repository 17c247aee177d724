/*
 * Keeps SDL game controllers in a fixed set of pad slots and answers the pad interface from them.
 * The work happens in poll(): it frees slots of pulled controllers, fills free ones, then stores a
 * reading per slot, feeds the stroke queue and renews rumble. The read calls touch only that
 * stored state, so they are as fresh as the last poll. A slot counts as connected exactly while it
 * owns a controller, and disabling the pads hides input without closing anything.
 */
#include "platform/sdlinput/SdlPads.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace platform::sdlinput {

namespace {

using input::PadReading;
using input::PadResult;

// Pairs each SDL button with its bit in PadReading::buttons. The array's size is written out, so a
// new pair needs a larger size too.
constexpr std::array<std::pair<SDL_GameControllerButton, std::uint16_t>, 14> BUTTONS = {{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, input::padBit::DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, input::padBit::DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, input::padBit::DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, input::padBit::DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, input::padBit::START},
    {SDL_CONTROLLER_BUTTON_BACK, input::padBit::BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, input::padBit::LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, input::padBit::RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, input::padBit::LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, input::padBit::RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, input::padBit::A},
    {SDL_CONTROLLER_BUTTON_B, input::padBit::B},
    {SDL_CONTROLLER_BUTTON_X, input::padBit::X},
    {SDL_CONTROLLER_BUTTON_Y, input::padBit::Y},
}};

// SDL's triggers run 0..32767, the pads' 0..255.
std::uint8_t trigger(Sint16 value)
{
    const int clamped = std::clamp<int>(value, 0, SDL_JOYSTICK_AXIS_MAX);
    // The product is computed in int, where 32767 * 255 fits. Half pressed, 16384 gives 127; fully
    // pressed, 32767 gives 255.
    return static_cast<std::uint8_t>(clamped * 255 / SDL_JOYSTICK_AXIS_MAX);
}

// SDL's vertical axes grow downwards, the pads' upwards; full down (-32768) turned over is full up.
std::int16_t upwards(Sint16 value)
{
    // Negated as an int, since 32768 does not fit the 16-bit result, and then capped at 32767.
    return static_cast<std::int16_t>(std::min(-static_cast<int>(value), static_cast<int>(SDL_JOYSTICK_AXIS_MAX)));
}

std::string deviceName(int deviceIndex)
{
    const char* const name = SDL_GameControllerNameForIndex(deviceIndex);
    return name != nullptr ? name : "unnamed controller";
}

// Searches by instance id because device indices shift as controllers come and go, while an
// instance id stays with one connection.
bool isPlugged(std::int32_t instance)
{
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        if (SDL_JoystickGetDeviceInstanceID(device) == instance)
            return true;
    }
    return false;
}

} // namespace

void SdlPads::ControllerCloser::operator()(SDL_GameController* controller) const
{
    SDL_GameControllerClose(controller);
}

SdlPads::SdlPads(SdlPadSettings settings) : m_settings(std::move(settings))
{
    for (Slot& slot : m_slots)
        slot.strokes = input::StrokeQueue(m_settings.repeat);
    // SDL's events would otherwise catch interrupt and termination signals left at their default and
    // turn them into a quit event nobody reads; the pads leave the process's signals as they are.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        warn(std::string("Game controllers are not available: ") + SDL_GetError());
        return;
    }
    m_started = true;
    // The previous event states are remembered so the destructor can hand them back to the rest of
    // the process.
    m_joystickEvents = SDL_JoystickEventState(SDL_QUERY);
    m_controllerEvents = SDL_GameControllerEventState(SDL_QUERY);
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    // Fills the slots with controllers already plugged in. m_started must be set first, as poll()
    // does nothing without it.
    poll();
}

SdlPads::~SdlPads()
{
    if (!m_started)
        return;
    // A controller left rumbling would go on shaking after the game is gone.
    for (Slot& slot : m_slots) {
        if (slot.controller)
            SDL_GameControllerRumble(slot.controller.get(), 0, 0, 0);
        // Closed here and not by the member's own destructor, which would run after the subsystem
        // has been shut down below.
        slot.controller.reset();
    }
    SDL_JoystickEventState(m_joystickEvents);
    SDL_GameControllerEventState(m_controllerEvents);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::uint64_t SdlPads::now() const
{
    return m_settings.clock ? m_settings.clock() : SDL_GetTicks64();
}

void SdlPads::warn(const std::string& line) const
{
    if (m_settings.warn)
        m_settings.warn(line);
}

// Null for a number outside 0 to PAD_COUNT - 1, which callers report as BadPad. A slot without a
// controller is still returned, so the caller has to test for that next.
SdlPads::Slot* SdlPads::findSlot(std::int32_t pad)
{
    if (pad < 0 || pad >= input::PAD_COUNT)
        return nullptr;
    return &m_slots[static_cast<std::size_t>(pad)];
}

void SdlPads::enable(bool enabled)
{
    // Repeating the current setting must not throw away strokes that wait to be read.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    const std::uint64_t time = now();
    for (Slot& slot : m_slots) {
        // Cleared in both directions, so strokes from before a switch are never delivered after
        // it.
        slot.strokes.clear();
        if (!slot.controller)
            continue;
        // Disabled pads are still and quiet; their motors' speeds come back with them.
        if (enabled)
            sendRumble(slot, time);
        else
            SDL_GameControllerRumble(slot.controller.get(), 0, 0, 0);
    }
}

void SdlPads::poll()
{
    if (!m_started)
        return;
    // SDL learns of plugged and pulled controllers in this update, so it comes before the slots
    // are released and filled. Releasing goes first so a freed pad can be taken in the same poll.
    SDL_GameControllerUpdate();
    releaseUnplugged();
    // A controller opened just now shows its state after one more update.
    if (takeNewControllers())
        SDL_GameControllerUpdate();
    const std::uint64_t time = now();
    for (Slot& slot : m_slots) {
        if (!slot.controller)
            continue;
        readSlot(slot, time);
        // Speeds of zero need no renewal. A rumble sent at 1000 is sent again by the first poll at
        // 31000 or later, well before it would run out at 66535.
        if ((slot.leftSpeed != 0 || slot.rightSpeed != 0) && time - slot.rumbleSent >= RUMBLE_RENEW_MILLISECONDS)
            sendRumble(slot, time);
    }
}

// Resets everything the pulled controller left in its slot, so the next one on this pad inherits
// no input and no motor speeds.
void SdlPads::releaseUnplugged()
{
    for (Slot& slot : m_slots) {
        if (!slot.controller || SDL_GameControllerGetAttached(slot.controller.get()) == SDL_TRUE)
            continue;
        slot.controller.reset();
        slot.instance = -1;
        slot.reading = PadReading{};
        slot.strokes.clear();
        slot.leftSpeed = 0;
        slot.rightSpeed = 0;
    }
    // Forget refused controllers that are gone, so the list holds at most the ones plugged in.
    std::erase_if(m_refused, [](std::int32_t instance) { return !isPlugged(instance); });
}

bool SdlPads::isTaken(std::int32_t instance) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [&](const Slot& slot) { return slot.controller && slot.instance == instance; });
}

// Returns whether at least one controller was opened, which tells poll() to update once more.
// Devices that SDL has no controller mapping for are passed over.
bool SdlPads::takeNewControllers()
{
    bool opened = false;
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        if (SDL_IsGameController(device) != SDL_TRUE)
            continue;
        const std::int32_t instance = SDL_JoystickGetDeviceInstanceID(device);
        // Skips controllers that already hold a slot and those that failed to open; without the
        // second test a broken one would warn again on every poll.
        if (instance < 0 || isTaken(instance) || std::find(m_refused.begin(), m_refused.end(), instance) != m_refused.end())
            continue;
        const auto freeSlot = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.controller; });
        if (freeSlot == m_slots.end())
            return opened; // a fifth controller waits until a pad is free
        openController(device, *freeSlot);
        // A failed open leaves the slot empty, so the next device in the loop can still have it.
        opened = opened || freeSlot->controller != nullptr;
    }
    return opened;
}

// Leaves the slot untouched on failure and remembers the instance in m_refused. On success the
// slot takes ownership of the controller and starts from a neutral state.
void SdlPads::openController(int deviceIndex, Slot& slot)
{
    const std::int32_t instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    SDL_GameController* const controller =
        m_settings.openController ? m_settings.openController(deviceIndex) : SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        warn("Could not open game controller \"" + deviceName(deviceIndex) + "\": " + SDL_GetError());
        m_refused.push_back(instance);
        return;
    }
    slot.controller.reset(controller);
    slot.instance = instance;
    slot.reading = PadReading{};
    slot.strokes.clear();
    slot.leftSpeed = 0;
    slot.rightSpeed = 0;
    // The slot's position in m_slots is its pad number, so the reference passed in must be an
    // element of that array.
    SDL_GameControllerSetPlayerIndex(controller, static_cast<int>(&slot - m_slots.data()));
}

// Builds the reading from scratch, so a released button needs no clearing.
void SdlPads::readSlot(Slot& slot, std::uint64_t time)
{
    SDL_GameController* const controller = slot.controller.get();
    PadReading reading;
    for (const auto& [button, bit] : BUTTONS) {
        if (SDL_GameControllerGetButton(controller, button) != 0)
            reading.buttons = static_cast<std::uint16_t>(reading.buttons | bit);
    }
    reading.leftTrigger = trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    reading.rightTrigger = trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    reading.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    reading.leftY = upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    reading.rightX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    reading.rightY = upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    slot.reading = reading;
    // The reading above is stored even while the pads are disabled, so enabling them shows the
    // state of the last poll; strokes are gathered only while enabled.
    if (m_enabled)
        slot.strokes.follow(reading, time);
}

void SdlPads::sendRumble(Slot& slot, std::uint64_t time)
{
    // A controller without motors says so; the speeds are kept all the same, as the game set them.
    SDL_GameControllerRumble(slot.controller.get(), slot.leftSpeed, slot.rightSpeed, RUMBLE_MILLISECONDS);
    // Also set when SDL refuses the rumble, so a controller without motors is asked once per
    // renewal period and not on every poll.
    slot.rumbleSent = time;
}

PadResult SdlPads::read(std::int32_t pad, PadReading& reading)
{
    Slot* const slot = findSlot(pad);
    if (slot == nullptr)
        return PadResult::BadPad;
    if (!slot->controller)
        return PadResult::NotConnected;
    // A disabled pad still reports Ok, with centred sticks and nothing pressed, so callers do not
    // mistake it for a pulled one.
    reading = m_enabled ? slot->reading : PadReading{};
    return PadResult::Ok;
}

PadResult SdlPads::readStroke(std::int32_t pad, input::PadStroke& stroke)
{
    Slot* const slot = findSlot(pad);
    if (slot == nullptr)
        return PadResult::BadPad;
    if (!slot->controller)
        return PadResult::NotConnected;
    if (!m_enabled || !slot->strokes.pop(stroke))
        return PadResult::Empty;
    return PadResult::Ok;
}

PadResult SdlPads::setMotors(std::int32_t pad, std::uint16_t leftSpeed, std::uint16_t rightSpeed)
{
    Slot* const slot = findSlot(pad);
    if (slot == nullptr)
        return PadResult::BadPad;
    if (!slot->controller)
        return PadResult::NotConnected;
    // Kept even while disabled: enable(true) sends these speeds again.
    slot->leftSpeed = leftSpeed;
    slot->rightSpeed = rightSpeed;
    if (m_enabled)
        sendRumble(*slot, now());
    return PadResult::Ok;
}

} // namespace platform::sdlinput
