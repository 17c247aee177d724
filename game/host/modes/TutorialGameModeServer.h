#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Timer.h"
#include "game/host/modes/DefaultGameModeServer.h"
#include "game/board/BoardCombo.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"
#include "game/shared/TutorialStateUpdatePayload.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class BotServerPlayer;
class Player;
struct TutorialStateUpdateRequestPayload;

// The tutorial on the host: one human against the tutorial bot. The client leads the human through
// numbered steps and reports each; for every step the host prepares his resources, board lock and
// ability permission, watches for the event that completes it, and tells the client to go on. After
// the scripted steps (or from the start, in free play) the bot fights freely and every ability kind
// the human uses for the first time is reported.
class TutorialGameModeServer : public DefaultGameModeServer {
public:
    static constexpr std::uint8_t NO_PLAYER = 0xFF;
    static constexpr std::int32_t NO_ABILITY = -1;
    static constexpr float FIRE_DELAY = 2.0f;
    // The share of its path the bot's missile flies in the lesson that watches it, before it stops in
    // mid-air: the player sees it leave the bot's city and cross to the middle of the globe.
    static constexpr float MISSILE_STOP_PATH = 0.5f;
    // The bot's name in the scripted tutorial and in free play.
    static constexpr const wchar_t* SCRIPTED_BOT_NAME = L"TUTORBOT01";
    static constexpr const wchar_t* FREE_PLAY_BOT_NAME = L"Orvin";

    using Code = TutorialStateUpdatePayload::Code;

    // The scripted lessons against a bot that follows them, or free play against a bot that fires.
    enum class Play : std::uint8_t { Scripted, Free };

    // A single-player game without modifiers; a game has at least one round.
    TutorialGameModeServer(const tamsic::util::ConfigFile& gameRules, std::int32_t numRounds, Play play);
    ~TutorialGameModeServer() override;

    // GameMode
    bool canStart() override;
    void update(float dt) override;
    GameModeType getGameModeType() const override { return GameModeType::Tutorial; }
    void createStats() override;

    // BaseGameModeServer
    void registerHandlers(GameServer& server) override;
    bool isRoundOver() override { return false; }
    void onPlayerJoined(const std::shared_ptr<ServerPlayer>& player) override;
    void onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage,
        std::int32_t health, std::int32_t shieldDamage, std::int32_t shield) override;
    void onPlayerReadyChanged(ServerPlayer& player) override;
    void onPlayerRoundCountdownEnded(ServerPlayer& player) override;

    // Why the lesson goes on: its next step is due, or the bot hit the human (who then repeats it).
    enum class Continuation : std::uint8_t { Next, BotHit };
    void continueTutorial(Continuation continuation);
    void setTutorialPaused(bool paused);
    // attack, boost, defense, disrupt
    void setHumanResources(std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt);
    void resetTutorialBot();
    void sendTutorialState3();
    // Whether an ability landed as a perfect hit; only an attack missile ever does.
    enum class Hit : std::uint8_t { Ordinary, Perfect };
    void recordFreePlayAbility(ResourceAbilityType type, Hit hit);
    void enterTutorialState();

    std::int32_t getTutorialState() const { return m_tutorialState; }
    bool isFreePlay() const { return m_freePlay; }
    bool isTutorialPaused() const { return m_paused; }
    std::uint8_t getBotId() const { return m_botId; }
    std::uint8_t getHumanId() const { return m_humanId; }
    std::int32_t getBotMissile() const { return m_botMissile; }
    std::int32_t getDefense() const { return m_defense; }

protected:
    void onResourceAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) override;
    void onResourceAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) override;
    // The tutorial bot; a test puts its own double in.
    virtual std::shared_ptr<BotServerPlayer> createTutorialBot(std::wstring name, std::int32_t globeSlot);

private:
    void addTutorialBot();
    void updateTutorialTimers(float dt);
    void onTutorialStateUpdate(const ServerPlayer& sender, const TutorialStateUpdateRequestPayload& report);
    void onTutorialContinue(const ServerPlayer& sender);
    void onPausedChanged(bool paused);
    void onHumanResourceChanged(Player& player, ResourceKind kind, std::int32_t delta);
    void onTutorialSignal(ServerPlayer& player, const std::vector<BoardCombo>& combos, std::int32_t chainStep);
    void broadcastCode(Code code);
    ServerPlayer* human() const;
    BotServerPlayer* bot() const;
    // The bot's missile ability in flight, or none.
    std::shared_ptr<ResourceAbility> findActiveAbility(std::int32_t instanceId) const;

    // No step until the client reports one.
    std::int32_t m_tutorialState = 0;
    bool m_freePlay;
    bool m_resourcesStepDone = false;
    bool m_resources2000StepDone = false;
    bool m_starStepDone = false;
    bool m_paused = false;
    tamsic::util::Timer m_fireTimer{FIRE_DELAY};
    // The lesson waits for the bot's missile to fly to its stop.
    bool m_watchingBotMissile = false;
    std::uint8_t m_botId = NO_PLAYER;
    std::uint8_t m_humanId = NO_PLAYER;
    std::int32_t m_botMissile = NO_ABILITY;
    std::int32_t m_defense = NO_ABILITY;
    tamsic::util::ConnectionList m_tutorialConnections;
    std::array<bool, RESOURCE_ABILITY_TYPE_COUNT> m_abilitiesUsed{};
    bool m_perfectHitSeen = false;
};

} // namespace qv
