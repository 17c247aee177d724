#pragma once

#include "game/client/modes/BaseGameModeClient.h"
#include "game/client/modes/ResultsScreen.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class ChallengeMissions;
class ClientModeResources;
class DPCHud;
class GameAbilityClientContext;
class HealthCues;
class HudPlacer;
class ResourceAbilitySystemClient;
class ResultsScreen;
class WorldDesaturation;

// The layer every playable client mode shares: the match's client game systems (abilities, star rain,
// foes), the round's results screen with the profile's broken records, the client side of the
// dead-puzzler challenge (ghost look, how-to movie, challenge board, missions, its HUD and the
// world's desaturation), the sudden-death announcement, the low-health music and the shield-lost cue.
class DefaultGameModeClient : public BaseGameModeClient {
public:
    static constexpr std::int32_t SUDDEN_DEATH_CUE = 9;

    // The resources outlive the mode: its systems lease from them.
    DefaultGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView, PuzzleModel& puzzleModel,
        PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
        PlayerProfile* profile);
    ~DefaultGameModeClient() override;

    bool updateClient(float dt) override;
    void onRoundStarted() override;
    void onRoundEnded() override;
    void createGameSystems() override;
    void onGameRestarted() override;
    void onPlayerJoined(Player& player) override;
    void onPlayerKilled(Player& player) override;
    void onPostGameStarted(const PostGameStartedPayload& started) override;
    void updateCamera(float dt) override;
    void startCameraGameRoundOverSlide() override;
    void onCameraSlideFinished() override;
    bool isMenuVisible() const override;
    bool isPuzzleInputEnabled() override;

    virtual void showPendingHowToDPC();
    virtual void onDPChallengeStarted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCResourceAwardStarted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCEndWaitOver(const tamsic::network::NetworkMessage& message);
    virtual void onDPChallengeStartedClient(const tamsic::network::NetworkMessage& message);
    virtual void onDPCEntryRefused(const tamsic::network::NetworkMessage& message);
    virtual void onSuddenDeathStarted(const tamsic::network::NetworkMessage& message);
    virtual void onPlayerHealthChanged(Player& player, std::int32_t delta);
    virtual void onPlayerShieldChanged(Player& player, std::int32_t delta);
    virtual void onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t delta);

    const std::shared_ptr<tamsic::gui::GUI>& getResultsMovie() const;
    const std::shared_ptr<tamsic::gui::GUI>& getHowToMovie() const { return m_howToMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getSuddenDeathMovie() const { return m_suddenDeathMovie; }
    const std::shared_ptr<DPCHud>& getDPCHud() const { return m_dpcHud; }
    // None until the mode has joined a game.
    const std::shared_ptr<ResourceAbilitySystemClient>& getAbilitySystem() const { return m_abilitySystem; }
    bool isDesaturationActive() const { return m_desaturationActive; }
    bool isLowHealthCueActive() const;
    float getResultsTimer() const;
    float getDPCEndWaitTimer() const { return m_dpcEndWaitTimer; }
    bool isSuddenDeathStarted() const { return m_suddenDeathStarted; }

protected:
    void joinDPC();
    // The host took the local player in: onto the challenge's board.
    void startDPC();
    // From now until the next invitation the challenge cannot be played any more: the how-to says so
    // in its Start button's place, and a Start that comes anyway is not taken.
    void closeDPCStart();
    void activatePlayerDPCState(Player& player);
    void deactivateDPCEffects();
    void showResults(ResultsScreen::Closing closing);
    // The player continued from the round's results, or their time ran out: what waited behind them.
    virtual void onResultsClosed();
    void onHowToDPCCommand(const std::string& command);
    void onPuzzleControllerSet(PuzzleController* controller) override;
    void onFreezeSystems(bool frozen) override;
    void setRadarVisible(bool visible) const;
    // Places the HUD for this step (HudPlacer): it runs on every step, also one that holds the match
    // still, since a menu may close while the match is held.
    void placeHud() const;
    // The player's city, or none: a lookup may find nothing and is skipped then.
    City* cityOf(const Player& player) const { return getCityOfPlayer(player); }
    City* localCity() const;

    std::unique_ptr<ResultsScreen> m_results;
    std::shared_ptr<tamsic::gui::GUI> m_howToMovie;
    std::shared_ptr<tamsic::gui::GUI> m_suddenDeathMovie;
    std::shared_ptr<DPCHud> m_dpcHud;
    ClientModeResources& m_resources;
    // The ability system's view of the game; it lives as long as the systems, which go first.
    std::unique_ptr<GameAbilityClientContext> m_abilityContext;
    std::shared_ptr<ResourceAbilitySystemClient> m_abilitySystem;

    bool m_dpcEnabled = true;
    bool m_dpcResourceAwardEnabled = true;
    bool m_resultsEnabled = true;
    bool m_showDPCPanel = true;
    bool m_suddenDeathEnabled = true;

    bool m_desaturationActive = false;
    bool m_dpcStartClosed = false;
    // Start sent the entry and the host has not answered yet.
    bool m_dpcEntryAsked = false;

    bool m_resourceAwardStarted = false;

    float m_dpcEndWaitTimer = -1.0f;
    float m_resourceBarFadeInTime = 1.0f;
    float m_decreaseLOIScoreTime = 3.0f;

    bool m_suddenDeathStarted = false;

private:
    // The running match's step: everything but the HUD's places.
    bool updateMatch(float dt);
    void bindHud();
    // The local player's health, shield and resource changes count only in his round, outside the
    // tutorial and outside his own sudden death.
    bool isLocalCueMoment(const Player& player) const;
    float readRule(const char* key, float defaultValue, float minimum) const;

    std::unique_ptr<HudPlacer> m_hudPlacer;
    std::unique_ptr<ChallengeMissions> m_missions;
    std::unique_ptr<HealthCues> m_healthCues;
    std::unique_ptr<WorldDesaturation> m_desaturation;
};

} // namespace qv
