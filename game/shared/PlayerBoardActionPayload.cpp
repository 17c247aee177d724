/*
 * Passes a board action through a writer, reader or describer with one routine: action number and
 * checksum first, then at most one record, picked by the number.
 */
#include "game/shared/PlayerBoardActionPayload.h"

#include "game/shared/RecordStream.h"

namespace qv {

template <RecordStream Stream>
bool PlayerBoardActionPayload::serialize(Stream& stream)
{
    stream.field("action", action, atMost(static_cast<std::uint8_t>(LAST_BOARD_ACTION_CODE)),
        "action that names no action");
    // Stops before an unaccepted number is turned into the code that picks the record.
    if (!stream.isValid())
        return false;
    stream.field("checksum", checksum);
    const auto code = static_cast<BoardActionCode>(action);
    // Both records need the board's bounds before they are streamed, since their lines and cells
    // are checked against them.
    move.bounds = bounds;
    region.bounds = bounds;
    stream.optional("move", code == BoardActionCode::Move, [&] { stream.record("move", move); });
    stream.optional("star", code == BoardActionCode::StarElement, [&] { stream.record("star", star); });
    stream.optional("region", code == BoardActionCode::StarGenerator, [&] { stream.record("region", region); });
    stream.optional("lock", code == BoardActionCode::Locked, [&] { stream.record("lock", lock); });
    stream.optional("fill", code == BoardActionCode::Fill, [&] { stream.record("fill", fill); });
    return stream.isValid();
}

// The template's body is in this file, so each stream type used elsewhere needs its instantiation
// here.
template bool PlayerBoardActionPayload::serialize(RecordWriter&);
template bool PlayerBoardActionPayload::serialize(RecordReader&);
template bool PlayerBoardActionPayload::serialize(RecordDescriber&);

} // namespace qv
