/*
 * Holds the table of curves that missiles fly and the distances at which cities launch and are
 * hit. loadCurves and loadCityCurveDistances fill it from files and have to run before the lookups
 * find anything. For a flight, routeBetween turns two islands into a distance and a mirror flag,
 * and buildFlightCurve samples a curve of that distance into a new spline. The jammed and
 * black-hole curves need no mirroring, so they are resampled once at loading and the same splines
 * are handed out each time.
 */
#include "game/client/abilityvisuals/AttackCurves.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "game/cities/CityDefParser.h"
#include "game/shared/CityId.h"
#include "platform/os/FileSystem.h"

#include <cstdlib>
#include <stdexcept>

namespace qv {
namespace {

constexpr double FLIGHT_TOLERANCE = 0.1;
constexpr std::int32_t FLIGHT_ITERATION_LIMIT = 10;
constexpr std::int32_t RESAMPLE_STEPS = 100;
constexpr std::int32_t FLIGHT_POINTS = 100;
constexpr CityId CURVE_CITIES[] = {CityId::FollyRoger, CityId::MonsterMansion, CityId::TutorialBot, CityId::EasyBot};

tamsic::util::Vector3d toDouble(const tamsic::util::Vector3& v, bool mirrored)
{
    // Mirroring only flips the sign of x, so one curve file serves flights to either side.
    return {mirrored ? -static_cast<double>(v.x) : static_cast<double>(v.x), v.y, v.z};
}

// Any variant may be left out of the data: a missing file only shrinks the choice, without a word.
std::shared_ptr<AttackCurve> loadCurve(const std::string& path)
{
    // Tested before load, which would log a line even for a path that is not there.
    if (!platform::os::isFile(path))
        return nullptr;
    auto curve = std::make_shared<AttackCurve>();
    if (!curve->load(path))
        return nullptr;
    return curve;
}

} // namespace

AttackCurves& AttackCurves::shared()
{
    // Built on the first call and kept until the program ends.
    static AttackCurves curves;
    return curves;
}

std::shared_ptr<Spline> resampleCurve(const AttackCurve& curve)
{
    auto spline =
        std::make_shared<CatmullRomSpline>(toDouble(curve.getPosition(0.0f), false), FLIGHT_TOLERANCE, FLIGHT_ITERATION_LIMIT);
    // The last step is 99 / 100, so the curve stops just short of its end, unlike in
    // buildFlightCurve.
    for (std::int32_t i = 0; i < RESAMPLE_STEPS; ++i)
        spline->addPoint(toDouble(curve.getPosition(static_cast<float>(i) / RESAMPLE_STEPS), false));
    return spline;
}

void AttackCurves::loadCurves(const std::string& folder)
{
    m_curves.clear();
    m_jammedCurves.clear();
    m_blackHoleCurve.reset();
    for (std::int32_t distance = 1; distance <= 3; ++distance) {
        for (std::int32_t variant = 1; variant <= VARIANTS; ++variant) {
            const std::string path =
                folder + "curve" + std::to_string(distance) + "_" + std::to_string(variant) + ".crv";
            // Only loaded curves are appended, so an index is not the file's variant number:
            // without curve2_1.crv, curve2_2.crv sits at index 0. A distance with no files gets no
            // entry at all.
            if (auto curve = loadCurve(path))
                m_curves[distance].push_back(std::move(curve));
        }
    }
    for (std::int32_t variant = 1; variant <= VARIANTS; ++variant) {
        if (auto curve = loadCurve(folder + "anti_missile_jammed_" + std::to_string(variant) + ".crv"))
            m_jammedCurves.push_back(resampleCurve(*curve));
    }
    if (auto curve = loadCurve(folder + "black_hole_curve.crv"))
        m_blackHoleCurve = resampleCurve(*curve);
}

void AttackCurves::loadCityCurveDistances(const std::string& folder)
{
    for (const CityId city : CURVE_CITIES) {
        const std::int32_t cityId = toWire(city);
        // File numbers start at 1, so city 0 reads location_1.loc and city 8 reads location_9.loc.
        const std::string path = folder + "location_" + std::to_string(cityId + 1) + ".loc";
        CityDef def;
        // The first failure ends the loop; cities read before it keep their entries until
        // clearCityCurveDistances.
        if (!CityDefParser::parseCityDef(path, def))
            throw std::runtime_error("Could not parse city definition file: " + path);
        m_cityDistances[cityId] = {def.m_curveLaunchDistance, def.m_curveCityHitDistance,
                                   def.m_curveCityHitDistanceShield};
    }
}

const std::vector<std::shared_ptr<AttackCurve>>& AttackCurves::getCurves(std::int32_t distance) const
{
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<std::shared_ptr<AttackCurve>> NONE;
    const auto found = m_curves.find(distance);
    return found == m_curves.end() ? NONE : found->second;
}

const CityCurveDistances* AttackCurves::getCityCurveDistances(std::int32_t cityId) const
{
    const auto found = m_cityDistances.find(cityId);
    // The pointer leads into the map and holds only until clearCityCurveDistances.
    return found == m_cityDistances.end() ? nullptr : &found->second;
}

IslandRoute AttackCurves::routeBetween(std::int32_t launcherIsland, std::int32_t targetIsland)
{
    const std::int32_t offset = tamsic::util::slotOffset(launcherIsland, targetIsland);
    // The same slot has no distance of its own and takes the curves of distance 3, unmirrored.
    // Otherwise the sign picks the side: an offset of -2 gives distance 2, mirrored.
    if (offset == 0)
        return {3, false};
    return {std::abs(offset), offset < 0};
}

std::shared_ptr<Spline> AttackCurves::buildFlightCurve(std::int32_t launcherIsland, std::int32_t targetIsland,
                                                       std::int32_t& variant) const
{
    const IslandRoute route = routeBetween(launcherIsland, targetIsland);
    const auto& curves = getCurves(route.distance);
    if (curves.empty())
        return nullptr;
    const auto count = static_cast<std::int32_t>(curves.size());
    // Any index outside the list is redrawn, not just -1: a variant of 4 with three curves loaded
    // becomes 0, 1 or 2. The caller gets the drawn value back and can pass it again for the same
    // curve.
    if (variant < 0 || variant >= count)
        variant = tamsic::util::randomInt(0, count);
    const AttackCurve& curve = *curves[static_cast<std::size_t>(variant)];
    auto spline = std::make_shared<CatmullRomSpline>(toDouble(curve.getPosition(0.0f), route.mirrored),
                                                     FLIGHT_TOLERANCE, FLIGHT_ITERATION_LIMIT);
    // Dividing by 99 makes the last sample 99 / 99 = 1, so the flight reaches the curve's full
    // length. The start point goes in twice, once by the constructor and once at i = 0.
    for (std::int32_t i = 0; i < FLIGHT_POINTS; ++i)
        spline->addPoint(toDouble(curve.getPosition(static_cast<float>(i) / (FLIGHT_POINTS - 1)), route.mirrored));
    return spline;
}

std::shared_ptr<Spline> AttackCurves::pickJammedCurve() const
{
    if (m_jammedCurves.empty())
        return nullptr;
    const auto index = tamsic::util::randomInt(0, static_cast<std::int32_t>(m_jammedCurves.size()));
    // This is the shared spline itself, not a copy, so a change made through it would show in
    // every flight that uses it.
    return m_jammedCurves[static_cast<std::size_t>(index)];
}

} // namespace qv
