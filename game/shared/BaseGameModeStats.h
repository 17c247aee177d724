#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <map>
#include <string>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class GameNetBase;
class Player;
enum class RoundStatsForm : std::uint8_t;
template <RoundStatsForm FORM>
struct RoundEndedPayload;

// The host's report of one hit: attacker id, target id, health damage, health after the hit, shield
// damage, shield after it.
using DamageSignal = tamsic::util::Signal<std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// One player's result of the current round.
struct PlayerRecord {
    std::wstring name = L"InvalidName";
    std::int32_t city = -1;
    // 1 is the best place; -1 until the round's results give him one.
    std::int32_t place = -1;
    std::int32_t reservedA = 0;
    std::int32_t reservedB = -1;
    // Takes part in the round: set when he declares himself ready.
    bool active = false;
    // Not on the wire: every record read from it is waiting.
    bool waiting = true;

    // Written or read; a record read has its name cleaned and is waiting.
    template <RecordStream Stream>
    void serialize(Stream& stream);
};

// Two score values per player; the bots pick the highest-scoring target by them.
struct ScorePair {
    std::int32_t first = -1;
    std::int32_t second = 0;

    template <RecordStream Stream>
    void serialize(Stream& stream)
    {
        stream.field("first", first);
        stream.field("second", second);
    }
};

// The round statistics of a match, which both sides share. The host's object keeps one record per
// player, reads the host's players and listens to the damage it reports, computes the places when the
// round ends and puts everything in the round-end message (GameRoundEndedPayload.h); a client's object
// (no owner) only takes that message.
class BaseGameModeStats {
public:
    // A client's statistics: they only read what the host writes.
    BaseGameModeStats() = default;
    // The host's statistics: they read the owner's players, and the damage it reports reaches
    // onPlayerDamaged. Both must outlive this object.
    BaseGameModeStats(const GameNetBase& owner, DamageSignal& damaged);
    virtual ~BaseGameModeStats();

    BaseGameModeStats(const BaseGameModeStats&) = delete;
    BaseGameModeStats& operator=(const BaseGameModeStats&) = delete;

    virtual void startGame(std::int32_t rounds);
    virtual void endGame() {}
    virtual void startRound();
    // Host only: stores every recorded player's current city.
    virtual void endRound();
    // Computes the round's results first, then makes the round-end message of every record.
    tamsic::network::NetworkMessage roundEndedMessage();
    // Takes a round-end message whole when it reads whole and valid, each part naming a player of the
    // game once; otherwise nothing changes and the reader says why.
    [[nodiscard]] virtual RecordReader readRoundEnded(
        const tamsic::network::NetworkMessage& message, const GameNetBase& game);
    virtual void addPlayer(const Player& player);
    virtual void removePlayer(const Player& player);
    virtual void onPlayerReady(const Player& player);
    virtual void calculateRoundResults() {}
    // attacker id, target id, health damage, health after the hit, shield damage, shield after it
    virtual void onPlayerDamaged(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
    {
    }

    // False when the id has none.
    bool getPlayerRecord(std::uint8_t id, PlayerRecord& record) const;
    bool getPlayerScore(std::uint8_t id, ScorePair& score) const;

    std::int32_t getRounds() const { return m_rounds; }
    std::int32_t getRoundCount() const { return m_roundCount; }
    bool isGameActive() const { return m_gameActive; }
    bool isRoundEnded() const { return m_roundEnded; }
    std::size_t getNumRecords() const { return m_records.size(); }

protected:
    // The round-end message of this mode's form.
    virtual tamsic::network::NetworkMessage writeRoundEnded();
    // The round-end payload of every record: the header, then each id's record and score pair, made
    // when it has none.
    template <RoundStatsForm FORM>
    RoundEndedPayload<FORM> roundEnded();
    // Takes the header, and each player's record and score pair, of a payload read whole.
    template <RoundStatsForm FORM>
    void take(const RoundEndedPayload<FORM>& payload);

    // The host's players; none on a client.
    const GameNetBase* getOwner() const { return m_owner; }
    // The record of that id, made when it has none.
    PlayerRecord& record(std::uint8_t id) { return m_records[id]; }
    // The score pair of that id, made when it has none.
    ScorePair& score(std::uint8_t id) { return m_scores[id]; }
    const std::map<std::uint8_t, PlayerRecord>& records() const { return m_records; }
    void setHeader(std::int32_t roundCount, std::int32_t rounds)
    {
        m_roundCount = roundCount;
        m_rounds = rounds;
    }

private:
    const GameNetBase* m_owner = nullptr;
    std::map<std::uint8_t, PlayerRecord> m_records;
    std::map<std::uint8_t, ScorePair> m_scores;
    std::int32_t m_rounds = 0;
    std::int32_t m_roundCount = 0;
    bool m_gameActive = false;
    bool m_roundEnded = false;
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
