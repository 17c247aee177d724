/*
 * Checks attack curves from their text form to a missile's finished path. Text is parsed into a
 * length and a Catmull-Rom spline, the spline answers lookups by distance, and a set of curves
 * picks, mirrors and resamples one for a launcher and a target on a ring of six islands. Most
 * tests make their input in place; the last two read the shipped curve folder and compare it with
 * a globe layout built here. Fatal assertions guard a pointer or count before later lines rely on
 * it.
 */
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/scene/Entity.h"
#include "game/client/abilityvisuals/AttackCurves.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

using tamsic::util::Vector3;
using tamsic::util::Vector3d;

double distanceBetween(const Vector3d& a, const Vector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float distanceBetween(const Vector3& a, const Vector3& b) { return (a - b).length(); }

// The list must not be empty, because the first point goes to the constructor and the rest are
// appended. The caller has to keep the returned owner alive while it uses references or node
// pointers into the spline.
std::unique_ptr<CatmullRomSpline> splineThrough(std::initializer_list<Vector3d> points)
{
    auto spline = std::make_unique<CatmullRomSpline>(*points.begin(), 0.001, 10);
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        spline->addPoint(*point);
    return spline;
}

TEST(AttackCurve, ReadsLengthCountAndPointsSeparatedByAnyWhiteSpace)
{
    AttackCurve curve;
    // The third point is split over two lines (20, then 0 0), so line ends carry no meaning. Words
    // after the ninth coordinate are ignored.
    ASSERT_TRUE(curve.parse("30.5\t3\n0 0 0\r\n10 0 0   20\n0 0 trailing words", "spaced"));
    EXPECT_FLOAT_EQ(curve.getLength(), 30.5f);
    ASSERT_NE(curve.getSpline(), nullptr);
    EXPECT_EQ(curve.getSpline()->getNodeCount(), 3u);
    EXPECT_EQ(curve.getSpline()->getLastNode().position, (Vector3d{20, 0, 0}));
}

TEST(AttackCurve, AnUnreadableNumberAndEveryLaterOneCountAsZeroWithTheCountKept)
{
    AttackCurve curve;
    // Four points need twelve numbers. Reading stops at x, so the second point becomes (4, 5, 0),
    // and 7 8 9 are not picked up afterwards: the last two points are both (0, 0, 0).
    ASSERT_TRUE(curve.parse("12 4 1 2 3 4 5 x 7 8 9", "cut"));
    const Spline& spline = *curve.getSpline();
    EXPECT_EQ(spline.getNodeCount(), 4u);
    EXPECT_EQ(spline.getFirstNode().next->position, (Vector3d{4, 5, 0}));
    EXPECT_EQ(spline.getLastNode().position, (Vector3d{0, 0, 0}));
}

TEST(AttackCurve, BadFilesAreNotLoadedAndSayWhy)
{
    // Missing coordinates count as zero, so a short point list is no reason to refuse this text;
    // it is the count, one above the limit, that must be rejected.
    const std::string tooMany = "10 " + std::to_string(AttackCurve::MAX_POINTS + 1) + " 0 0 0 1 1 1";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no points", "10 0"},
        {"negative count", "10 -3 1 2 3"},
        {"zero length", "0 2 0 0 0 1 1 1"},
        {"negative length", "-4 2 0 0 0 1 1 1"},
        {"infinite length", "inf 2 0 0 0 1 1 1"},
        {"point not a number", "10 2 0 0 0 nan 1 1"},
        {"too many points", tooMany},
    };
    for (const auto& bad : cases) {
        // A fresh capture for each case keeps the count at exactly one warning per bad text.
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        AttackCurve curve;
        EXPECT_FALSE(curve.parse(bad.text, bad.name)) << bad.name;
        EXPECT_EQ(curve.getSpline(), nullptr) << bad.name;
        ASSERT_EQ(log.at(tamsic::util::LogLevel::Warning).size(), 1u) << bad.name;
        EXPECT_NE(log.at(tamsic::util::LogLevel::Warning)[0].find(L"Attack curve not loaded: "), std::wstring::npos);
    }
    AttackCurve missing;
    testsupport::LogCapture quiet(tamsic::util::LogLevel::Fatal);
    EXPECT_FALSE(missing.load("no_such_folder/curve.crv"));
}

