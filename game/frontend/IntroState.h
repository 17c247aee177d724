#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "game/frontend/GameState.h"
#include "game/ui/ScreenCommands.h"

#include <memory>
#include <string>
#include <string_view>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class GameContext;

// The state the game starts in: it plays the intro movie centred on the screen with the sound the
// movie asks for, and hands over to its next state once the movie says it has ended or the player
// presses a key, a mouse button or a button of the first game pad.
class IntroState : public GameState {
public:
    static constexpr const char* MOVIE_PATH = "data/gui/Intro.gfx";

    // Without the movie the intro is over at once: the first update hands over.
    IntroState(GameState& nextState, GameContext& context);
    ~IntroState() override;
    IntroState(const IntroState&) = delete;
    IntroState& operator=(const IntroState&) = delete;

    bool enter() override;
    void exit() override;
    GameState* update(float dt) override;
    void preUpdate() override;
    void render(float elapsed, float alpha) override;

    // The intro movie's commands that read an argument: the sound it asks for.
    static const ScreenCommands<IntroState>& commands();

private:
    void onGuiCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onKey(int key);
    void onButton(int button, int x, int y, float nx, float ny);
    void onPad(int pad, int button);
    void endIntro();
    void playIntroSound(const std::string& path, std::string_view parameters);

    GameState* m_nextState;
    std::unique_ptr<tamsic::gui::GUI> m_introMovie;
    GameContext* m_context;
    tamsic::util::ConnectionList m_connections;
    bool m_introEnded = true;
    tamsic::media::SoundEvent m_introSound;
};

} // namespace qv
