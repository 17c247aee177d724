/*
 * Moves a cursor along its segment, keeping its parameter and arc length in step.
 */
#include "game/client/abilityvisuals/SplineCursor.h"

#include "game/client/abilityvisuals/Spline.h"

#include <algorithm>

namespace qv {

void SplineCursor::advanceTo(double newT)
{
    if (node->next == nullptr) {
        length = node->cumulativeLength;
        t = 0.0;
        return;
    }
    // Must run before t changes, as it measures from the old t. newT may lie slightly outside 0..1
    // during the search.
    length += spline->getSegmentLength(*node, t, newT);
    t = newT;
}

void SplineCursor::updatePosition()
{
    t = std::clamp(t, 0.0, 1.0);
    position = Spline::getSegmentPoint(*node, t);
}

tamsic::util::Vector3d SplineCursor::getDirection() const
{
    // At either end the derivative equals the node's tangent.
    if (t >= 0.9999 && node->next != nullptr)
        return node->next->tangent;
    if (t <= 0.0001 || node->next == nullptr)
        return node->tangent;
    return Spline::getSegmentDerivative(*node, t);
}

} // namespace qv
