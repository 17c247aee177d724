#pragma once

#include "engine/core/Timer.h"
#include "game/shared/GameModeType.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tamsic::gui {
class GUI;
}

namespace qv {

// The countdown before a round: the match's name and its numbers on the countdown movie, the board
// filled after the first second and the round started at its end. Both run from the part's own timer,
// so a countdown movie that did not load leaves no player without a board or a round.
class RoundCountdown {
public:
    static constexpr float TIME = 5.0f;

    // A single-player game's match is named as the single-player screen named it, not by its mode.
    enum class Game : std::uint8_t { Multiplayer, SinglePlayer };

    struct Hooks {
        std::function<void()> fillBoard;
        std::function<void()> finished;
    };

    // The movie may be empty.
    RoundCountdown(std::shared_ptr<tamsic::gui::GUI> movie, Hooks hooks);

    void start(GameModeType type, Game game);
    void update(float dt);
    void setFrozen(bool frozen) const;
    const std::shared_ptr<tamsic::gui::GUI>& getMovie() const { return m_movie; }

private:
    std::shared_ptr<tamsic::gui::GUI> m_movie;
    Hooks m_hooks;
    tamsic::util::Timer m_timer{TIME};
};

} // namespace qv
