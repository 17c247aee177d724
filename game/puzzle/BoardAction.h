#pragma once

#include "game/board/BoardChecksum.h"
#include "game/shared/BoardActionCode.h"

#include <cstdint>
#include <string>

namespace qv {

class Board;
class GameClientLink;
class Player;
class ServerBoardHooks;
struct PlayerBoardActionPayload;

// Whether a star action adds its star or star region, or takes it away again.
enum class StarChange : std::uint8_t { Remove, Add };

// One change a player makes to his own board. The client executes it on its board at once and sends
// it to the host with the checksum of the result; the host replays it on its copy of that board and
// compares checksums. Actions run only on an idle board (see BoardActionQueue), so both copies meet
// every action at the same rest point.
class BoardAction {
public:
    virtual ~BoardAction() = default;

    // With a game client this is the client's own board: apply, then send. Without one this is the
    // host's copy: apply, compare with the client's checksum, then the host's own step (hooks).
    virtual void execute(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks) = 0;
    virtual const char* name() const = 0;
    virtual BoardActionCode code() const = 0;
    // Puts the action's own fields into the message's payload; an action without fields has none.
    virtual void putFields(PlayerBoardActionPayload& payload) const;

    std::int32_t getSequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(std::int32_t number) { m_sequenceNumber = number; }
    const BoardChecksum& getChecksum() const { return m_checksum; }
    void setChecksum(const BoardChecksum& checksum) { m_checksum = checksum; }

    // Logs one Error line per field that differs; nothing else follows from a difference.
    static void compareChecksums(const std::string& actionName, const BoardChecksum& server,
                                 const BoardChecksum& client, const std::wstring& playerName);

protected:
    BoardAction() = default;

    // The last step every action shares: the client sends itself with its board's checksum now,
    // the host compares its board's checksum with the one the client sent.
    void conclude(Board& board, GameClientLink* gameClient, const Player* player) const;

private:
    std::int32_t m_sequenceNumber = -1;
    BoardChecksum m_checksum{};
};

} // namespace qv
