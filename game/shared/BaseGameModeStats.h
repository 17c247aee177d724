#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class GameNetBase;
class Player;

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

// The round statistics of a match, the record both sides share with its wire form. The host's object
// keeps one record per player, reads the host's players and listens to the damage it reports,
// computes the places when the round ends and writes everything into the round-end message; a
// client's object (no owner) only reads that message.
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
    // Computes the round's results first, then writes the statistics block.
    void write(tamsic::network::NetworkMessage& message);
    // Reads a statistics block. A block whose record count the payload or a game cannot hold is
    // refused whole: false, one Error line, nothing changed.
    [[nodiscard]] bool read(const tamsic::network::NetworkMessage& message);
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
    // The statistics block is written and read through overrides, which cannot be templates: they
    // take the direction it goes in as one of these, and visit it with their fields.
    using BlockStream = std::variant<RecordWriter*, RecordReader*>;

    // The statistics block, written or read: the round count, the rounds, the record count, then each
    // record's id, record and score pair. Reading refuses a block as read() says (false).
    [[nodiscard]] virtual bool serialize(BlockStream stream);
    // One player's record, written or read; a record read is waiting.
    virtual void serializePlayerRecord(std::uint8_t id, BlockStream stream);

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
    // The fewest bits one entry of the block takes; the reader bounds the record count by it.
    virtual std::size_t minEntryBits() const;

private:
    template <RecordStream Stream>
    bool serializeBlock(Stream& stream);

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
