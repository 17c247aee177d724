#pragma once

#include "game/client/abilityvisuals/AttackCurve.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Where on its curve a flight starts and ends near a city, from the city's definition file.
struct CityCurveDistances {
    float launchDistance = 0.0f;
    float hitDistance = 0.0f;
    float hitDistanceShield = 0.0f;
};

// How far apart two islands are (1..3) and whether the flight curve is mirrored to get there.
struct IslandRoute {
    std::int32_t distance = 3;
    bool mirrored = false;
};

// The attack curves every missile visual flies on: up to five curves per island distance, the
// interceptors' curves for flights without a missile to chase, the black-hole curve, and the three
// curve distances of the cities that have them. One set serves the whole program.
class AttackCurves {
public:
    static constexpr std::int32_t VARIANTS = 5;

    static AttackCurves& shared();

    // Reads "curve<distance>_<variant>.crv", "anti_missile_jammed_<variant>.crv" and
    // "black_hole_curve.crv" from the folder, replacing what was there; files that do not load are
    // left out.
    void loadCurves(const std::string& folder = "data/curves/");
    // Reads the curve distances of cities 0, 1, 8 and 9 from "location_<id + 1>.loc" in the folder;
    // a file that does not parse throws std::runtime_error "Could not parse city definition file: "
    // with its path.
    void loadCityCurveDistances(const std::string& folder = "data/locations/");
    void clearCityCurveDistances() { m_cityDistances.clear(); }

    const std::vector<std::shared_ptr<AttackCurve>>& getCurves(std::int32_t distance) const;
    const std::vector<std::shared_ptr<Spline>>& getJammedCurves() const { return m_jammedCurves; }
    std::shared_ptr<Spline> getBlackHoleCurve() const { return m_blackHoleCurve; }
    // Null for a city without distances.
    const CityCurveDistances* getCityCurveDistances(std::int32_t cityId) const;

    static IslandRoute routeBetween(std::int32_t launcherIsland, std::int32_t targetIsland);

    // A missile's own flight curve between the islands: 100 points sampled from the chosen curve of
    // their distance, mirrored when the route says so. A variant of -1 is drawn at random and
    // stored; null when the distance has no curve.
    std::shared_ptr<Spline> buildFlightCurve(std::int32_t launcherIsland, std::int32_t targetIsland,
                                             std::int32_t& variant) const;
    // A random interceptor curve; null when there is none.
    std::shared_ptr<Spline> pickJammedCurve() const;

private:
    std::map<std::int32_t, std::vector<std::shared_ptr<AttackCurve>>> m_curves;
    std::vector<std::shared_ptr<Spline>> m_jammedCurves;
    std::shared_ptr<Spline> m_blackHoleCurve;
    std::map<std::int32_t, CityCurveDistances> m_cityDistances;
};

// The file curve resampled at fractions i / 100 for i = 0 .. 99 after its start point (so the start
// appears twice and the end is its point at 0.99), coarser tolerance.
std::shared_ptr<Spline> resampleCurve(const AttackCurve& curve);

} // namespace qv
