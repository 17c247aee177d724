/*
 * Builds a curve point by point and finds the place at a given arc length. addPoint measures each
 * new segment and files its end node under the running total; getPositionAtDistance picks a
 * segment from that map, guesses the parameter and lets refinePosition solve for the exact one.
 * The const lookups share the mutable integrator and its work vectors, so two of them on one
 * spline must not overlap.
 */
#include "game/client/abilityvisuals/Spline.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {
namespace {

double speedOf(const tamsic::util::Vector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

Spline::Spline(const tamsic::util::Vector3d& firstPoint, double tolerance, std::int32_t iterationLimit)
    : m_integrator(tolerance, iterationLimit)
{
    // Nodes are linked by raw pointers, which holds because a deque's push_back leaves its
    // existing elements in place.
    m_nodes.push_back(SplineNode{firstPoint, {}, nullptr, nullptr, 0.0});
    m_last = &m_nodes.back();
    m_nodeMap.emplace(0.0, m_last);
}

void Spline::addPoint(const tamsic::util::Vector3d& position, const tamsic::util::Vector3d& tangent)
{
    SplineNode* const before = m_last;
    m_nodes.push_back(SplineNode{position, tangent, nullptr, before, 0.0});
    SplineNode* const node = &m_nodes.back();
    // The link has to be set before the length is measured: getSegmentLength returns 0 for a node
    // without a successor.
    before->next = node;
    m_last = node;
    node->cumulativeLength = before->cumulativeLength + getSegmentLength(*before, 0.0, 1.0);
    m_nodeMap.emplace(node->cumulativeLength, node);
}

tamsic::util::Vector3d Spline::getSegmentPoint(const SplineNode& a, double t)
{
    if (a.next == nullptr)
        return a.position;
    const SplineNode& b = *a.next;
    const double t2 = t * t;
    const double t3 = t2 * t;
    // The weights of the two positions and two tangents. At t = 0.5 they are 0.5 and 0.5 for the
    // positions, 0.125 and -0.125 for the tangents.
    const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    const double h10 = t3 - 2.0 * t2 + t;
    const double h01 = -2.0 * t3 + 3.0 * t2;
    const double h11 = t3 - t2;
    return {h00 * a.position.x + h10 * a.tangent.x + h01 * b.position.x + h11 * b.tangent.x,
            h00 * a.position.y + h10 * a.tangent.y + h01 * b.position.y + h11 * b.tangent.y,
            h00 * a.position.z + h10 * a.tangent.z + h01 * b.position.z + h11 * b.tangent.z};
}

tamsic::util::Vector3d Spline::getSegmentDerivative(const SplineNode& a, double t)
{
    if (a.next == nullptr)
        return a.tangent;
    const SplineNode& b = *a.next;
    const double t2 = t * t;
    // The two position weights have opposite derivatives, so one factor on a - b serves both. At t
    // = 0.5 it is -1.5, which points from a to b.
    const double p = 6.0 * t2 - 6.0 * t;
    const double ta = 3.0 * t2 - 4.0 * t + 1.0;
    const double tb = 3.0 * t2 - 2.0 * t;
    return {p * (a.position.x - b.position.x) + ta * a.tangent.x + tb * b.tangent.x,
            p * (a.position.y - b.position.y) + ta * a.tangent.y + tb * b.tangent.y,
            p * (a.position.z - b.position.z) + ta * a.tangent.z + tb * b.tangent.z};
}

double Spline::getSegmentLength(const SplineNode& a, double from, double to) const
{
    if (a.next == nullptr || from == to)
        return 0.0;
    // With to below from the result is negative, which lets a cursor move backwards by adding it.
    return m_integrator.integrate([&a](double t) { return speedOf(getSegmentDerivative(a, t)); }, from, to);
}

SplineCursor Spline::cursorAtEnd() const
{
    SplineCursor cursor;
    cursor.spline = this;
    cursor.position = m_last->position;
    cursor.length = m_last->cumulativeLength;
    // The end is given as t = 1 on the last segment, so the cursor's node still has a successor;
    // only a single-node chain yields a node without one.
    if (m_last->previous != nullptr) {
        cursor.node = m_last->previous;
        cursor.t = 1.0;
    } else {
        cursor.node = m_last;
        cursor.t = 0.0;
    }
    return cursor;
}

SplineCursor Spline::getPositionAtDistance(double distance) const
{
    // Clamping before the end test keeps a single node (total 0) away from the segment search.
    const double d = std::isnan(distance) ? 0.0 : std::max(distance, 0.0);
    if (d >= getLength())
        return cursorAtEnd();

    // Takes the last node whose key lies below d. With keys 0, 10 and 25, d = 16 finds 25 and
    // steps back to 10, for a guess of 6 / 15 = 0.4; d = 10 gives the first segment with a guess
    // of 1.
    auto entry = m_nodeMap.lower_bound(d);
    const SplineNode* node = entry == m_nodeMap.begin() ? &m_nodes.front() : std::prev(entry)->second;
    if (node->next == nullptr)
        node = node->previous;

    SplineCursor cursor;
    cursor.spline = this;
    cursor.node = node;
    cursor.length = node->cumulativeLength;
    const double span = node->next->cumulativeLength - node->cumulativeLength;
    // Equal points make a segment without length: start its search at its beginning.
    const double guess = span > 0.0 ? (d - node->cumulativeLength) / span : 0.0;
    cursor.advanceTo(guess);
    refinePosition(cursor, d);
    return cursor;
}

void Spline::refinePosition(SplineCursor& cursor, double d) const
{
    if (d <= 0.0) {
        cursor.node = &m_nodes.front();
        cursor.t = 0.0;
        cursor.length = 0.0;
        cursor.position = cursor.node->position;
        return;
    }
    if (d >= getLength()) {
        cursor = cursorAtEnd();
        return;
    }
    // The keys may have named the wrong segment, so the links decide. Stepping back, the old
    // node's length is the arc length at t = 1 of the one before, and so is read before the node
    // changes.
    while (d < cursor.node->cumulativeLength && cursor.node->previous != nullptr) {
        cursor.length = cursor.node->cumulativeLength;
        cursor.node = cursor.node->previous;
        cursor.t = 1.0;
    }
    if (d > cursor.node->next->cumulativeLength) {
        do {
            cursor.node = cursor.node->next;
            cursor.length = cursor.node->cumulativeLength;
            cursor.t = 0.0;
        } while (cursor.node->next->next != nullptr && cursor.node->next->cumulativeLength < d);
    }

    const SplineNode* const node = cursor.node;
    // The cursor's own length tells on which side the target lies. At t = 0.4 with a length of 17
    // and d = 16, the bracket is -0.01..0.41; the margin keeps a root at either end inside despite
    // integration error.
    const double lo = (cursor.length <= d ? cursor.t : 0.0) - 0.01;
    const double hi = (d < cursor.length ? cursor.t : 1.0) + 0.01;
    // Each probe moves the cursor itself, so only the stretch since the last probe is integrated.
    const auto arcLength = [&cursor, d](double t) {
        cursor.advanceTo(t);
        return cursor.length - d;
    };
    const auto speed = [node](double t) { return speedOf(getSegmentDerivative(*node, t)); };
    const std::optional<double> root = m_integrator.findRoot(arcLength, speed, lo, hi, cursor.t);
    double t = 0.0;
    if (root)
        t = *root;
    else
        t = (d - node->cumulativeLength) < (node->next->cumulativeLength - d) ? 0.0 : 1.0;
    // The search leaves the cursor at its last probe, not at the root, so it must be moved once
    // more before the position is computed.
    cursor.advanceTo(std::clamp(t, 0.0, 1.0));
    cursor.updatePosition();
}

} // namespace qv
