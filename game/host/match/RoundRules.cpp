#include "game/host/match/RoundRules.h"

#include "engine/core/ConfigFile.h"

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
    out.starDuration = rules.getValue("BoardStarElementDuration", 10.0f);
    out.board.width = rules.getValue("BoardWidth", 6);
    out.board.height = rules.getValue("BoardHeight", 6);
    out.board.numElementsToCombo = rules.getValue("BoardNumElementsToCombo", 6);
    out.board.fallSpeed = rules.getValue("BoardFallSpeed", 0.15f);
    out.board.starElementDuration = out.starDuration;
    out.elementValue = rules.getValue("BoardElementValue", 100);
    out.board.chainsEnabled = rules.getValue("BoardChainsEnabled", true);
    out.lineComboMultiplier = rules.getValue("BoardLineComboMultiplier", 2.0f);
    return out;
}

} // namespace qv
