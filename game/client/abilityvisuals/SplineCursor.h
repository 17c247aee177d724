#pragma once

#include "engine/core/Vector3.h"

namespace qv {

class Spline;
struct SplineNode;

// One place on a spline: the segment it is on (its start node), the parameter within it and the arc
// length there. Moving it integrates only the stretch moved over.
struct SplineCursor {
    tamsic::util::Vector3d position;
    tamsic::util::Vector3d derivative;
    double t = 0.0;
    const Spline* spline = nullptr;
    const SplineNode* node = nullptr;
    double length = 0.0;

    // Adds the arc length from t to newT (negative when moving back) and moves to newT.
    void advanceTo(double newT);
    void updatePosition();
    // The flight direction here, not normalised: the node tangents at the segment's ends.
    tamsic::util::Vector3d getDirection() const;
};

} // namespace qv
