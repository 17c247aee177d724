/*
 * Compares a missile's state with the one last sent, field by field, to decide whether it must be
 * sent again.
 */
#include "game/shared/MissileState.h"

namespace qv {

bool MissileStateBlock::differsForSend(const MissileStateBlock& sent) const
{
    // Floats are compared exactly, so the slightest change of travel time counts.
    return boosted != sent.boosted || zapCount != sent.zapCount || defenseHits != sent.defenseHits
        || reflectable != sent.reflectable || reversed != sent.reversed || perfectHit != sent.perfectHit
        || reflected != sent.reflected || travelTime != sent.travelTime || curveExponent != sent.curveExponent
        || paused != sent.paused;
}

} // namespace qv
