#pragma once

#include "engine/core/Timer.h"
#include "game/client/modes/DefaultGameModeClient.h"
#include "game/client/modes/RoundCamera.h"
#include "game/shared/ChallengeEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qv {


// The client of the timed deathmatch: the match timer's counter, the time-up announcement, the way
// back from the dead-puzzler challenge to the board on a respawn, the kill scores on the cities, the
// sudden-death transition and the score board that closes the round.
class DeathmatchGameModeClient : public DefaultGameModeClient {
public:
    static constexpr float RESPAWN_PAUSE_TIME = 2.0f;
    // At "Back in" this many seconds the challenge's Start closes: the least wait the host asks of the
    // entry that Start sends, with a second to spare for the way there and back.
    static constexpr std::int32_t DPC_START_CLOSES_AT = 2;
    static_assert(static_cast<float>(DPC_START_CLOSES_AT) >= DPC_ENTRY_LEAST_WAIT + DPC_ENTRY_ROUND_TRIP);
    static_assert(RoundCamera::SLIDE_TIME <= DPC_WAY_ONTO_BOARD);
    static constexpr std::int32_t RESPAWN_CUE = 6;
    static constexpr std::int32_t SUDDEN_DEATH_CUE = 9;

    // The resources outlive the mode: its systems lease from them.
    DeathmatchGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView, PuzzleModel& puzzleModel,
        PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
        PlayerProfile* profile);
    ~DeathmatchGameModeClient() override;

    bool canStart() override;
    GameModeType getGameModeType() const override { return GameModeType::Deathmatch; }
    void createStats() override;
    bool updateClient(float dt) override;
    void onRoundStarted() override;
    void onRoundEnded() override;
    void onGameRestarted() override;
    void onPlayerKilled(Player& player) override;
    void onPostGameStarted(const PostGameStartedPayload& started) override;
    void startCameraRoundStartSlide() override;
    void onCameraSlideFinished() override;
    bool isMenuVisible() const override;
    void layoutHud() override;
    void onSuddenDeathStarted(const tamsic::network::NetworkMessage& message) override;

    void onDeathmatchTimerStarted(const tamsic::network::NetworkMessage& message);
    void onDeathmatchPlayerRespawned(const tamsic::network::NetworkMessage& message);
    void onDeathmatchPlayerKill(const tamsic::network::NetworkMessage& message);
    void onAutorespawnTimerUpdate(const tamsic::network::NetworkMessage& message);

    // A float as the score board shows it: x + 0.5 truncated.
    static std::int32_t roundForBoard(float value);

    const std::shared_ptr<tamsic::gui::GUI>& getCounterMovie() const { return m_counterMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getTimeUpMovie() const { return m_timeUpMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getScoreBoard() const { return m_scoreBoard; }
    bool isTimeUp() const { return m_timeUp; }
    bool isRespawning() const { return m_respawning; }
    bool isRespawnPauseRunning() const { return m_respawnPauseTimer.isRunning(); }
    std::size_t getPendingCityResets() const { return m_pendingCityResets.size(); }

protected:
    // The round's score board follows its results at once, over the globe: "Time up!" has had its turn.
    void onResultsClosed() override;

private:
    // The match timer at its authored size in the upper right corner.
    void placeCounter();
    void onSuddenDeathGUICommand(const std::string& command);
    void onScoreBoardCommand(const std::string& command);
    // The round's score board, filled as the round ended, shown once a round: when its results close
    // or when the post game starts, whichever comes first.
    void showScoreBoard();
    void resetCity(std::uint8_t playerId);
    // Once the round's time is over no respawn comes: its countdown goes, whatever its count, and no
    // later slide shows it again.
    void endRespawnCountdown();
    // The respawned player stands at the overview over his own board again.
    void onBackOnBoard();

    std::shared_ptr<tamsic::gui::GUI> m_counterMovie;
    std::shared_ptr<tamsic::gui::GUI> m_timeUpMovie;
    std::shared_ptr<tamsic::gui::GUI> m_scoreBoard;
    bool m_timeUp = false;
    bool m_scoreBoardShown = false;
    bool m_respawning = false;
    tamsic::util::Timer m_respawnPauseTimer{RESPAWN_PAUSE_TIME};
    std::map<std::uint8_t, tamsic::util::Timer> m_pendingCityResets;
};

} // namespace qv
