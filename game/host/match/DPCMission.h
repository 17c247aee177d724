#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/board/BoardCombo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class GameServer;
class ServerPlayer;

// Mission types as the mission group files name them and the clients receive them.
constexpr std::int32_t DPCMT_RANDOM_LINE_COMBO = 0;
constexpr std::int32_t DPCMT_RANDOM_CHAIN_COMBO = 1;
constexpr std::int32_t DPCMT_MULTIPLE_CHAINS_IN_A_ROW = 2;
constexpr std::int32_t DPCMT_RANDOM_COMBO = 3;
constexpr std::int32_t DPCMT_SIZED_COMBO = 4;
constexpr std::int32_t DPCMT_ALL_BLOCK_TYPES = 5;
constexpr std::int32_t DPCMT_SKULLS_AND_BONES = 6;
constexpr std::int32_t DPCMT_BATS_AND_CASKETS = 7;
constexpr std::int32_t DPCMT_MULTIPLE_COMBOS_IN_A_ROW = 8;
constexpr std::int32_t DPCMT_ONE_OF_EACH = 9;
constexpr std::int32_t DPCMT_ALL_BLOCKS_OF_ONE_TYPE = 10;
constexpr std::int32_t DPCMT_ALL_STARS = 11;
constexpr std::int32_t DPCMT_RANDOM_ALL_BLOCK_TYPES = 12;
constexpr std::int32_t DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE = 13;
constexpr std::int32_t DPCMT_SIZED_COMBO_OF_ONE_TYPE = 14;
constexpr std::int32_t DPCMT_RANDOM_EXACT_NUM_BLOCKS = 15;
// Clearing the poison blocks; it has no name of its own in the files.
constexpr std::int32_t DPCMT_ALL_POISON_BLOCKS = 16;
constexpr std::int32_t DPCMT_NUM_DPC_MISSION_TYPES = 17;

// The type's name, or "UNKNOWN_MISSION_TYPE" (also for the poison type, which has none).
const char* dpcMissionTypeName(std::int32_t type);

// Resource type of a mission that is not about one block kind.
constexpr std::int32_t DPC_NO_RESOURCE = 6;

// One short task of the dead-puzzler challenge, given at once to every player whose city is
// destroyed. It runs on the host only: it watches the explosions on each participant's server board,
// decides when he has done the task, scores him by the time left on the countdown the first
// completion starts, and tells the clients everything. The game mode owns it, adds and removes the
// participants, updates it every fixed step and ends it.
class DPCMission {
public:
    using ComboList = std::vector<BoardCombo>;
    using ChainWaves = std::vector<ComboList>;

    // Broadcasts the mission's start.
    DPCMission(std::int32_t missionType, std::int32_t value, std::int32_t resourceType, GameServer& server,
        float countdownDuration);
    virtual ~DPCMission() = default;

    DPCMission(const DPCMission&) = delete;
    DPCMission& operator=(const DPCMission&) = delete;

    // One explosion on a participant's board; the base registers his start at his own first explosion.
    virtual void onPlayerCombo(ServerPlayer& player, const ComboList& combos, std::int32_t chainStep);
    // His explosion sequence is over: every explosion's combos and the chain steps after the first.
    virtual void onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount);
    // Ends the mission for everybody; after it nobody can join and nothing is reported.
    virtual void end();

    // The player enters the challenge. A player who already takes part stays as he is.
    void addPlayer(ServerPlayer& player);
    // The player respawned or left; the mission is finished once nobody takes part.
    void removePlayer(ServerPlayer& player);
    // Per fixed step: hands over the completions of the last step, then runs the countdown. True when
    // the mission is over and the game mode must end it.
    bool updateCountdown(float dt);
    // The player did the task (the kinds decide it; bots call it directly). Callers check that he
    // has not completed before.
    void onMissionComplete(std::uint8_t playerId);
    // The start message to one player who joined the game during the mission.
    void sendMissionStarted(const ServerPlayer& player);

    bool hasStarted(std::uint8_t playerId) const;
    bool hasCompleted(std::uint8_t playerId) const;

    std::int32_t getMissionType() const { return m_missionType; }
    std::int32_t getValue() const { return m_value; }
    std::int32_t getResourceType() const { return m_resourceType; }
    // The block kind the task is about; none for DPC_NO_RESOURCE.
    std::optional<BlockKind> getBlockKind() const { return toBlockKind(m_resourceType); }
    std::int32_t getNumParticipants() const { return static_cast<std::int32_t>(m_participants.size()); }
    bool isParticipant(std::uint8_t playerId) const { return m_participants.count(playerId) != 0; }
    bool isEnded() const { return m_ended; }
    bool isFinished() const { return m_finished; }
    // Seconds left on the countdown; -1 until somebody completes.
    float getRemaining() const { return m_remaining; }

    // player id, score: raised on the update after each completion.
    tamsic::util::Signal<std::uint8_t, std::int32_t> missionCompleted;

protected:
    virtual void onPlayerAdded(ServerPlayer& player);

    // At least one combo of each of the two kinds and none of another.
    static bool holdsOnlyBoth(const ComboList& combos, BlockKind first, BlockKind second);
    // The common check of the kinds: the player has started, has a board and has not completed.
    bool mayCount(const ServerPlayer& player) const;
    void setValue(std::int32_t value) { m_value = value; }
    GameServer& getServer() const { return *m_server; }
    // Every participant who is still in the game.
    std::vector<ServerPlayer*> participantsInGame() const;

    // What the report of one explosion says besides its combos: whether they moved the mission on
    // (by their blocks, by their lines), whether the progress starts over, whether the lines are
    // shown, and the count shown with it (-1 for none).
    struct ComboReport {
        bool progress = false;
        bool lineProgress = false;
        bool reset = false;
        bool linesShown = false;
        std::int32_t count = -1;
    };

    // The progress report of one explosion, to that player alone.
    void sendPlayerCombo(const ServerPlayer& player, const ComboList& combos, std::int32_t chainStep,
        const ComboReport& report);
    // What the report of a finished sequence says besides its waves: whether it moved the mission on
    // and whether the progress starts over.
    struct ProgressReport {
        bool progress = false;
        bool reset = false;
    };

    // The progress report of a finished sequence.
    void sendPlayerProgress(const ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount,
        const ProgressReport& report);

private:
    void dropParticipant(std::uint8_t playerId);
    void sendCountdown(std::int32_t seconds);
    tamsic::network::NetworkMessage missionStartedMessage() const;

    std::int32_t m_value;
    std::int32_t m_resourceType;
    GameServer* m_server;
    std::vector<std::uint8_t> m_completedPlayers;
    std::map<std::uint8_t, tamsic::util::ConnectionList> m_participants;
    bool m_ended = false;
    std::int32_t m_missionType;
    bool m_finished = false;
    float m_countdownDuration;
    float m_remaining = -1.0f;
    std::vector<std::uint8_t> m_startedPlayers;
    std::map<std::uint8_t, std::int32_t> m_pendingCompletions;
};

} // namespace qv
