/*
 * Ends a board action and checks that client and host agree on its result. With a game client,
 * conclude() sends the action and the checksum of the board; without one, it compares the board's
 * checksum with the one the action carries and logs the differences.
 */
#include "game/puzzle/BoardAction.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/puzzle/GameClientLink.h"
#include "game/shared/Player.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardActionMessage.h"

namespace qv {

using tamsic::util::LogLevel;

void BoardAction::putFields(PlayerBoardActionPayload&) const
{
}

void BoardAction::compareChecksums(const std::string& actionName, const BoardChecksum& server,
                                   const BoardChecksum& client, const std::wstring& playerName)
{
    const auto report = [&](const char* what, std::uint32_t serverValue, std::uint32_t clientValue) {
        if (serverValue == clientValue)
            return;
        tamsic::util::log(LogLevel::Error, actionName, "::execute() - Client/Server ", what, " mismatch! server: ",
                          serverValue, " - client: ", clientValue, ", player: ", playerName);
    };
    report("board block element checksum", server.blockCrc, client.blockCrc);
    report("star block element checksum", server.starCrc, client.starCrc);
    report("star region checksum", server.starRegionCrc, client.starRegionCrc);
    report("random seeed", server.seed, client.seed);
}

void BoardAction::conclude(Board& board, GameClientLink* gameClient, const Player* player) const
{
    // Taken at this point, so an action must have changed the board before it calls conclude();
    // otherwise the checksum would describe the board before the change.
    BoardChecksum now{};
    board.computeChecksum(now);
    if (gameClient != nullptr) {
        gameClient->send(BoardActionMessage::write(*this, now), BoardActionMessage::SEND_MODE);
        return;
    }
    // The host's checksum goes in as the server's side. A missing player is logged with an empty
    // name.
    compareChecksums(name(), now, m_checksum, player != nullptr ? player->getName() : std::wstring());
}

} // namespace qv
