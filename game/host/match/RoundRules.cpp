#include "game/host/match/RoundRules.h"

#include "engine/core/ConfigFile.h"
#include "game/board/Board.h"

#include <algorithm>

namespace qv {

RoundRules RoundRules::read(const tamsic::util::ConfigFile& rules)
{
    RoundRules out;
    out.startHealth = std::clamp(rules.getValue("StartHealth", 100), 1, 100);
    out.startShield = std::clamp(rules.getValue("StartShield", 100), 0, 100);
    out.startResources[0] = std::clamp(rules.getValue("StartResourcesAttack", 0), 0, START_RESOURCE_MAX);
    out.startResources[1] = std::clamp(rules.getValue("StartResourcesBoost", 0), 0, START_RESOURCE_MAX);
    out.startResources[2] = std::clamp(rules.getValue("StartResourcesDefense", 0), 0, START_RESOURCE_MAX);
    out.startResources[3] = std::clamp(rules.getValue("StartResourcesDisrupt", 0), 0, START_RESOURCE_MAX);
    // A round's reset carries whole seconds, so a star lasts a second at the least, and at the most as
    // long as a permanent star. The board's own default is the one default.
    out.board.starElementDuration = rules.getValueInRange(
        "BoardStarElementDuration", out.board.starElementDuration, 1.0f, Board::PERMANENT_STAR_DURATION);
    // Each board value is held to what a board runs with: one it cannot use is refused here, with the
    // file's out-of-range line, rather than by every board built with it.
    out.board.width = rules.getValueInRange("BoardWidth", 6, 1, Board::MAX_SIDE);
    out.board.height = rules.getValueInRange("BoardHeight", 6, 1, Board::MAX_SIDE);
    // A combo larger than the board could never be made.
    const std::int32_t cells = out.board.width * out.board.height;
    out.board.numElementsToCombo = rules.getValueInRange("BoardNumElementsToCombo", std::min(6, cells), 1, cells);
    out.board.fallSpeed = rules.getValueInRange("BoardFallSpeed", 0.15f, Board::MIN_FALL_SPEED, Board::MAX_FALL_SPEED);
    out.elementValue = rules.getValue("BoardElementValue", 100);
    out.board.chainsEnabled = rules.getValue("BoardChainsEnabled", true);
    out.lineComboMultiplier = rules.getValue("BoardLineComboMultiplier", 2.0f);
    return out;
}

} // namespace qv