TEST(Spline, CatmullRomTangentsAreOneSidedAtTheEndsAndCentralInside)
{
    const auto built = splineThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    const Spline& spline = *built;
    const SplineNode& first = spline.getFirstNode();
    // An end tangent is half the step to its one neighbour, (10 - 0) / 2 = 5. An inner tangent is
    // half the step between both neighbours, here (10, 10, 0) / 2.
    EXPECT_EQ(first.tangent, (Vector3d{5, 0, 0}));
    EXPECT_EQ(first.next->tangent, (Vector3d{5, 5, 0}));
    EXPECT_EQ(spline.getLastNode().tangent, (Vector3d{0, 5, 0}));
}

TEST(Spline, LookupsOnAStraightLineFollowTheArcLength)
{
    const auto built = splineThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    const Spline& spline = *built;
    EXPECT_NEAR(spline.getLength(), 30.0, 1e-3);
    // Distances outside the spline are held to its ends: -5 gives 0 and 45 gives 30. Even on a
    // straight line t is not proportional to distance in the outer segments, since the end tangent
    // is 5 and the inner one 10: t = 0.5 in the first segment lies at x = 4.375, not 5. The case
    // at 7.5 therefore needs a real arc length lookup.
    const struct {
        double distance;
        double x;
    } cases[] = {{0.0, 0.0}, {-5.0, 0.0}, {15.0, 15.0}, {7.5, 7.5}, {29.99, 29.99}, {30.0, 30.0}, {45.0, 30.0}};
    for (const auto& c : cases) {
        const SplineCursor cursor = spline.getPositionAtDistance(c.distance);
        EXPECT_NEAR(cursor.position.x, c.x, 2e-3) << c.distance;
        EXPECT_EQ(cursor.position.y, 0.0) << c.distance;
    }
    const SplineCursor end = spline.getPositionAtDistance(1e9);
    EXPECT_EQ(end.t, 1.0);
    // A cursor names the node its segment starts from, so the end of the spline is t = 1 on the
    // last segment, not t = 0 on the last node, which has no segment after it.
    EXPECT_EQ(end.node, spline.getLastNode().previous);
}

TEST(Spline, ASingleNodeIsTheAnswerForEveryDistance)
{
    const CatmullRomSpline spline(Vector3d{1, 2, 3}, 0.001, 10);
    EXPECT_EQ(spline.getLength(), 0.0);
    for (const double distance : {-10.0, -0.001, 0.0, 4.0}) {
        const SplineCursor cursor = spline.getPositionAtDistance(distance);
        EXPECT_EQ(cursor.position, (Vector3d{1, 2, 3})) << distance;
        EXPECT_EQ(cursor.node, &spline.getFirstNode());
    }
}

TEST(Spline, EqualPointsGiveAFinitePlace)
{
    // The first segment has no length at all, so dividing by it would give a value that is not
    // finite. The second also joins equal points, but its end tangent (5, 0, 0) makes it swing
    // back to about x = -0.74 and return, adding roughly 1.5 to the length. That is why the length
    // reached is compared with the distance, and x is merely required to be finite.
    const auto built = splineThrough({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 0}});
    const Spline& spline = *built;
    for (const double distance : {0.0, 0.5, 5.0, 9.0}) {
        const SplineCursor cursor = spline.getPositionAtDistance(distance);
        EXPECT_TRUE(std::isfinite(cursor.position.x)) << distance;
        EXPECT_NEAR(cursor.length, std::min(distance, spline.getLength()), 0.01) << distance;
    }
}

