#pragma once

#include "engine/core/Vector3.h"
#include "game/client/abilityvisuals/RombergIntegrator.h"
#include "game/client/abilityvisuals/SplineCursor.h"
#include "game/client/abilityvisuals/SplineNode.h"

#include <cstdint>
#include <deque>
#include <map>

namespace qv {

// A chain of cubic Hermite segments measured by arc length. The chain owns its nodes; the map from
// arc length to node only speeds up the search. A node's key is its length when it was appended and
// may go stale when a later append changes it, and several nodes may share a key (a point given
// twice), so the search always settles on the links, never on the keys.
class Spline {
public:
    Spline(const tamsic::util::Vector3d& firstPoint, double tolerance, std::int32_t iterationLimit);
    virtual ~Spline() = default;

    Spline(const Spline&) = delete;
    Spline& operator=(const Spline&) = delete;

    virtual void addPoint(const tamsic::util::Vector3d& position, const tamsic::util::Vector3d& tangent);

    // The last node's arc length from the first.
    double getLength() const { return m_last->cumulativeLength; }
    std::size_t getNodeCount() const { return m_nodes.size(); }
    const SplineNode& getFirstNode() const { return m_nodes.front(); }
    const SplineNode& getLastNode() const { return *m_last; }

    // The place at that arc length: a negative distance is 0 and one at or past the end is the end.
    SplineCursor getPositionAtDistance(double distance) const;

    static tamsic::util::Vector3d getSegmentPoint(const SplineNode& a, double t);
    static tamsic::util::Vector3d getSegmentDerivative(const SplineNode& a, double t);
    // The arc length of the segment starting at a, from t = from to t = to.
    double getSegmentLength(const SplineNode& a, double from, double to) const;

protected:
    SplineNode& lastNode() { return *m_last; }

private:
    SplineCursor cursorAtEnd() const;
    void refinePosition(SplineCursor& cursor, double distance) const;

    std::deque<SplineNode> m_nodes;
    SplineNode* m_last = nullptr;
    std::multimap<double, const SplineNode*> m_nodeMap;
    mutable RombergIntegrator m_integrator;
};

} // namespace qv
