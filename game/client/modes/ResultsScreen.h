#pragma once

#include "game/shared/GameModeType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class PlayerRecords;

// The round's results over the world: the local player's place and the records his profile beat this
// round. Shown once a round, it stays until he continues or, when shown on time, until its time runs
// out; either way it closes through the mode's hook.
class ResultsScreen {
public:
    static constexpr float TIME = 10.0f;

    // What the results tell of the local player; both record sets must outlive the call.
    struct Standing {
        std::int32_t place;
        GameModeType type;
        const PlayerRecords& before;
        const PlayerRecords& after;
    };
    enum class Closing : std::uint8_t { OnContinue, OnContinueOrTime };

    // The movie may be empty: nothing shows then.
    ResultsScreen(std::shared_ptr<tamsic::gui::GUI> movie, std::function<void()> closed);

    // The three record pairs the results show: the records beaten, in a shuffled order, filled up with
    // (-1, 0).
    static std::vector<std::pair<std::int32_t, float>> brokenRecords(
        const PlayerRecords& before, const PlayerRecords& after);

    // Without a standing the movie shows what it held.
    void show(const std::optional<Standing>& standing, Closing closing);
    void update(float dt);
    void onCommand(const std::string& command);
    // Out of sight without closing; the round may still show it.
    void hide();
    // A new round shows its own results.
    void onRoundStarted();

    bool isShownThisRound() const { return m_shownThisRound; }
    // Seconds shown on time, or -1.
    float getTimer() const { return m_timer; }
    const std::shared_ptr<tamsic::gui::GUI>& getMovie() const { return m_movie; }

private:
    void setResults(const Standing& standing) const;
    void close();

    std::shared_ptr<tamsic::gui::GUI> m_movie;
    std::function<void()> m_closed;
    float m_timer = -1.0f;
    bool m_shownThisRound = false;
};

} // namespace qv
