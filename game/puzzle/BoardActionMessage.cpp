#include "game/puzzle/BoardActionMessage.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/GameMessages.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/board/BoardLock.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace qv {

using tamsic::network::NetworkMessage;

namespace {

// The game fills boards at once or over a few seconds. A longer fill is no fill the game makes: on
// the host's copy it would only keep the board busy and hold back every later action of that player.
constexpr float MAX_FILL_TIME = 60.0f;

constexpr std::size_t HEADER_BITS = 8 + 8 * BoardActionMessage::CHECKSUM_BYTES;

// The bits of each code's own fields, to refuse a message that is cut short before reading it.
constexpr std::array<std::size_t, 8> FIELD_BITS = {1 + 32 + 32, 0, 1 + 32, 1 + 32 * 3, 32, 32, 0, 0};

std::shared_ptr<BoardAction> refuse(const char* what, std::int32_t code)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, "BoardActionMessage::read() - dropped board action with code ", code,
                      ": ", what);
    return nullptr;
}

bool isLineLength(std::int32_t amount, std::int32_t length)
{
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(amount));
    return magnitude >= 1 && magnitude <= length;
}

bool isCell(const Board& board, std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < board.getWidth() && y >= 0 && y < board.getHeight();
}

bool isRegionOrigin(const Board& board, std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < board.getWidth() - 1 && y >= 0 && y < board.getHeight() - 1;
}

bool isPackedCell(const Board& board, std::int32_t packedCell)
{
    return packedCell == -1 ||
           (packedCell >= 0 && packedCell <= 0xFFFF && isCell(board, packedCell >> 8, packedCell & 0xFF));
}

std::shared_ptr<BoardAction> readMove(const NetworkMessage& message, const Board& board, std::int32_t code)
{
    const bool isRow = message.readBool();
    const std::int32_t index = message.readInt32();
    const std::int32_t amount = message.readInt32();
    const std::int32_t lines = isRow ? board.getHeight() : board.getWidth();
    const std::int32_t lineLength = isRow ? board.getWidth() : board.getHeight();
    if (index < 0 || index >= lines)
        return refuse("slide index outside the board", code);
    if (!isLineLength(amount, lineLength))
        return refuse("slide amount of zero or longer than the line", code);
    return std::make_shared<BoardMoveAction>(isRow ? Board::Axis::Row : Board::Axis::Column, amount, index);
}

std::shared_ptr<BoardAction> readStarElement(const NetworkMessage& message, std::int32_t code)
{
    const bool add = message.readBool();
    const std::int32_t elementId = message.readInt32();
    if (elementId < 0)
        return refuse("negative element id", code);
    return std::make_shared<StarElementAction>(add ? StarChange::Add : StarChange::Remove, elementId);
}

std::shared_ptr<BoardAction> readStarGenerator(const NetworkMessage& message, const Board& board, std::int32_t code)
{
    const bool add = message.readBool();
    const std::int32_t x = message.readInt32();
    const std::int32_t y = message.readInt32();
    const std::int32_t packedCell = message.readInt32();
    if (add && !isRegionOrigin(board, x, y))
        return refuse("star region outside the board", code);
    if (!add && !(x == -1 && y == -1) && !isRegionOrigin(board, x, y))
        return refuse("completed star region outside the board", code);
    if (!isPackedCell(board, packedCell))
        return refuse("star region cell outside the board", code);
    return std::make_shared<StarGeneratorAction>(add ? StarChange::Add : StarChange::Remove, x, y, packedCell);
}

std::shared_ptr<BoardAction> readLocked(const NetworkMessage& message, std::int32_t code)
{
    const std::int32_t axis = message.readInt32();
    if (!isValidLockAxis(axis))
        return refuse("unknown lock axis", code);
    return std::make_shared<BoardLockedAction>(nullptr, axis);
}

std::shared_ptr<BoardAction> readFill(const NetworkMessage& message, const Board& board, std::int32_t code)
{
    const float fillTime = message.readFloat();
    if (!std::isfinite(fillTime) || fillTime < 0.0f || fillTime > MAX_FILL_TIME)
        return refuse("fill time outside 0 to 60 seconds", code);
    return std::make_shared<BoardFillAction>(board.getSeed(), fillTime);
}

} // namespace

NetworkMessage BoardActionMessage::write(const BoardAction& action, const BoardChecksum& checksum)
{
    NetworkMessage message(msg::Game_PlayerBoardAction, 0, 0, nullptr, 0);
    message.writeInt8(static_cast<std::int8_t>(action.code()));
    writeChecksum(message, checksum);
    action.writeFields(message);
    return message;
}

std::shared_ptr<BoardAction> BoardActionMessage::read(const NetworkMessage& message, const Board& board)
{
    message.setReadPosition(0);
    const std::size_t availableBits = static_cast<std::size_t>(message.getDataSize()) * 8;
    if (availableBits < HEADER_BITS)
        return refuse("message too short", -1);

    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the code is a signed byte; a negative one is refused below
    const std::int32_t code = message.readInt8();
    if (code < 0 || code >= static_cast<std::int32_t>(FIELD_BITS.size()))
        return refuse("unknown code", code);
    if (availableBits < HEADER_BITS + FIELD_BITS[static_cast<std::size_t>(code)])
        return refuse("message too short", code);
    const BoardChecksum checksum = readChecksum(message);

    std::shared_ptr<BoardAction> action;
    switch (static_cast<BoardActionCode>(code)) {
    case BoardActionCode::Move: action = readMove(message, board, code); break;
    case BoardActionCode::Explode: action = std::make_shared<BoardExplodeAction>(); break;
    case BoardActionCode::StarElement: action = readStarElement(message, code); break;
    case BoardActionCode::StarGenerator: action = readStarGenerator(message, board, code); break;
    case BoardActionCode::Locked: action = readLocked(message, code); break;
    case BoardActionCode::Fill: action = readFill(message, board, code); break;
    case BoardActionCode::ClearStars: action = std::make_shared<ClearStarsAction>(); break;
    case BoardActionCode::PoisonElement: action = std::make_shared<PoisonElementAction>(); break;
    }
    if (action)
        action->setChecksum(checksum);
    return action;
}

void BoardActionMessage::writeChecksum(NetworkMessage& message, const BoardChecksum& checksum)
{
    const std::array<std::uint8_t, CHECKSUM_BYTES> bytes = checksum.toBytes();
    message.writeBytes(bytes.data(), bytes.size(), tamsic::network::LengthPrefix::None);
}

BoardChecksum BoardActionMessage::readChecksum(const NetworkMessage& message)
{
    std::array<std::uint8_t, CHECKSUM_BYTES> bytes{};
    message.readRaw(bytes.data(), bytes.size());
    return BoardChecksum::fromBytes(bytes);
}

} // namespace qv
