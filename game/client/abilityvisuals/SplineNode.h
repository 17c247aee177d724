#pragma once

#include "engine/core/Vector3.h"

namespace qv {

// One control point of a spline: the Hermite tangent there and the arc length from the first point.
struct SplineNode {
    tamsic::util::Vector3d position;
    tamsic::util::Vector3d tangent;
    SplineNode* next = nullptr;
    SplineNode* previous = nullptr;
    double cumulativeLength = 0.0;
};

} // namespace qv
