#include "engine/media/InputSystemImpl.h"

#include "engine/media/InputSystem.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/Window.h"
#include "platform/input/Pads.h"

#include <algorithm>

namespace tamsic::media {

namespace {

using platform::input::PadKey;
using platform::input::PadReading;
using platform::input::PadResult;
using platform::input::PadStroke;
namespace strokeFlag = platform::input::strokeFlag;

// The pointer's pixel, its place within the window truncated.
int cursorPixel(float place) { return util::truncateToInt32(place); }

// The reference screen the full-screen cursor speed was tuned on.
constexpr float REFERENCE_WIDTH = 1280.0f;
constexpr float REFERENCE_HEIGHT = 1024.0f;

// Pad buttons 0..13 in button order, as bits of a reading.
constexpr std::array<std::uint16_t, 14> BUTTON_BITS = {
    platform::input::padBit::DPAD_UP,      platform::input::padBit::DPAD_DOWN,
    platform::input::padBit::DPAD_LEFT,    platform::input::padBit::DPAD_RIGHT,
    platform::input::padBit::START,        platform::input::padBit::BACK,
    platform::input::padBit::LEFT_THUMB,   platform::input::padBit::RIGHT_THUMB,
    platform::input::padBit::LEFT_SHOULDER, platform::input::padBit::RIGHT_SHOULDER,
    platform::input::padBit::A,            platform::input::padBit::B,
    platform::input::padBit::X,            platform::input::padBit::Y,
};

std::optional<PadButton> buttonOfStroke(PadKey key)
{
    switch (key) {
    case PadKey::A: return PadButton::A;
    case PadKey::B: return PadButton::B;
    case PadKey::X: return PadButton::X;
    case PadKey::Y: return PadButton::Y;
    case PadKey::RightShoulder: return PadButton::RightShoulder;
    case PadKey::LeftShoulder: return PadButton::LeftShoulder;
    case PadKey::DPadUp: return PadButton::DPadUp;
    case PadKey::DPadDown: return PadButton::DPadDown;
    case PadKey::DPadLeft: return PadButton::DPadLeft;
    case PadKey::DPadRight: return PadButton::DPadRight;
    case PadKey::Start: return PadButton::Start;
    case PadKey::Back: return PadButton::Back;
    case PadKey::LeftThumb: return PadButton::LeftThumb;
    case PadKey::RightThumb: return PadButton::RightThumb;
    default: return std::nullopt; // triggers and stick directions come from the state comparison
    }
}

PadState toPadState(const PadReading& reading)
{
    PadState state;
    state.leftX = static_cast<float>(reading.leftX) / 32767.0f;
    state.leftY = static_cast<float>(reading.leftY) / 32767.0f;
    state.rightX = static_cast<float>(reading.rightX) / 32767.0f;
    state.rightY = static_cast<float>(reading.rightY) / 32767.0f;
    state.leftTrigger = static_cast<float>(reading.leftTrigger) / 255.0f;
    state.rightTrigger = static_cast<float>(reading.rightTrigger) / 255.0f;
    for (std::size_t button = 0; button < BUTTON_BITS.size(); ++button)
        state.buttons[button] = (reading.buttons & BUTTON_BITS[button]) != 0;
    state.buttons[static_cast<std::size_t>(PadButton::LeftTrigger)] = reading.leftTrigger != 0;
    state.buttons[static_cast<std::size_t>(PadButton::RightTrigger)] = reading.rightTrigger != 0;
    return state;
}

float inverse(float size)
{
    return size > 0.0f ? 1.0f / size : 0.0f;
}

} // namespace

InputSystemImpl::InputSystemImpl(InputSystem& owner, graphics::RenderSystem& renderSystem)
    : m_owner(owner), m_renderSystem(renderSystem)
{
    m_connections.push_back(renderSystem.renderModeChanged.connect(this, &InputSystemImpl::onRenderModeChanged));
    m_connections.push_back(renderSystem.mouseMoved.connect(this, &InputSystemImpl::onMouseMove));
    m_connections.push_back(renderSystem.mouseMotion.connect(this, &InputSystemImpl::onMouseMotion));
    m_connections.push_back(renderSystem.mouseButtonUp.connect(this, &InputSystemImpl::onMouseButtonUp));
    m_connections.push_back(renderSystem.mouseButtonDown.connect(this, &InputSystemImpl::onMouseButtonDown));
    m_connections.push_back(renderSystem.mouseWheel.connect(this, &InputSystemImpl::onMouseWheel));
    m_connections.push_back(renderSystem.keyUp.connect(this, &InputSystemImpl::onKeyUp));
    m_connections.push_back(renderSystem.keyDown.connect(this, &InputSystemImpl::onKeyDown));
    m_connections.push_back(renderSystem.charTyped.connect(this, &InputSystemImpl::onChar));
    onRenderModeChanged(renderSystem.getRenderMode());
}

void InputSystemImpl::onRenderModeChanged(const graphics::RenderMode& mode)
{
    m_width = static_cast<float>(mode.width);
    m_height = static_cast<float>(mode.height);
    m_inverseWidth = inverse(m_width);
    m_inverseHeight = inverse(m_height);
    centreSystemCursor();
}

void InputSystemImpl::centreSystemCursor()
{
    if (platform::gfx::Window* const window = m_renderSystem.getWindowHandle())
        window->setCursorPosition(util::truncateToInt32(m_width / 2.0f), util::truncateToInt32(m_height / 2.0f));
}

// Every message is a place the pointer went in a window, the last of a pump wins: (0, 0) is the
// top-left corner and the centre a place like any other, so neither is passed over. Full screen reads
// the mouse's motion instead (onMouseMotion) and leaves the places aside.
void InputSystemImpl::onMouseMove(int x, int y)
{
    m_raw = RawPosition{x, y};
}

// Full screen's motion adds up over a pump, all of it: no pointer has to come back to the middle
// between two steps, so a burst longer than the screen arrives whole.
void InputSystemImpl::onMouseMotion(int dx, int dy)
{
    if (!m_motion)
        m_motion = Motion{};
    m_motion->x += dx;
    m_motion->y += dy;
}

bool InputSystemImpl::setMouseButton(int button, std::uint8_t down)
{
    if (button < 0 || button >= static_cast<int>(m_mouseButtons.size()))
        return false;
    m_mouseButtons[static_cast<std::size_t>(button)] = down;
    return true;
}

void InputSystemImpl::onMouseButtonDown(int button, int, int)
{
    if (setMouseButton(button, 1))
        m_owner.mouseButtonDown.emit(button, cursorPixel(m_cursorX), cursorPixel(m_cursorY), m_normalizedX, m_normalizedY);
}

void InputSystemImpl::onMouseButtonUp(int button, int, int)
{
    if (setMouseButton(button, 0))
        m_owner.mouseButtonUp.emit(button, cursorPixel(m_cursorX), cursorPixel(m_cursorY), m_normalizedX, m_normalizedY);
}

// As a button does, the wheel acts where the cursor stood at the last step.
void InputSystemImpl::onMouseWheel(int turn)
{
    if (turn != 0)
        m_owner.mouseWheel.emit(turn, cursorPixel(m_cursorX), cursorPixel(m_cursorY), m_normalizedX, m_normalizedY);
}

// Key codes index a table of 256; a code past it names no key and is dropped.
void InputSystemImpl::onKeyDown(std::uint32_t key)
{
    if (key >= KEY_COUNT)
        return;
    const int code = static_cast<int>(key);
    // A held key's repeats belong to its press: a screen the press brought up does not take them.
    const bool repeat = m_keys[key] != 0;
    if (!repeat)
        m_keyPresses[key] = nextPress();
    passOnPress(m_keyPresses[key], [this, code] { m_owner.keyDown.emit(code); });
    if (!repeat) {
        m_keys[key] = 1;
        m_owner.keyPressed.emit(code);
    }
}

void InputSystemImpl::onKeyUp(std::uint32_t key)
{
    if (key >= KEY_COUNT || m_keys[key] == 0)
        return;
    m_keys[key] = 0;
    m_owner.keyUp.emit(static_cast<int>(key));
}

void InputSystemImpl::onChar(std::uint32_t code)
{
    m_owner.charTyped.emit(static_cast<int>(code));
}

void InputSystemImpl::updateMouse(MouseState& state, const MouseSettings& settings)
{
    const std::optional<CursorChange> change =
        m_renderSystem.getRenderMode().isFullscreen ? moveByMotion(settings) : moveToPosition();
    // What the other mode would have read is stale once the mode changed.
    m_raw.reset();
    m_motion.reset();

    m_cursorX = std::clamp(m_cursorX, 0.0f, m_width);
    m_cursorY = std::clamp(m_cursorY, 0.0f, m_height);
    m_normalizedX = m_cursorX * m_inverseWidth;
    m_normalizedY = m_cursorY * m_inverseHeight;
    if (change)
        m_owner.mouseMoved.emit(cursorPixel(m_cursorX), cursorPixel(m_cursorY), m_normalizedX, m_normalizedY,
                                change->dx, change->dy);

    state.x = m_normalizedX;
    state.y = m_normalizedY;
    state.wheel = 0.0f;
    state.left = m_mouseButtons[0];
    state.right = m_mouseButtons[1];
    state.middle = m_mouseButtons[2];
}

std::optional<InputSystemImpl::CursorChange> InputSystemImpl::moveByMotion(const MouseSettings& settings)
{
    if (!m_motion)
        return std::nullopt;
    const float mx = static_cast<float>(m_motion->x) * (m_width / REFERENCE_WIDTH) * settings.sensitivity;
    const float my = static_cast<float>(m_motion->y) * (m_height / REFERENCE_HEIGHT) * settings.sensitivity;
    m_cursorX += mx;
    m_cursorY += my;
    return CursorChange{mx * m_inverseWidth, my * m_inverseHeight};
}

std::optional<InputSystemImpl::CursorChange> InputSystemImpl::moveToPosition()
{
    if (!m_raw)
        return std::nullopt;
    m_cursorX = static_cast<float>(m_raw->x);
    m_cursorY = static_cast<float>(m_raw->y);
    // In a window these are the position as fractions, not a change; the controls expect that.
    return CursorChange{m_cursorX * m_inverseWidth, m_cursorY * m_inverseHeight};
}

void InputSystemImpl::initializePads()
{
    platform::input::enablePads(true);
    detectPads();
    m_padButtons.fill(0);
}

void InputSystemImpl::detectPads()
{
    for (int pad = 0; pad < platform::input::PAD_COUNT; ++pad) {
        if (m_owner.isPadConnected(pad))
            continue;
        PadReading reading;
        if (platform::input::readPad(pad, reading) == PadResult::Ok)
            m_owner.onPadConnected(pad);
    }
}

bool InputSystemImpl::readPad(int pad, PadState& state)
{
    if (!m_owner.isPadConnected(pad))
        return true;
    PadReading reading;
    if (platform::input::readPad(pad, reading) != PadResult::Ok) {
        removePad(pad);
        return false;
    }
    state = toPadState(reading);
    return true;
}

void InputSystemImpl::removePad(int pad)
{
    m_padButtons[static_cast<std::size_t>(pad)] = 0;
    m_owner.onPadRemoved(pad);
}

void InputSystemImpl::processPadButtons(int pad)
{
    while (const auto change = pollPadButton(pad)) {
        if ((change->flags & strokeFlag::REPEAT) != 0)
            continue;
        if ((change->flags & strokeFlag::DOWN) != 0)
            passOnPress(nextPress(), [this, pad, &change] { m_owner.padButtonDown.emit(pad, static_cast<int>(change->button)); });
        else
            m_owner.padButtonUp.emit(pad, static_cast<int>(change->button));
    }
}

std::uint32_t InputSystemImpl::nextPress()
{
    // Never 0, which stands for no press.
    m_presses = m_presses == UINT32_MAX ? 1 : m_presses + 1;
    return m_presses;
}

void InputSystemImpl::passOnPress(std::uint32_t press, const std::function<void()>& raise)
{
    m_pressInProgress = press;
    raise();
    m_pressInProgress = 0;
}

std::optional<InputSystemImpl::ButtonChange> InputSystemImpl::pollPadButton(int pad)
{
    if (pad < 0 || pad >= platform::input::PAD_COUNT)
        return std::nullopt;
    std::uint16_t& bits = m_padButtons[static_cast<std::size_t>(pad)];

    PadStroke stroke;
    const PadResult result = platform::input::readPadStroke(pad, stroke);
    if (result == PadResult::Ok) {
        const auto button = buttonOfStroke(stroke.key);
        const std::uint16_t flags = stroke.flags & (strokeFlag::DOWN | strokeFlag::UP | strokeFlag::REPEAT);
        if (!button || flags == 0)
            return std::nullopt;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << static_cast<unsigned>(*button));
        if ((flags & strokeFlag::DOWN) != 0)
            bits |= bit;
        else if ((flags & strokeFlag::UP) != 0)
            bits = static_cast<std::uint16_t>(bits & ~bit);
        return ButtonChange{*button, flags};
    }
    if (result != PadResult::Empty)
        return std::nullopt;

    // The queue is drained: what it missed, and the triggers, which it never reports, show up as a
    // difference between the pad's buttons and what was last reported.
    PadReading reading;
    if (platform::input::readPad(pad, reading) != PadResult::Ok)
        return std::nullopt;
    const PadState state = toPadState(reading);
    for (std::int32_t button = 0; button < PAD_BUTTON_COUNT; ++button) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << static_cast<unsigned>(button));
        const bool wasDown = (bits & bit) != 0;
        if (state.buttons[static_cast<std::size_t>(button)] == wasDown)
            continue;
        bits = static_cast<std::uint16_t>(bits ^ bit);
        return ButtonChange{static_cast<PadButton>(button), wasDown ? strokeFlag::UP : strokeFlag::DOWN};
    }
    return std::nullopt;
}

} // namespace tamsic::media