// A bend makes the keys of inner nodes stale (their lengths change when the next point arrives); a
// distance just past a key must still land on the segment that truly holds it.
TEST(Spline, DistancesNearStaleKeysLandOnTheSegmentThatHoldsThem)
{
    const auto built = splineThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 20, 5}});
    const Spline& spline = *built;
    // The walk leaves out both end nodes, so each key tested has a segment on either side. The
    // negative offset must land before the node and the positive ones after it.
    for (const SplineNode* node = spline.getFirstNode().next; node->next != nullptr; node = node->next) {
        for (const double offset : {-0.05, 0.001, 0.05}) {
            const double d = node->cumulativeLength + offset;
            const SplineCursor cursor = spline.getPositionAtDistance(d);
            EXPECT_LE(cursor.node->cumulativeLength, d + 1e-6);
            EXPECT_GE(cursor.node->next->cumulativeLength, d - 1e-6);
            EXPECT_NEAR(cursor.length, d, 0.01);
            EXPECT_LT(distanceBetween(cursor.position, Spline::getSegmentPoint(*cursor.node, cursor.t)), 1e-9);
        }
    }
}

TEST(Spline, DirectionsAtSegmentEndsAreTheNodeTangents)
{
    const auto built = splineThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    const Spline& spline = *built;
    const SplineNode& first = spline.getFirstNode();
    SplineCursor cursor{{}, {}, 0.0, &spline, &first, 0.0};
    EXPECT_EQ(cursor.getDirection(), first.tangent);
    // Close enough to 1, the cursor must return the next node's tangent exactly, not the slightly
    // different derivative at 0.99995. At 0.5 the derivative itself is expected.
    cursor.t = 0.99995;
    EXPECT_EQ(cursor.getDirection(), first.next->tangent);
    cursor.t = 0.5;
    EXPECT_EQ(cursor.getDirection(), Spline::getSegmentDerivative(first, 0.5));
}

// A resampled curve gives its start point twice; the chain keeps both nodes.
TEST(AttackCurves, AResampledCurveKeepsItsDoubledStartAndEndsAtNinetyNinePercent)
{
    AttackCurve curve;
    ASSERT_TRUE(curve.parse("20 3 0 0 0 10 0 0 20 0 0", "line"));
    const std::shared_ptr<Spline> resampled = resampleCurve(curve);
    // The start point plus samples at 0.00, 0.01 and so on up to 0.99 make 1 + 100 = 101 nodes.
    ASSERT_EQ(resampled->getNodeCount(), 101u);
    EXPECT_EQ(resampled->getFirstNode().next->position, resampled->getFirstNode().position);
    const Vector3 end = curve.getPosition(0.99f);
    EXPECT_NEAR(resampled->getLastNode().position.x, end.x, 1e-5);
    EXPECT_NEAR(resampled->getPositionAtDistance(10.0).position.x, 10.0, 0.2);
}

TEST(AttackCurves, IslandOffsetsGiveDistanceAndMirroring)
{
    // Distance is the shorter way round the ring: 0 to 4 is four steps forward, so two steps
    // mirrored, while 5 to 1 wraps forward in two steps unmirrored. Opposite islands are a tie
    // settled by the sign of target minus launcher, so 0 to 3 is plain and 3 to 0 mirrored. Equal
    // islands give distance 3, unmirrored.
    const struct {
        std::int32_t launcher;
        std::int32_t target;
        std::int32_t distance;
        bool mirrored;
    } cases[] = {{0, 4, 2, true}, {0, 3, 3, false}, {5, 1, 2, false}, {2, 2, 3, false},
                 {0, 1, 1, false}, {0, 5, 1, true}, {3, 0, 3, true}, {4, 0, 2, false}};
    for (const auto& c : cases) {
        const IslandRoute route = AttackCurves::routeBetween(c.launcher, c.target);
        EXPECT_EQ(route.distance, c.distance) << c.launcher << "->" << c.target;
        EXPECT_EQ(route.mirrored, c.mirrored) << c.launcher << "->" << c.target;
    }
}

