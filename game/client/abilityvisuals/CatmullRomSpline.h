#pragma once

#include "game/client/abilityvisuals/Spline.h"

namespace qv {

// A spline through its points whose tangents follow from the neighbours: half the chord between
// them inside, one-sided at both ends, unscaled by segment length.
class CatmullRomSpline : public Spline {
public:
    CatmullRomSpline(const tamsic::util::Vector3d& firstPoint, double tolerance, std::int32_t iterationLimit);

    // The given tangent is ignored: the tangents are computed from the points.
    void addPoint(const tamsic::util::Vector3d& position, const tamsic::util::Vector3d& tangent) override;
    void addPoint(const tamsic::util::Vector3d& position);
};

} // namespace qv
