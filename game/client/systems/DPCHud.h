#pragma once

#include "engine/core/Connection.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class GameContext;

// The local player's dead-puzzler challenge on screen: the mission with its completion, its countdown,
// the combo transformations that feed it, and the deathmatch's respawn countdown ("Back in"). Of the
// two countdowns the one that tells the player how long he has shows: "Back in" from ten seconds down,
// and above that while no mission countdown runs; the mission's countdown, once one runs, beside the
// challenge's panel while "Back in" does not show. Neither shows a count before its first one, and a
// hide forgets both, so a new fall shows none of the last one's. Combo transformations are spaced half
// a second apart so each one can be read. A movie that did not load is skipped (the GUI system has
// logged it).
class DPCHud {
public:
    // Where the respawn timer stands on the screen: high while the round-over panel fills the middle.
    enum class TimerPlace : std::uint8_t { Low, High };

    static constexpr float COMBO_SPACING = 0.5f;
    static constexpr const char* CHALLENGES_MOVIE = "data/gui/DPCChallenges.gfx";
    static constexpr const char* MISSION_TIMER_MOVIE = "data/gui/DPCChallengesTimer.gfx";
    static constexpr const char* RESPAWN_TIMER_MOVIE = "data/gui/DPCDeathMatchRespawnTimer.gfx";

    // What the host says of one explosion besides its counts, in the order it sends it: whether the
    // combos moved the mission on by their blocks and by their lines (such an entry appears at once
    // instead of waiting its turn), whether they follow an earlier step of a chain, whether the
    // progress starts over (the list empties) and whether the lines are shown.
    struct ComboReport {
        bool progress = false;
        bool lineProgress = false;
        bool chained = false;
        bool reset = false;
        bool linesShown = false;
    };

    explicit DPCHud(GameContext& context);
    ~DPCHud();

    DPCHud(const DPCHud&) = delete;
    DPCHud& operator=(const DPCHud&) = delete;

    // Queues the three movies for the frame: the challenges, the mission's countdown, the respawn's.
    void render(float alpha);
    void update(float dt);

    void setGameModeType(std::int32_t type) { m_gameModeType = type; }
    std::int32_t getGameModeType() const { return m_gameModeType; }

    void setMission(std::int32_t type, std::int32_t value1, std::int32_t value2);
    // island is the completing player's island; only the local player's own (0) shows, as the done
    // banner beside the mission it finished, until the next mission comes.
    void missionCompleted(std::int32_t island);
    // A mission the local player did not finish ends without the done banner.
    void missionEnded();
    // The mission's countdown: the whole seconds left, -1 for none.
    void updateMissionTimer(std::int32_t seconds);
    // "Back in": the whole seconds until the respawn, -1 for none.
    void updateRespawnTimer(std::int32_t seconds);
    void placeRespawnTimer(TimerPlace place);
    void showRespawnTimerAt(TimerPlace place);
    // From now on "Back in" is on the screen whenever it is due, until hideRespawnTimer.
    void showRespawnTimer();
    void hideRespawnTimer();
    void showChallenges();
    void hideAll();
    // count, a, b and c reach the movie as 0..255.
    void addComboTransformation(std::int32_t count, std::int32_t a, std::int32_t b, std::int32_t c,
                                std::int32_t value);
    void emptyComboList();
    // The fields of a player-combo message in wire order.
    void onPlayerCombo(std::int32_t total, std::int32_t first, std::int32_t second, const ComboReport& report,
                       std::int32_t value);

    std::size_t getQueuedCombos() const { return m_queue.size(); }
    tamsic::gui::GUI* getChallenges() const { return m_challenges.get(); }
    tamsic::gui::GUI* getMissionTimer() const { return m_missionTimer.get(); }
    tamsic::gui::GUI* getRespawnTimer() const { return m_respawnTimer.get(); }
    // The paths of the movies that did not load (none without a GUI system).
    const std::vector<std::string>& getMissingMovies() const { return m_missingMovies; }

private:
    struct ComboEntry {
        std::int32_t count = 0;
        std::uint8_t flag1 = 0;
        std::uint8_t flag2 = 0;
        std::int32_t value = 0;
    };

    // Whether an entry skips the spacing and appears at once; the movie is told which it was.
    enum class ComboTiming : std::uint8_t { Spaced, Immediate };

    // Sends at once when asked to or when nothing waits and the last send is half a second past;
    // otherwise the entry waits its turn. True when it was sent.
    bool post(const ComboEntry& entry, ComboTiming timing);
    void send(const ComboEntry& entry, ComboTiming timing);
    void queue(const ComboEntry& entry) { m_queue.push_back(entry); }
    // "Back in" tells the player's time: a count from ten down, or a higher one while no mission
    // countdown runs.
    bool isRespawnTimerDue() const;
    // Puts on the screen the countdown that tells the player's time, and takes the other off.
    void showCountdowns();
    // The mission's countdown is over: its movie shows no count, and "Back in" no longer waits on it.
    void clearMissionCountdown();
    // Sizes and places the movies for the screen's size: at the start and whenever the size changes.
    void layout();

    std::unique_ptr<tamsic::gui::GUI> m_challenges;
    std::unique_ptr<tamsic::gui::GUI> m_missionTimer;
    std::unique_ptr<tamsic::gui::GUI> m_respawnTimer;
    std::vector<std::string> m_missingMovies;
    std::deque<ComboEntry> m_queue;
    // Time banked towards the next send, counted from the last one.
    float m_bank = 0.0f;
    // A send happened less than the spacing ago, so the next entry waits.
    bool m_spacing = false;
    std::int32_t m_gameModeType = 0;
    bool m_missionCleared = false;
    std::int32_t m_missionSeconds = -1;
    std::int32_t m_respawnSeconds = -1;
    bool m_challengesShown = false;
    bool m_respawnTimerWanted = false;
    TimerPlace m_respawnTimerPlace = TimerPlace::Low;
    tamsic::util::Connection m_screenConnection;
};

} // namespace qv
