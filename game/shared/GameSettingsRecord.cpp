/*
 * Passes the settings field by field through one function for writing, reading and describing, so
 * the order of the calls is the wire layout.
 */
#include "game/shared/GameSettingsRecord.h"

#include "game/shared/RecordStream.h"

namespace qv {

template <RecordStream Stream>
bool GameSettingsRecord::serialize(Stream& stream)
{
    stream.field("gameModeType", gameModeType);
    stream.field("modifiers", modifiers);
    stream.field("singlePlayerGame", singlePlayerGame);
    stream.field("hasBots", hasBots);
    stream.field("settingValue", settingValue);
    stream.list("settingList", settingList, MAX_SETTING_LIST);
    // The board block, 24 bytes: every board of the match is built with it.
    stream.field("boardWidth", board.width);
    stream.field("boardHeight", board.height);
    stream.field("comboSize", board.numElementsToCombo);
    stream.field("fallSpeed", board.fallSpeed);
    stream.field("starTime", board.starElementDuration);
    // The flag travels as a whole byte: after 20 bytes of board fields, it and three of padding
    // make 24. Any nonzero byte reads as true.
    auto chains = static_cast<std::uint8_t>(board.chainsEnabled ? 1 : 0);
    stream.field("chains", chains);
    board.chainsEnabled = chains != 0;
    stream.padding("blockEnd", 3);
    return stream.isValid();
}

// The template's body is visible only here, so a further stream type needs its own line.
template bool GameSettingsRecord::serialize(RecordWriter&);
template bool GameSettingsRecord::serialize(RecordReader&);
template bool GameSettingsRecord::serialize(RecordDescriber&);

} // namespace qv
