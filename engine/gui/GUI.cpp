/*
 * Runs one movie on the screen: places it, passes input to it, advances it and draws it. The view
 * holds the pixel rectangle, which methods here read, change and write back, while the GUI keeps
 * the screen size, the aspect factor and the last position needed to compute it. Mouse, key,
 * character and pad-button input arrives through signals and passes a visibility and input check;
 * the pad sticks are polled from update(). Advancing the movie or sending it an event can end in a
 * command that deletes the GUI, so update() and the stick code test m_alive before going on.
 */
#include "engine/gui/GUI.h"

#include "engine/media/InputSystem.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Texture2D.h"
#include "engine/gui/GUISystem.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/WindowMessage.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"

#include <algorithm>
#include <cmath>

namespace tamsic::gui {

using platform::gui::EventType;
using platform::gui::InputEvent;
using platform::gui::Viewport;

namespace {

// The movie's scripts report no errors of their own: default flags (log child file names) plus
// error suppression.
constexpr std::uint32_t ACTION_CONTROL_FLAGS = 8 | 2;
constexpr std::uint32_t VIEWPORT_FLAGS = Viewport::IS_RENDER_TEXTURE | Viewport::ALPHA_COMPOSITE;
constexpr std::int32_t FIRST_FUNCTION_KEY = 112;

// Gives a copy, so a change to it reaches the movie only through setViewport().
Viewport readViewport(const platform::gui::MovieView& view)
{
    Viewport viewport;
    view.getViewport(viewport);
    return viewport;
}

std::int32_t truncated(float value) { return util::truncateToInt32(value); }

} // namespace

GUI::GUI(std::string name, std::shared_ptr<platform::gui::MovieDef> definition, graphics::RenderSystem& renderSystem,
         GUISystem* guiSystem, media::InputSystem* inputSystem, AspectMode aspect)
    : m_definition(std::move(definition)),
      m_renderSystem(&renderSystem),
      m_guiSystem(guiSystem),
      m_inputSystem(inputSystem),
      m_aspect(aspect),
      m_name(std::move(name))
{
    // Comes first because the aspect factor and the viewport below are computed from the screen
    // size.
    setScreenSize(renderSystem.getRenderMode());
    if (m_guiSystem != nullptr)
        m_guiSystem->registerGUI(this);
    m_aspectFactor = computeAspectFactor();

    m_view = m_definition->createInstance(platform::gui::MovieDef::FirstFrame::RunNow);
    m_view->setActionControl(ACTION_CONTROL_FLAGS);
    m_view->setUserData(this);
    m_view->setBackgroundAlpha(0.0f);
    m_view->setBackgroundColor(1, 1, 1, 0);
    // The movie takes no mouse until enableMouseSupport() is called.
    m_view->enableMouseSupport(false);
    platform::gui::MovieView::NavigationKeys keys;
    // The same mapping that onPadButtonDown() uses, so the pad's A and B arrive as the keys the
    // movie treats as press and back.
    keys.press.push_back(padButtonToKey(static_cast<std::int32_t>(media::PadButton::A)));
    keys.back.push_back(padButtonToKey(static_cast<std::int32_t>(media::PadButton::B)));
    m_view->setNavigationKeys(std::move(keys));
    // The movie decides whether it starts out visible; from here on m_visible is the GUI's own
    // record and can differ from the view's after hide().
    m_visible = m_view->getVisible();

    Viewport viewport = readViewport(*m_view);
    viewport.bufferWidth = m_screenWidth;
    viewport.bufferHeight = m_screenHeight;
    viewport.flags = VIEWPORT_FLAGS;
    m_view->setViewport(viewport);
    // Fills in the width and height only, so the buffer size and flags written just above stay.
    setScale(1.0f);

    if (m_inputSystem != nullptr) {
        m_connections.push_back(m_inputSystem->mouseButtonDown.connect(this, &GUI::onMouseDown));
        m_connections.push_back(m_inputSystem->mouseButtonUp.connect(this, &GUI::onMouseUp));
        m_connections.push_back(m_inputSystem->mouseMoved.connect(this, &GUI::onMouseMove));
        m_connections.push_back(m_inputSystem->mouseWheel.connect(this, &GUI::onMouseWheel));
        m_connections.push_back(m_inputSystem->keyDown.connect(this, &GUI::onKeyDown));
        m_connections.push_back(m_inputSystem->keyUp.connect(this, &GUI::onKeyUp));
        m_connections.push_back(m_inputSystem->charTyped.connect(this, &GUI::onCharacter));
        m_connections.push_back(m_inputSystem->padButtonUp.connect(this, &GUI::onPadButtonUp));
        m_connections.push_back(m_inputSystem->padButtonDown.connect(this, &GUI::onPadButtonDown));
    }
    // Connected last, as the handlers use m_view and the screen size.
    m_connections.push_back(renderSystem.renderModeChanged.connect(this, &GUI::onScreenResized));
}

// Unregisters first, so the GUI system no longer lists a GUI that is being taken apart. The
// pointer is null when the system went first. m_alive ends with the other members, which is what
// the weak pointers in update() and the stick code notice.
GUI::~GUI()
{
    if (m_guiSystem != nullptr)
        m_guiSystem->unregisterGUI(this);
    // A command the movie is still sending finds no GUI behind the view.
    m_view->setUserData(nullptr);
    m_view.reset();
    m_definition.reset();
    m_connections.clear();
}

void GUI::show()
{
    // A movie a key shows (the menu a Back returns to, say) is not handed that same press, which was
    // meant for the screen it replaces.
    if (!m_visible && m_inputSystem != nullptr)
        m_shownInPress = m_inputSystem->getPressInProgress();
    // A movie hidden while it kept playing comes back as new to the player: one that settles waits
    // before it takes an answer, as one shown for the first time does.
    if (!m_visible)
        m_view->holdAnswers();
    m_view->setVisible(true);
    m_visible = true;
    if (!m_inputEnabled || m_inputSystem == nullptr)
        return;
    // Mouse moves are not passed on while the movie is hidden, so it is told at once where the
    // mouse stands and which buttons are down.
    const media::MouseState& mouse = m_inputSystem->getMouseState();
    const Viewport viewport = readViewport(*m_view);
    // The mouse state is in fractions of the screen: 0.5 on a 1920-pixel width is 960, and with
    // the viewport's left at 420 the movie is told 540.
    const std::int32_t x = truncated(mouse.x * static_cast<float>(m_screenWidth));
    const std::int32_t y = truncated(mouse.y * static_cast<float>(m_screenHeight));
    const std::uint32_t buttons = (mouse.left != 0 ? 1u : 0u) | (mouse.right != 0 ? 2u : 0u) | (mouse.middle != 0 ? 4u : 0u);
    m_view->notifyMouseState(x - viewport.left, y - viewport.top, buttons);
}

void GUI::hide(HiddenMovie movie)
{
    // Ends drawing and signal input in both cases. update() asks the view and not m_visible, which
    // is why a movie whose view stays visible keeps advancing.
    m_visible = false;
    if (movie == HiddenMovie::Stops)
        m_view->setVisible(false);
}

void GUI::restart() { m_view->restart(); }

void GUI::translate(platform::gui::Translator* translator) { m_definition->translate(translator); }

void GUI::pause() { m_view->setPause(true); }

void GUI::enableMouseSupport() { m_view->enableMouseSupport(true); }

// Sizes the movie from its authored size and keeps its proportions in both aspect modes. On a
// 1920x1080 screen at scale 1, a 1024x512 movie becomes 1920x960 under Stretch, where both sides
// scale by the screen width, and 1080x540 under Keep, where both scale by the screen height.
void GUI::setScale(float scale)
{
    Viewport viewport = readViewport(*m_view);
    const float screenWidth = static_cast<float>(m_screenWidth);
    const float heightFactor = m_aspectFactor == 1.0f ? screenWidth : static_cast<float>(m_screenHeight);
    viewport.width = truncated(static_cast<float>(m_definition->getWidth()) / REFERENCE_WIDTH * scale * screenWidth *
                               m_aspectFactor);
    viewport.height =
        truncated(static_cast<float>(m_definition->getHeight()) / REFERENCE_WIDTH * scale * heightFactor);
    m_view->setViewport(viewport);
}

void GUI::setPosition(float x, float y)
{
    Viewport viewport = readViewport(*m_view);
    const float screenWidth = static_cast<float>(m_screenWidth);
    const float screenHeight = static_cast<float>(m_screenHeight);
    if (m_aspectFactor == 1.0f) {
        viewport.left = truncated(screenWidth * x);
        viewport.top = truncated(screenHeight * y);
    } else {
        // Offsets from the centre are measured in screen heights: at 1920x1080, x = 0 gives 420
        // and x = 1 gives 1500, the sides of a centred 1080-pixel square.
        viewport.left = truncated((x - 0.5f) * screenWidth * m_aspectFactor + screenWidth * 0.5f);
        viewport.top = truncated((y - 0.5f) * screenHeight + screenHeight * 0.5f);
    }
    m_view->setViewport(viewport);
    // Remembered so that setSize(), and a screen resize through it, can place the movie again.
    m_positionX = x;
    m_positionY = y;
}

// Takes fractions of the screen regardless of the authored size; under Keep the width is a
// fraction of the screen height. setPosition() reads the viewport anew, so the new size has to be
// written before it is called.
void GUI::setSize(float width, float height)
{
    Viewport viewport = readViewport(*m_view);
    viewport.width = truncated(static_cast<float>(m_screenWidth) * m_aspectFactor * width);
    viewport.height = truncated(static_cast<float>(m_screenHeight) * height);
    m_view->setViewport(viewport);
    setPosition(m_positionX, m_positionY);
}

// Undoes the calculation in setSize(), apart from the lost pixel fractions: under Keep at
// 1920x1080, a viewport 1080 pixels wide reports 1.0.
float GUI::getWidth() const
{
    return static_cast<float>(readViewport(*m_view).width) / static_cast<float>(m_screenWidth) / m_aspectFactor;
}

float GUI::getHeight() const
{
    return static_cast<float>(readViewport(*m_view).height) / static_cast<float>(m_screenHeight);
}

bool GUI::invoke(const std::string& method, const std::string& format, const std::vector<platform::gui::Value>& values,
                 std::wstring* result)
{
    std::optional<std::u16string> returned;
    bool succeeded = m_view->invoke(method, format, values, returned);
    if (succeeded && result != nullptr) {
        // A method that returns nothing fails only for a caller that asked for text. The caller's
        // string is written on success alone.
        succeeded = returned.has_value();
        if (succeeded)
            *result = util::fromUtf16(*returned);
    }
    if (!succeeded)
        util::log(util::LogLevel::Error, "GUI::invokeMethod() - Failed to invoke method: ", method, " on gui: ", m_name);
    return succeeded;
}

std::optional<platform::gui::PixelRect> GUI::getDrawnArea() const
{
    const Viewport viewport = readViewport(*m_view);
    const auto& elements = m_view->definition().data().elements;
    const std::vector<platform::gui::PixelRect> placed = m_view->layout();
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    // The element list and the layout run in step: index i means the same element in both and in
    // isShown().
    for (std::size_t i = 0; i < elements.size() && i < placed.size(); ++i) {
        const platform::gui::PixelRect& rect = placed[i];
        if (rect.width <= 0.0f || rect.height <= 0.0f || !m_view->isShown(i))
            continue;
        // The first shown rectangle starts the union; starting from the zeros would stretch it to
        // the viewport's corner. Spans of 10 to 50 and 30 to 100 give x = 10 and a width of 90.
        left = any ? std::min(left, rect.x) : rect.x;
        top = any ? std::min(top, rect.y) : rect.y;
        right = any ? std::max(right, rect.x + rect.width) : rect.x + rect.width;
        bottom = any ? std::max(bottom, rect.y + rect.height) : rect.y + rect.height;
        any = true;
    }
    if (!any)
        return std::nullopt;
    // The layout is relative to the viewport, so its corner is added to reach screen pixels.
    return platform::gui::PixelRect{static_cast<float>(viewport.left) + left, static_cast<float>(viewport.top) + top,
                                    right - left, bottom - top};
}

// Movies advance in update; drawing needs no time.
void GUI::render(float /*elapsed*/, graphics::Texture2D* target, ViewportFlags viewportFlags, RenderTiming timing)
{
    if (!isDrawn())
        return;
    // Without a GUI system, or after detachFromSystem(), a queued request draws nothing.
    if (timing == RenderTiming::Queued) {
        if (m_guiSystem != nullptr)
            m_guiSystem->queueRender(this, target, viewportFlags);
        return;
    }
    // renderMovie() can change the render target and the depth surface, so the state is captured
    // before it and put back after it.
    m_renderSystem->captureState();
    renderMovie(target, viewportFlags);
    m_renderSystem->applyState();
}

void GUI::renderMovie(graphics::Texture2D* target, ViewportFlags viewportFlags)
{
    // Tested here too, because renderMovie() is public and can be called without render().
    if (!isDrawn())
        return;
    Viewport viewport = readViewport(*m_view);
    if (target == nullptr) {
        if (viewportFlags == ViewportFlags::Clear) {
            // The cleared flags are written to the view and stay there: a later draw with Keep
            // uses them until a draw into a texture sets VIEWPORT_FLAGS again.
            viewport.flags = 0;
            m_view->setViewport(viewport);
        }
        // On the back buffer the movie is laid out in screen pixels, so a scale left by an earlier
        // draw into a texture is dropped.
        m_inputScaleX = 1.0f;
        m_inputScaleY = 1.0f;
        m_view->display();
        return;
    }
    platform::gfx::Device* device = m_renderSystem->getDevice();
    if (device == nullptr)
        return;
    device->setDepthStencilSurface(nullptr);
    m_renderSystem->setRenderTarget(target);
    device->clear(platform::gfx::clear::TARGET, 0, 1.0f, 0);
    // The movie fills the target at the target's own aspect, so it lays out (anchors, uniform scale)
    // for the shape it is shown in and its text keeps its proportions.
    const auto width = static_cast<std::int32_t>(target->getWidth());
    const auto height = static_cast<std::int32_t>(target->getHeight());
    // This rectangle stays in the view after the draw, so sendMouse() subtracts a left and top of
    // 0 from the scaled position.
    viewport.bufferWidth = width;
    viewport.bufferHeight = height;
    viewport.width = width;
    viewport.height = height;
    viewport.left = 0;
    viewport.top = 0;
    viewport.flags = VIEWPORT_FLAGS;
    m_view->setViewport(viewport);
    // The target is stretched over the screen, so the mouse is scaled into it.
    if (m_screenWidth > 0 && m_screenHeight > 0) {
        // A 1024-pixel-wide target on a 2048-pixel-wide screen gives 0.5, so a mouse at 1000
        // reaches the movie at 500. With no screen size yet, the earlier factors stay and nothing
        // is divided by zero.
        m_inputScaleX = static_cast<float>(width) / static_cast<float>(m_screenWidth);
        m_inputScaleY = static_cast<float>(height) / static_cast<float>(m_screenHeight);
    }
    m_view->display();
    m_renderSystem->setRenderTarget(nullptr);
}

// Collects time until the next frame is due and then hands over all of it. With 0.04 to the next
// frame and steps of 0.016, the third call advances the movie by 0.048 and the count restarts at
// zero. The due time starts at 0, so the first update that gets this far advances at once.
void GUI::update(float dt, std::uint32_t catchUpFrames)
{
    if (m_frozen || !m_view->getVisible())
        return;
    m_accumulatedTime += dt;
    if (m_timeToNextFrame <= m_accumulatedTime) {
        // Taken before the call, since m_alive itself is gone once the GUI is deleted.
        const std::weak_ptr<bool> alive = m_alive;
        const float timeToNextFrame = m_view->advance(m_accumulatedTime, catchUpFrames);
        if (alive.expired())
            return; // a command of this frame deleted the GUI
        m_timeToNextFrame = timeToNextFrame;
        m_accumulatedTime = 0.0f;
    }
    // Asks only for enabled input and not for m_visible, so a movie hidden with Runs still gets
    // the sticks.
    if (m_inputEnabled)
        onPadSticks();
}

// Saves the current value before replacing it, so calls nest: from true, pushing false and then
// true and popping twice gives false, then true again.
void GUI::pushInputEnabled(bool enabled)
{
    m_inputEnabledStack.push_back(m_inputEnabled);
    m_inputEnabled = enabled;
}

void GUI::popInputEnabled()
{
    if (m_inputEnabledStack.empty())
        return;
    m_inputEnabled = m_inputEnabledStack.back();
    m_inputEnabledStack.pop_back();
}

void GUI::blockCharacters(const std::string& characters)
{
    // The cast keeps bytes above 127 positive: 0xE9 is stored as 233, the code onCharacter()
    // compares with. Each call adds to the characters blocked before.
    for (const char c : characters)
        m_blockedCharacters.push_back(static_cast<unsigned char>(c));
}

std::int32_t GUI::padButtonToKey(std::int32_t button)
{
    switch (static_cast<media::PadButton>(button)) {
    case media::PadButton::DPadUp: return KEY_UP;
    case media::PadButton::DPadDown: return KEY_DOWN;
    case media::PadButton::DPadLeft: return KEY_LEFT;
    case media::PadButton::DPadRight: return KEY_RIGHT;
    default: break;
    }
    const auto first = static_cast<std::int32_t>(media::PadButton::Start);
    const auto last = static_cast<std::int32_t>(media::PadButton::Y);
    // Relies on Start to Y being numbered without gaps: Start sends 112 and the button after it
    // 113. The pad's directions are answered above, before this range is tested.
    if (button >= first && button <= last)
        return FIRST_FUNCTION_KEY + button - first;
    return 0;
}

void GUI::setScreenSize(const graphics::RenderMode& mode)
{
    m_screenWidth = static_cast<std::int32_t>(mode.width);
    m_screenHeight = static_cast<std::int32_t>(mode.height);
}

// Height over width, 0.5625 at 1920x1080; multiplying a width by it measures in screen heights.
// Stretch returns exactly 1.0, the value setScale() and setPosition() test for. The width check
// also prevents a division by zero.
float GUI::computeAspectFactor() const
{
    if (m_aspect == AspectMode::Stretch || m_screenWidth <= 0)
        return 1.0f;
    return static_cast<float>(m_screenHeight) / static_cast<float>(m_screenWidth);
}

bool GUI::acceptsPad(std::int32_t pad) const
{
    return std::find(m_acceptedPads.begin(), m_acceptedPads.end(), pad) != m_acceptedPads.end();
}

// Handling the event is the last step, because the movie's answer can delete this GUI; a caller
// with more to do must check m_alive first.
void GUI::sendKey(EventType type, std::int32_t keyCode)
{
    InputEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.asciiCode = static_cast<std::uint8_t>(keyCode);
    m_view->handleEvent(event);
}

void GUI::sendMouse(InputEvent event, int x, int y)
{
    // Scaling comes before the subtraction because the viewport's corner is in the pixels of the
    // space the movie was last drawn in. At scale 1 with a left of 420, a mouse at 1000 arrives as
    // 580.
    const Viewport viewport = readViewport(*m_view);
    event.x = truncated(static_cast<float>(x) * m_inputScaleX) - viewport.left;
    event.y = truncated(static_cast<float>(y) * m_inputScaleY) - viewport.top;
    m_view->handleEvent(event);
}

void GUI::onMouseDown(int button, int x, int y, float, float)
{
    if (acceptsInput())
        sendMouse({.type = EventType::MouseDown, .button = button}, x, y);
}

void GUI::onMouseUp(int button, int x, int y, float, float)
{
    if (acceptsInput())
        sendMouse({.type = EventType::MouseUp, .button = button}, x, y);
}

void GUI::onMouseMove(int x, int y, float, float, float, float)
{
    if (acceptsInput())
        sendMouse({.type = EventType::MouseMove}, x, y);
}

void GUI::onMouseWheel(int turn, int x, int y, float, float)
{
    if (!acceptsInput())
        return;
    // A wheel that turns in finer steps than a notch adds them up to one.
    const std::int64_t total = std::int64_t{m_wheelTurn} + turn;
    // If a notch were 120, three turns of 50 would send one notch on the third and keep 30.
    // Division rounds towards zero, so turning back works alike: -150 sends -1 and keeps -30. The
    // 64-bit sum cannot overflow.
    const std::int64_t notches = total / platform::gfx::WHEEL_NOTCH;
    m_wheelTurn = static_cast<std::int32_t>(total - notches * platform::gfx::WHEEL_NOTCH);
    if (notches != 0)
        sendMouse({.type = EventType::MouseWheel, .scrollDelta = static_cast<std::int32_t>(notches)}, x, y);
}

bool GUI::acceptsPress() const
{
    // m_shownInPress is nonzero only if show() had an input system to ask, so the pointer is not
    // followed when it is null.
    return acceptsInput() && (m_shownInPress == 0 || m_shownInPress != m_inputSystem->getPressInProgress());
}

void GUI::onKeyDown(int key)
{
    if (acceptsPress())
        sendKey(EventType::KeyDown, key);
}

void GUI::onKeyUp(int key)
{
    // Releases are not held back by the press that showed the movie; only key-downs go through
    // acceptsPress().
    if (acceptsInput())
        sendKey(EventType::KeyUp, key);
}

void GUI::onCharacter(int code)
{
    if (!acceptsInput())
        return;
    const auto character = static_cast<std::uint32_t>(code);
    if (std::find(m_blockedCharacters.begin(), m_blockedCharacters.end(), character) != m_blockedCharacters.end())
        return;
    InputEvent event;
    event.type = EventType::Char;
    event.wideCharacter = character;
    m_view->handleEvent(event);
}

void GUI::onPadButtonDown(int pad, int button)
{
    // A button without a mapping still sends an event, with key code 0.
    if (acceptsPress() && acceptsPad(pad))
        sendKey(EventType::KeyDown, padButtonToKey(button));
}

void GUI::onPadButtonUp(int pad, int button)
{
    if (acceptsInput() && acceptsPad(pad))
        sendKey(EventType::KeyUp, padButtonToKey(button));
}

void GUI::onPadSticks()
{
    const std::weak_ptr<bool> alive = m_alive;
    for (std::size_t i = 0; i < m_acceptedPads.size(); ++i) {
        onPadStick(m_acceptedPads[i]);
        // The loop's own condition reads a member, so it must not run again once the GUI is
        // deleted.
        if (alive.expired())
            return;
    }
}

void GUI::onPadStick(std::int32_t pad)
{
    media::PadState state;
    if (m_inputSystem == nullptr || !m_inputSystem->isPadConnected(pad) || !m_inputSystem->getPadState(pad, state))
        return;
    const std::weak_ptr<bool> alive = m_alive;
    stickToArrows(state.leftX, m_previousStickX, KEY_RIGHT, KEY_LEFT);
    // The pad state is a local copy, but the remembered deflection belongs to the GUI, which the
    // first axis may have deleted.
    if (!alive.expired())
        stickToArrows(state.leftY, m_previousStickY, KEY_UP, KEY_DOWN);
}

// One axis: an arrow goes down when the stick passes the threshold and up when it comes back. A
// swing across the centre between two readings releases the old arrow before pressing the new one,
// so every key-up names a key that is down.
void GUI::stickToArrows(float deflection, float& memory, std::int32_t positiveKey, std::int32_t negativeKey)
{
    // Readings of 0.9, 0.95, -0.9 and 0.3 on the horizontal axis send right down, nothing, right
    // up with left down, and left up.
    const auto keyFor = [&](float value) { return value >= 0.0f ? positiveKey : negativeKey; };
    if (std::fabs(deflection) > STICK_THRESHOLD) {
        const float previous = memory;
        // Stored before anything is sent, because the reference points into the GUI and an event
        // may delete it.
        memory = deflection;
        if (std::fabs(previous) < STICK_THRESHOLD) {
            sendKey(EventType::KeyDown, keyFor(deflection));
        } else if (keyFor(previous) != keyFor(deflection)) {
            const std::weak_ptr<bool> alive = m_alive;
            sendKey(EventType::KeyUp, keyFor(previous));
            if (!alive.expired())
                sendKey(EventType::KeyDown, keyFor(deflection));
        }
        return;
    }
    const float previous = memory;
    // Below the threshold zero is kept instead of the reading, so the next push past it counts as
    // a fresh press.
    memory = 0.0f;
    if (std::fabs(previous) > STICK_THRESHOLD)
        sendKey(EventType::KeyUp, keyFor(previous));
}

void GUI::onScreenResized(const graphics::RenderMode& mode)
{
    // The viewport's width was computed with the old factor, so the old one is needed to turn it
    // back into a fraction.
    const float oldAspectFactor = m_aspectFactor;
    setScreenSize(mode);
    m_aspectFactor = computeAspectFactor();

    Viewport viewport = readViewport(*m_view);
    // A viewport without a buffer size has no fractions to keep; the new screen size and aspect
    // factor are already stored.
    if (viewport.bufferWidth <= 0 || viewport.bufferHeight <= 0)
        return;
    const float widthFraction =
        static_cast<float>(viewport.width) / (static_cast<float>(viewport.bufferWidth) * oldAspectFactor);
    const float heightFraction = static_cast<float>(viewport.height) / static_cast<float>(viewport.bufferHeight);
    viewport.bufferWidth = m_screenWidth;
    viewport.bufferHeight = m_screenHeight;
    m_view->setViewport(viewport);
    // Applies the old fractions to the new screen and places the movie again. Under Keep, a width
    // of 1080 at 1920x1080 is the fraction 1.0, which becomes 960 at 1280x960.
    setSize(widthFraction, heightFraction);
}

} // namespace tamsic::gui
