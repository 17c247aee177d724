/*
 * Runs the input step: pads are polled and now and then searched for, window messages are pumped,
 * and mouse, keys and pads are then published as state. The pump has to precede the mouse and key
 * reads, because its signals fill what they collect. InputSystemImpl talks to the devices and
 * reports pads found or lost through onPadConnected and onPadRemoved, which keep the pad list and
 * states.
 */
#include "engine/media/InputSystem.h"

#include "engine/media/InputSystemImpl.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/input/Pads.h"

#include <algorithm>
#include <cmath>

namespace tamsic::media {

namespace {

constexpr float PAD_SCAN_PERIOD = 2.0f;
constexpr float DEAD_ZONE = 0.2f;

float deadZoned(float axis)
{
    // The rest is not rescaled: 0.19 gives 0, while 0.2 passes as 0.2.
    return std::fabs(axis) < DEAD_ZONE ? 0.0f : axis;
}

// Motor speeds 0..1.
void setPadMotors(int pad, float left, float right)
{
    const auto speed = [](float share) {
        // A share of 0.5 gives 32767.5, truncated to 32767.
        return static_cast<std::uint16_t>(std::clamp(util::truncateToInt32(65535.0f * share), 0, 65535));
    };
    platform::input::setPadMotors(pad, speed(left), speed(right));
}

} // namespace

InputSystem::InputSystem(graphics::RenderSystem& renderSystem) : m_renderSystem(renderSystem)
{
    util::log(util::LogLevel::Info, "InputSystem::InputSystem()");
    m_impl = std::make_unique<InputSystemImpl>(*this, renderSystem);
    // Pads found here emit padConnected before outside code can connect to it; such code has to
    // ask isPadConnected.
    m_impl->initializePads();
    for (int pad = 0; pad < platform::input::PAD_COUNT; ++pad)
        setPadMotors(pad, 0.0f, 0.0f);
}

InputSystem::~InputSystem()
{
    m_padStates.clear();
    // A pad left rumbling would keep shaking after the game is gone, whatever the setting.
    for (int pad = 0; pad < platform::input::PAD_COUNT; ++pad)
        setPadMotors(pad, 0.0f, 0.0f);
    m_impl.reset();
}

void InputSystem::update(float dt)
{
    platform::input::pollPads();
    m_padScanTimer += dt;
    if (m_padScanTimer >= PAD_SCAN_PERIOD) {
        m_padScanTimer = 0.0f;
        m_impl->detectPads();
    }
    m_renderSystem.pumpMessages();
    m_impl->updateMouse(m_mouseState, m_mouseSettings);
    m_keyTable = m_impl->getKeys();
    updatePads();
}

void InputSystem::updatePads()
{
    for (int pad = 0; pad < platform::input::PAD_COUNT; ++pad) {
        // Works on a copy, since readPad may remove the pad and erase its entry. For an
        // unconnected pad the lookup creates a zeroed entry and readPad returns true, so
        // getPadState succeeding does not prove a pad is connected.
        PadState state = m_padStates[pad];
        if (!m_impl->readPad(pad, state))
            continue; // removed: its entry comes back zeroed next step
        applyDeadZone(state);
        m_padStates[pad] = state;
        // Runs after the state is stored, so button handlers read this step's sticks.
        m_impl->processPadButtons(pad);
    }
}

void InputSystem::applyDeadZone(PadState& state)
{
    state.leftX = deadZoned(state.leftX);
    state.leftY = deadZoned(state.leftY);
    state.rightX = deadZoned(state.rightX);
    state.rightY = deadZoned(state.rightY);
}

std::uint32_t InputSystem::getPressInProgress() const { return m_impl->getPressInProgress(); }

bool InputSystem::isKeyDown(int key) const
{
    return key >= 0 && key < KEY_COUNT && m_keyTable[static_cast<std::size_t>(key)] != 0;
}

bool InputSystem::getPadState(int pad, PadState& state) const
{
    const auto found = m_padStates.find(pad);
    if (found == m_padStates.end())
        return false;
    state = found->second;
    return true;
}

bool InputSystem::isPadConnected(int pad) const
{
    return std::find(m_connectedPads.begin(), m_connectedPads.end(), pad) != m_connectedPads.end();
}

void InputSystem::setPadVibration(int pad, float left, float right)
{
    if (!m_rumbleEnabled)
        return;
    // A NaN fails both comparisons and becomes 0.
    const auto clamped = [](float speed) { return speed > 1.0f ? 1.0f : (speed > 0.0f ? speed : 0.0f); };
    setPadMotors(pad, clamped(left), clamped(right));
}

void InputSystem::onPadConnected(int pad)
{
    m_connectedPads.push_back(pad);
    m_padStates[pad] = PadState{};
    padConnected.emit(pad);
}

void InputSystem::onPadRemoved(int pad)
{
    m_connectedPads.erase(std::remove(m_connectedPads.begin(), m_connectedPads.end(), pad), m_connectedPads.end());
    m_padStates.erase(pad);
    // Emitted last, so handlers already find the pad gone.
    padDisconnected.emit(pad);
}

} // namespace tamsic::media
