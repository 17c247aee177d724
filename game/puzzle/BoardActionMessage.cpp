/*
 * Carries board actions over the network as a PlayerBoardActionPayload. write() stores the
 * action's code and the checksum and lets the action add its own fields; read() checks a message
 * against the board's size, has makeAction() build the matching action and gives it the client's
 * checksum, which BoardAction::conclude() compares later on the host.
 */
#include "game/puzzle/BoardActionMessage.h"

#include "engine/network/NetworkMessage.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"
#include "game/shared/ClientRequest.h"
#include "game/shared/PlayerBoardActionPayload.h"
#include "game/shared/RecordStream.h"

namespace qv {

using tamsic::network::NetworkMessage;

namespace {

StarChange starChange(bool add)
{
    return add ? StarChange::Add : StarChange::Remove;
}

// Takes from the payload the part that belongs to the action code and leaves the rest unread. A
// code without a case ends at the null pointer, which read() passes on.
std::shared_ptr<BoardAction> makeAction(const PlayerBoardActionPayload& payload, const Board& board)
{
    switch (static_cast<BoardActionCode>(payload.action)) {
    case BoardActionCode::Move:
        return std::make_shared<BoardMoveAction>(payload.move.row ? Board::Axis::Row : Board::Axis::Column,
                                                 payload.move.amount, payload.move.index);
    case BoardActionCode::Explode: return std::make_shared<BoardExplodeAction>();
    case BoardActionCode::StarElement:
        return std::make_shared<StarElementAction>(starChange(payload.star.add), payload.star.element);
    case BoardActionCode::StarGenerator:
        return std::make_shared<StarGeneratorAction>(starChange(payload.region.add), payload.region.column,
                                                     payload.region.row, payload.region.cell);
    case BoardActionCode::Locked: return std::make_shared<BoardLockedAction>(nullptr, payload.lock.axis);
    case BoardActionCode::Fill: return std::make_shared<BoardFillAction>(board.getSeed(), payload.fill.time);
    case BoardActionCode::ClearStars: return std::make_shared<ClearStarsAction>();
    case BoardActionCode::PoisonElement: return std::make_shared<PoisonElementAction>();
    }
    return nullptr;
}

} // namespace

NetworkMessage BoardActionMessage::write(const BoardAction& action, const BoardChecksum& checksum)
{
    PlayerBoardActionPayload payload;
    payload.action = static_cast<std::uint8_t>(action.code());
    payload.checksum = checksum;
    // Actions without fields of their own inherit an empty putFields(), which leaves the payload's
    // other parts at their defaults.
    action.putFields(payload);
    return makeMessage(payload);
}

std::shared_ptr<BoardAction> BoardActionMessage::read(const NetworkMessage& message, const Board& board)
{
    PlayerBoardActionPayload payload;
    // The bounds must be in place before the message is read, because values the board cannot take
    // are refused during that read. They come from the host's own board, not from the client.
    payload.bounds = BoardBounds{.width = board.getWidth(), .height = board.getHeight()};
    if (!readClientRequest(message, payload, "BoardActionMessage::read()"))
        return nullptr;
    std::shared_ptr<BoardAction> action = makeAction(payload, board);
    if (action)
        action->setChecksum(payload.checksum);
    return action;
}

} // namespace qv