TEST(AttackCurves, MissingVariantsShrinkTheChoiceAndEveryVariantIsEquallyLikely)
{
    const std::string folder = "curves_three_variants/";
    for (const char* name : {"curve1_1.crv", "curve1_2.crv", "curve1_3.crv"})
        ASSERT_TRUE(testsupport::writeDataFile(folder + name, "20 3 0 0 0 10 0 0 20 0 0"));
    AttackCurves curves;
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    curves.loadCurves(folder);
    EXPECT_TRUE(log.empty()) << "a missing file is skipped without a message";
    EXPECT_EQ(curves.getCurves(1).size(), 3u);
    EXPECT_TRUE(curves.getCurves(2).empty());
    EXPECT_TRUE(curves.getJammedCurves().empty());
    EXPECT_EQ(curves.getBlackHoleCurve(), nullptr);

    std::int32_t none = -1;
    EXPECT_EQ(curves.buildFlightCurve(0, 2, none), nullptr);

    tamsic::util::seedRandom(7);
    std::int32_t picks[3] = {};
    for (std::int32_t i = 0; i < 600; ++i) {
        // A variant of -1 asks for a random pick, which is written back through the reference, so
        // it has to be reset on each pass.
        std::int32_t variant = -1;
        ASSERT_NE(curves.buildFlightCurve(0, 1, variant), nullptr);
        ASSERT_GE(variant, 0);
        ASSERT_LT(variant, 3);
        ++picks[variant];
    }
    // 600 picks over three variants average 200 each with a standard deviation of about 11.5, so a
    // margin of 50 is wide, and the fixed seed makes the result repeatable.
    for (const std::int32_t count : picks)
        EXPECT_NEAR(count, 200, 50);

    std::int32_t preset = 2;
    const auto mirrored = curves.buildFlightCurve(1, 0, preset);
    EXPECT_EQ(preset, 2);
    ASSERT_EQ(mirrored->getNodeCount(), 101u);
    // Resampling alone would stop at 99 percent, near 19.8. A flight curve still has 101 nodes but
    // must reach the full 20, negated here because 1 to 0 is a mirrored route.
    EXPECT_NEAR(mirrored->getLastNode().position.x, -20.0, 1e-4);
}

TEST(AttackCurves, ACityFileThatDoesNotParseStopsTheLoad)
{
    AttackCurves curves;
    testsupport::LogCapture quiet(tamsic::util::LogLevel::Fatal);
    // Caught by hand so that the message can be compared too; it must name the first city file
    // that failed.
    try {
        curves.loadCityCurveDistances("no_locations_here/");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not parse city definition file: no_locations_here/location_1.loc");
    }
    EXPECT_EQ(curves.getCityCurveDistances(0), nullptr);
}

// The globe as the world view lays it out: six slots 60 degrees apart, each city turned onto its island
// and 50 units out, the city ring turned so the local player's city faces the camera; a missile's flight
// frame stands at the globe's centre turned towards the launching island.
class GlobeLayout {
public:
    explicit GlobeLayout(std::int32_t localSlot)
        : m_root(std::make_shared<tamsic::scene::Entity>()), m_cityNode(std::make_shared<tamsic::scene::Entity>())
    {
        using tamsic::scene::TransformSpace;
        m_root->setPosition({3.0f, -2.0f, -400.0f});
        m_cityNode->setParent(m_root);
        m_cityNode->rotate({0, 0, 1}, tamsic::util::slotAngle(localSlot), TransformSpace::Parent);
        for (std::int32_t slot = 0; slot < 6; ++slot) {
            auto city = std::make_shared<tamsic::scene::Entity>();
            city->setParent(m_cityNode);
            const float angle = -static_cast<float>(slot) / 6.0f * 2.0f * std::numbers::pi_v<float>;
            // The order matters: the city is turned about z, tilted by 30 degrees about its own x
            // axis, and only then moved 50 units along its turned y axis. Moving first would leave
            // it in the wrong place.
            city->rotate({0, 0, 1}, angle, TransformSpace::Local);
            city->rotate({1, 0, 0}, 0.5235988f, TransformSpace::Local);
            city->translate({0, 50, 0}, TransformSpace::Local);
            // Indexed by island, counted from the local player's slot: with local slot 2, slot 2
            // is island 0 and slot 1 is island 5. Adding 6 keeps the remainder from going
            // negative.
            m_cities[static_cast<std::size_t>((slot - localSlot + 6) % 6)] = city;
        }
    }

