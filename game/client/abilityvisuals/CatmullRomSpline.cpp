/*
 * Derives each node's tangent from its neighbours as points are appended. The newest node gets a
 * provisional one-sided tangent, which the next addPoint replaces with half the chord across it.
 */
#include "game/client/abilityvisuals/CatmullRomSpline.h"

namespace qv {
namespace {

tamsic::util::Vector3d halfChord(const tamsic::util::Vector3d& from, const tamsic::util::Vector3d& to)
{
    return {(to.x - from.x) / 2.0, (to.y - from.y) / 2.0, (to.z - from.z) / 2.0};
}

} // namespace

CatmullRomSpline::CatmullRomSpline(const tamsic::util::Vector3d& firstPoint, double tolerance, std::int32_t iterationLimit)
    : Spline(firstPoint, tolerance, iterationLimit)
{
}

void CatmullRomSpline::addPoint(const tamsic::util::Vector3d& position, const tamsic::util::Vector3d&) { addPoint(position); }

void CatmullRomSpline::addPoint(const tamsic::util::Vector3d& position)
{
    SplineNode& last = lastNode();
    const tamsic::util::Vector3d tangent = halfChord(last.position, position);
    if (last.previous != nullptr) {
        const SplineNode& before = *last.previous;
        // With points at x = 0, 4 and 10, adding 10 changes the middle tangent from 2 to 5 and
        // gives the new end 3.
        last.tangent = halfChord(before.position, position);
        // The new tangent bends the segment leading to this node, so its length is measured again.
        last.cumulativeLength = before.cumulativeLength + getSegmentLength(before, 0.0, 1.0);
    } else {
        last.tangent = tangent;
    }
    Spline::addPoint(position, tangent);
}

} // namespace qv
