#pragma once

#include "engine/media/MusicCue.h"
#include "game/client/modes/BaseGameModeClient.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ClientModeResources;
class DPCHud;
class GameAbilityClientContext;
class ResourceAbilitySystemClient;

// The layer every playable client mode shares: the match's client game systems (abilities, star rain,
// foes), the round's results screen with the profile's broken records, the client side of the
// dead-puzzler challenge (ghost look, how-to movie, challenge board, missions, its HUD and the
// world's desaturation), the sudden-death announcement, the low-health music and the shield-lost cue.
class DefaultGameModeClient : public BaseGameModeClient {
public:
    static constexpr float RESULTS_TIME = 10.0f;
    static constexpr std::int32_t LOW_HEALTH = 33;
    static constexpr std::int32_t LOW_HEALTH_CUE = 8;
    static constexpr std::int32_t SHIELD_LOST_CUE = 6;
    static constexpr std::int32_t SUDDEN_DEATH_CUE = 9;
    // The entries a challenge start may list: one per player a game holds.
    static constexpr std::int32_t MAX_DPC_ENTRIES = 6;

    // The resources outlive the mode: its systems lease from them.
    DefaultGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView, PuzzleModel& puzzleModel,
        PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
        PlayerProfile* profile);
    ~DefaultGameModeClient() override;

    bool updateClient(float dt) override;
    void renderHud(float alpha) override;
    void onRoundStarted() override;
    void onRoundEnded() override;
    void createGameSystems() override;
    void onGameRestarted() override;
    void onPlayerJoined(Player& player) override;
    void onPlayerKilled(Player& player) override;
    void onPostGameStarted(const tamsic::network::NetworkMessage& message) override;
    void updateCamera(float dt) override;
    void startCameraGameRoundOverSlide() override;
    void onCameraSlideFinished() override;
    bool isMenuVisible() const override;
    bool isPuzzleInputEnabled() override;

    virtual void showPendingHowToDPC();
    virtual void onDPChallengeStarted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCMissionStarted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCMissionCompleted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCMissionEnded(const tamsic::network::NetworkMessage& message);
    virtual void onDPCMissionPlayerCombo(const tamsic::network::NetworkMessage& message);
    virtual void onDPCResourceAwardStarted(const tamsic::network::NetworkMessage& message);
    virtual void onDPCEndWaitOver(const tamsic::network::NetworkMessage& message);
    virtual void onDPChallengeStartedClient(const tamsic::network::NetworkMessage& message);
    virtual void onDPCCountdownUpdate(const tamsic::network::NetworkMessage& message);
    virtual void onSuddenDeathStarted(const tamsic::network::NetworkMessage& message);
    virtual void onPlayerHealthChanged(Player& player, std::int32_t delta);
    virtual void onPlayerShieldChanged(Player& player, std::int32_t delta);
    virtual void onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t delta);

    // The three record pairs the results movie shows: the records the profile beat this round, in a
    // shuffled order, filled up with (-1, 0).
    static std::vector<std::pair<std::int32_t, float>> brokenRecords(
        const PlayerRecords& before, const PlayerRecords& after);

    const std::shared_ptr<tamsic::gui::GUI>& getResultsMovie() const { return m_resultsMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getHowToMovie() const { return m_howToMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getSuddenDeathMovie() const { return m_suddenDeathMovie; }
    const std::shared_ptr<DPCHud>& getDPCHud() const { return m_dpcHud; }
    // None until the mode has joined a game.
    const std::shared_ptr<ResourceAbilitySystemClient>& getAbilitySystem() const { return m_abilitySystem; }
    bool isDesaturationActive() const { return m_desaturationActive; }
    bool isLowHealthCueActive() const { return !m_lowHealthCue.isEmpty() && m_lowHealthCue.isActive(); }
    float getResultsTimer() const { return m_resultsTimer; }
    float getDPCEndWaitTimer() const { return m_dpcEndWaitTimer; }
    bool isSuddenDeathStarted() const { return m_suddenDeathStarted; }

protected:
    void joinDPC();
    void startDPC();
    void activatePlayerDPCState(Player& player);
    void deactivateDPCEffects();
    void showResults();
    void updateProfileRoundRecordsGUI(std::int32_t place);
    void setDesat(float value) const;
    void onResultsCommand(const std::string& command);
    void onHowToDPCCommand(const std::string& command);
    void onPuzzleControllerSet(PuzzleController* controller) override;
    void onFreezeSystems(bool frozen) override;
    void setRadarVisible(bool visible) const;
    // The movies that keep their own fixed places over the HUD while they show: an open ability
    // menu, the respawn countdown, the challenge's how-to and the results.
    virtual void collectBanners(std::vector<const tamsic::gui::GUI*>& banners) const;
    // The HUD's panels that give way to a banner: each is covered while a shown banner stands over it.
    virtual void collectGivingWay(std::vector<tamsic::gui::GUI*>& panels) const;
    // The player's city, or none: a lookup may find nothing and is skipped then.
    City* cityOf(const Player& player) const { return getCityOfPlayer(player); }
    City* localCity() const;

    std::shared_ptr<tamsic::gui::GUI> m_resultsMovie;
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
    bool m_fadeInPending = false;
    bool m_fadeOutPending = false;

    std::int32_t m_missionType = 0;
    bool m_resourceAwardStarted = false;
    bool m_missionCompleted = false;

    float m_resultsTimer = -1.0f;
    float m_dpcEndWaitTimer = -1.0f;
    float m_resourceBarFadeInTime = 1.0f;
    float m_decreaseLOIScoreTime = 3.0f;

    bool m_resultsShownThisRound = false;
    bool m_suddenDeathStarted = false;
    tamsic::media::MusicCue m_lowHealthCue;

private:
    void placeCityPanelsBesideMenus() const;
    void coverHudUnderBanners() const;
    // The local player's health, shield and resource changes count only in his round, outside the
    // tutorial and outside his own sudden death.
    bool isLocalCueMoment(const Player& player) const;
    float readRule(const char* key, float defaultValue, float minimum) const;
};

} // namespace qv
