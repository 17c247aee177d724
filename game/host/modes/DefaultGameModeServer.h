#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Timer.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/DPCMissionDef.h"
#include "game/shared/ResourceAbilityType.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace qv {

class DPCMission;
class FoeSystemServer;
class ResourceAbility;
class ResourceAbilitySystemServer;

// The common layer of the host's concrete modes: it creates the match's game systems (resource
// abilities, star rain, foes), runs the dead-puzzler challenge (DPC) for destroyed players with one
// mission after another from the mission group and turns their DPC score into resources at the round
// end, drains the last two players in sudden death, and hands the game's modifiers and the abilities
// in flight to joining players.
class DefaultGameModeServer : public BaseGameModeServer {
public:
    // Mission group the challenge draws from; read once by the constructor.
    static constexpr const char* MISSION_GROUP_FILE = "data/dpc/mp_mission_group.dpg";

    DefaultGameModeServer(const tamsic::util::ConfigFile& gameRules, const Setup& setup);
    ~DefaultGameModeServer() override;

    void disableSuddenDeath() { m_suddenDeathEnabled = false; }
    void disableDPCEndAward() { m_dpcEndAwardEnabled = false; }
    void openDPC() { m_dpcOpen = true; }
    void closeDPC() { m_dpcOpen = false; }
    bool isSuddenDeath() const override { return m_suddenDeathActive; }
    bool isDPCOpen() const { return m_dpcOpen; }

    // Entry into the challenge, for a client's answer and a bot's call alike: only a dead player of the
    // running round who was told he may enter and is not in it yet. An entry is answered: the player's
    // own "Game_DPChallengeStartedClient" takes him in, "Game_DPChallengeEntryRefused" says he is not,
    // once until his next invitation (a repeated refused entry hears nothing more); one already in the
    // challenge hears nothing more, also once it has closed.
    void enterDPC(ServerPlayer& player) override;

    // GameMode
    void onRoundStarted() override;
    void onRoundEnded() override;
    void update(float dt) override;

    // BaseGameModeServer
    void registerHandlers(GameServer& server) override;
    void removePlayer(ServerPlayer& player) override;
    void createGameSystems() override;
    void resetPlayers() override;
    void onPlayerJoined(const std::shared_ptr<ServerPlayer>& player) override;
    void onPlayerJoinedInGame(ServerPlayer& player) override;
    void onPlayerJoinedInRoundRecord(ServerPlayer& player) override;
    void onPlayerJoinedInPostGame(ServerPlayer& player) override;
    void onPlayerKilled(ServerPlayer& player) override;
    bool isSelectableCity(std::int32_t city) const override;
    // Missions tell the clients when they go, so they go while the server is there.
    void releaseServer() override;

    // Drains the percentage of the full scale, shield first, never taking health below the minimum.
    static void drainPlayer(ServerPlayer& player, float percent, std::int32_t minHealth);

    ResourceAbilitySystemServer* getAbilitySystem() const { return m_abilitySystem.get(); }
    FoeSystemServer* getFoeSystem() const { return m_foeSystem.get(); }
    DPCMission* getCurrentMission() const { return m_mission.get(); }
    const std::vector<DPCMissionDef>& getMissionGroup() const { return m_missionGroup; }
    // Replaces the group the next missions are drawn from.
    void setMissionGroup(std::vector<DPCMissionDef> group) { m_missionGroup = std::move(group); }
    // Whether the player was told he may enter the challenge and has not entered yet.
    bool isInvitedToDPC(std::uint8_t id) const { return m_dpcInvited.count(id) != 0; }

protected:
    // A mission's completion: player id and score.
    virtual void awardDPCResources(std::uint8_t, std::int32_t) {}
    // A new mission exists (or none could be made): the modes let their waiting players go on.
    virtual void clearDPCTimers() {}
    virtual void onResourceAbilityStarted(const std::shared_ptr<ResourceAbility>&, ResourceAbilityType) {}
    virtual void onResourceAbilityEnded(const std::shared_ptr<ResourceAbility>&, ResourceAbilityType) {}
    virtual void startPlayerDPC(ServerPlayer& player);
    virtual void createDPCMission();
    // Whether the player comes back into the round too soon to play the challenge before it: his
    // entry is then refused. Never in this layer, whose dead stay in the challenge to the round's end.
    virtual bool isTooLateForDPC(const ServerPlayer&) const { return false; }

    // Unchanged leaves the players' foes as they are; AllAgainstAll makes every player in sudden
    // death the foe of every other one there, in place of his contenders and foes.
    enum class SuddenDeathFoes : std::uint8_t { Unchanged, AllAgainstAll };
    void startSuddenDeath(SuddenDeathFoes foes);
    std::int32_t countPlayingPlayers() const;
    // Ends and deletes the current mission, if any, without a next one.
    void endCurrentMission();
    void setStarRainEnabled(bool enabled) { m_starRainEnabled = enabled; }
    float getDPCMissionCountdownTime() const { return m_dpcMissionCountdownTime; }
    // The player leaves the challenge's invitation list (respawned, left, round over).
    void uninviteFromDPC(std::uint8_t id) { m_dpcInvited.erase(id); }

private:
    void readRules();
    void updateSuddenDeathDrain(float dt);
    void updateDPC(float dt);
    void updateDPCAward(float dt);
    void sendDPChallengeStarted(ServerPlayer& player);
    void refuseDPCEntry(const ServerPlayer& player);
    std::int32_t dpcAwardValue(const ServerPlayer& player) const;

    std::shared_ptr<FoeSystemServer> m_foeSystem;
    std::shared_ptr<ResourceAbilitySystemServer> m_abilitySystem;
    std::unique_ptr<DPCMission> m_mission;
    tamsic::util::ConnectionList m_missionConnections;
    bool m_starRainEnabled = true;
    float m_dpcResourceBarFadeInTime = 1.0f;
    float m_dpcEndedWaitTime = 2.5f;
    float m_dpcMissionCountdownTime = 10.0f;
    float m_dpcDecreaseScoreTime = 3.0f;
    std::vector<DPCMissionDef> m_missionGroup;
    bool m_suddenDeathEnabled = true;
    bool m_suddenDeathActive = false;
    float m_drainInterval = 10.0f;
    float m_drainPercent = 10.0f;
    float m_drainClock = 0.0f;
    std::int32_t m_drainMinHealth = 10;
    // drain interval, drain percent, drain minimum health, regeneration wait, interval, percent: read
    // and kept for the health modifiers, which no rule of the host applies yet.
    std::array<float, 6> m_healthModifierSettings{};
    bool m_dpcOpen = true;
    bool m_dpcEndAwardEnabled = true;
    float m_awardClock = -1.0f;
    float m_endWaitClock = -1.0f;
    tamsic::util::Timer m_nextMissionTimer;
    // Players sent "Game_DPChallengeStarted" who have not entered the challenge yet.
    std::set<std::uint8_t> m_dpcInvited;
    // Players told "Game_DPChallengeEntryRefused" since their last invitation or entry, or since the
    // round started.
    std::set<std::uint8_t> m_dpcRefused;
};

} // namespace qv