    Vector3 cityOnIsland(std::int32_t island) const { return m_cities[static_cast<std::size_t>(island)]->getWorldPosition(); }

    Vector3 flightPointToWorld(std::int32_t launcherIsland, const Vector3d& point) const
    {
        auto frame = std::make_shared<tamsic::scene::Entity>();
        frame->setPosition(m_root->getWorldPosition());
        // Turning about negative z matches the negative slot angles of the cities, so the frame
        // faces the launching island. The marker is a child of the frame, and its world position
        // is the converted point.
        frame->rotate({0, 0, -1}, tamsic::util::slotAngle(launcherIsland), tamsic::scene::TransformSpace::Parent);
        auto marker = std::make_shared<tamsic::scene::Entity>();
        marker->setParent(frame);
        marker->setPosition(tamsic::util::toVector3(point));
        return marker->getWorldPosition();
    }

private:
    std::shared_ptr<tamsic::scene::Entity> m_root;
    std::shared_ptr<tamsic::scene::Entity> m_cityNode;
    std::array<std::shared_ptr<tamsic::scene::Entity>, 6> m_cities;
};

TEST(ShippedCurves, EveryCurveFlownBetweenEveryIslandPairRunsFromCityToCity)
{
    AttackCurves curves;
    curves.loadCurves(std::string(QV_SOURCE_DIR) + "/data/curves/");
    for (std::int32_t distance = 1; distance <= 3; ++distance)
        ASSERT_EQ(curves.getCurves(distance).size(), 5u) << distance;
    ASSERT_EQ(curves.getJammedCurves().size(), 5u);
    ASSERT_NE(curves.getBlackHoleCurve(), nullptr);

    for (std::int32_t localSlot : {0, 2}) {
        const GlobeLayout globe(localSlot);
        for (std::int32_t launcher = 0; launcher < 6; ++launcher) {
            for (std::int32_t target = 0; target < 6; ++target) {
                if (launcher == target)
                    continue;
                for (std::int32_t variant = 0; variant < AttackCurves::VARIANTS; ++variant) {
                    // A copy, because the call takes the variant by reference and the loop counter
                    // must not be changed.
                    std::int32_t chosen = variant;
                    const auto flight = curves.buildFlightCurve(launcher, target, chosen);
                    ASSERT_NE(flight, nullptr);
                    const Vector3 start = globe.flightPointToWorld(launcher, flight->getFirstNode().position);
                    const Vector3 end = globe.flightPointToWorld(launcher, flight->getLastNode().position);
                    EXPECT_LT(distanceBetween(start, globe.cityOnIsland(launcher)), 0.05f)
                        << launcher << "->" << target << " variant " << variant;
                    EXPECT_LT(distanceBetween(end, globe.cityOnIsland(target)), 0.05f)
                        << launcher << "->" << target << " variant " << variant;
                }
            }
        }
    }
}

TEST(ShippedCurves, EachFileStatesItsMeasuredLength)
{
    const std::filesystem::path folder = std::filesystem::path(QV_SOURCE_DIR) / "data/curves";
    std::int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        AttackCurve curve;
        ASSERT_TRUE(curve.load(entry.path().string())) << entry.path();
        // The stated length may differ from the measured one by 0.1 percent, for example 0.03 on a
        // length of 30.
        EXPECT_NEAR(curve.getLength(), curve.getSpline()->getLength(), 0.001 * curve.getLength()) << entry.path();
        const Vector3d last = curve.getSpline()->getLastNode().position;
        EXPECT_LT(distanceBetween(tamsic::util::toVector3d(curve.getPosition(1.0f)), last), 0.05) << entry.path();
        ++files;
    }
    // Three distances with five variants each, five jammed curves and one black hole curve make
    // 21. A stray file in the folder would fail the test.
    EXPECT_EQ(files, 21);
}

} // namespace
} // namespace qv
