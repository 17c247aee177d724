#include "game/frontend/IntroState.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace qv {

namespace {

// The whole text as a finite number; anything else is not a parameter value.
std::optional<float> readFiniteFloat(std::string_view text)
{
    float value = 0.0f;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

IntroState::IntroState(GameState& nextState, GameContext& context) : m_nextState(&nextState), m_context(&context)
{
    if (context.m_guiSystem != nullptr)
        m_introMovie = context.m_guiSystem->loadGUI(MOVIE_PATH, tamsic::gui::AspectMode::Stretch);
    if (m_introMovie) {
        m_introEnded = false;
        m_introMovie->setPosition(0.5f - m_introMovie->getWidth() / 2.0f, 0.5f - m_introMovie->getHeight() / 2.0f);
        m_connections.push_back(m_introMovie->commandSignal.connect(this, &IntroState::onGuiCommand));
    }
    if (tamsic::media::InputSystem* input = context.m_inputSystem) {
        m_connections.push_back(input->mouseButtonDown.connect(this, &IntroState::onButton));
        m_connections.push_back(input->keyUp.connect(this, &IntroState::onKey));
        m_connections.push_back(input->padButtonUp.connect(this, &IntroState::onPad));
    }
}

IntroState::~IntroState() = default;

bool IntroState::enter() { return true; }

void IntroState::exit() { m_introMovie.reset(); }

GameState* IntroState::update(float)
{
    if (!m_introEnded)
        return this;
    m_introSound.stop();
    return m_nextState;
}

void IntroState::preUpdate() {}

// Nothing else drains the GUI system's queue while the intro runs, so the movie is drawn at once.
void IntroState::render(float elapsed, float)
{
    if (m_introMovie)
        m_introMovie->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Immediate);
}

void IntroState::onGuiCommand(tamsic::gui::GUI*, const std::string& command, const std::string& argument)
{
    if (command == "EndIntro")
        endIntro();
    else if (command == "PlayIntroSound")
        playIntroSound(argument);
}

void IntroState::onKey(int) { m_introEnded = true; }

void IntroState::onButton(int, int, int, float, float) { m_introEnded = true; }

void IntroState::onPad(int pad, int)
{
    if (pad == 0)
        m_introEnded = true;
}

void IntroState::endIntro()
{
    m_introEnded = true;
    if (m_introMovie) {
        m_introMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_introMovie->restart();
    }
    m_introSound.stop();
}

// "path" or "path,name:value,...": empty pieces, pieces without a colon and values that are not
// finite numbers are skipped.
void IntroState::playIntroSound(const std::string& argument)
{
    const std::string::size_type comma = argument.find(',');
    const std::string path = argument.substr(0, comma);
    tamsic::media::SoundEvent event;
    if (m_context->m_soundSystem == nullptr || !m_context->m_soundSystem->getEvent(path, event) || event.isEmpty())
        return;
    m_introSound = event;
    if (comma != std::string::npos) {
        std::string_view parameters(argument);
        parameters.remove_prefix(comma + 1);
        while (!parameters.empty()) {
            const std::string_view piece = parameters.substr(0, parameters.find(','));
            parameters.remove_prefix(std::min(parameters.size(), piece.size() + 1));
            const std::string_view::size_type colon = piece.find(':');
            if (colon == std::string_view::npos)
                continue;
            if (const std::optional<float> value = readFiniteFloat(piece.substr(colon + 1)))
                m_introSound.setParameter(std::string(piece.substr(0, colon)), *value);
        }
    }
    m_introSound.start();
}

} // namespace qv
