/*
 * Plays the intro movie until it ends or the player skips it. The movie's end command and the
 * player's input meet in one flag, m_introEnded, which update() reads to stop the sound and return
 * the next state. The state machine then calls exit(), which frees the movie.
 */
#include "game/frontend/IntroState.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace qv {

IntroState::IntroState(GameState& nextState, GameContext& context) : m_nextState(&nextState), m_context(&context)
{
    if (context.m_guiSystem != nullptr)
        m_introMovie = context.m_guiSystem->loadGUI(MOVIE_PATH, tamsic::gui::AspectMode::Stretch);
    if (m_introMovie) {
        // The flag starts out true and is cleared only here, so a movie that fails to load leaves
        // the intro already over.
        m_introEnded = false;
        // Centres the movie: a width of 0.8 gives x = 0.5 - 0.4 = 0.1, and a full width of 1.0
        // gives 0.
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
    // A skip by key, mouse or pad only sets the flag, so the sound may still be playing at this
    // point.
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

const ScreenCommands<IntroState>& IntroState::commands()
{
    using Field = CommandArguments::Field;
    using Call = ScreenCommands<IntroState>::Call;
    // The sound's event path, then its parameters, if any, as name:value pieces between commas.
    static const ScreenCommands<IntroState> commands(
        "IntroState", {{.name = "PlayIntroSound",
                        .fields = {Field::text(), Field::restIfAny()},
                        .handler = [](IntroState& intro, const Call& call) {
                            intro.playIntroSound(call.values.text(0), call.values.text(1));
                        }}});
    return commands;
}

void IntroState::onGuiCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument)
{
    // A command the table takes ends here; "EndIntro", which reads no argument, is compared by
    // hand.
    if (commands().run(*this, gui, command, argument))
        return;
    if (command == "EndIntro")
        endIntro();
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
    // This runs inside the movie's own command signal, so the movie is hidden and rewound but not
    // destroyed; that waits for exit().
    if (m_introMovie) {
        m_introMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_introMovie->restart();
    }
    m_introSound.stop();
}

// Empty pieces, pieces without a colon and values that are not finite numbers are skipped.
void IntroState::playIntroSound(const std::string& path, std::string_view parameters)
{
    tamsic::media::SoundEvent event;
    if (m_context->m_soundSystem == nullptr || !m_context->m_soundSystem->getEvent(path, event) || event.isEmpty())
        return;
    // The member is replaced only once the lookup has given a usable event, so a failed request
    // leaves the earlier one in place.
    m_introSound = event;
    while (!parameters.empty()) {
        const std::string_view piece = parameters.substr(0, parameters.find(','));
        // The comma goes with its piece, and min() covers the last piece, which has none:
        // "a:1,b:2" loses four characters, then the three that are left.
        parameters.remove_prefix(std::min(parameters.size(), piece.size() + 1));
        const std::string_view::size_type colon = piece.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (const std::optional<float> value = tamsic::util::readFiniteFloat(piece.substr(colon + 1)))
            m_introSound.setParameter(std::string(piece.substr(0, colon)), *value);
    }
    // Started last, so that the parameters are already set when the sound begins.
    m_introSound.start();
}

} // namespace qv
