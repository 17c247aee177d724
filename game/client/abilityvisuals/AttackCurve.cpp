/*
 * Turns the text of a curve file into a spline that can be asked for a place by fraction of its
 * length. load reads the file and hands its text to parse, which pulls the numbers through
 * NumberReader, checks them and builds the spline. getPosition then scales the fraction by the
 * length the file states, not by one measured on the points.
 */
#include "game/client/abilityvisuals/AttackCurve.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace qv {
namespace {

// A hundred times finer than the 0.1 that AttackCurves gives the flight curves it samples from
// this one.
constexpr double FILE_CURVE_TOLERANCE = 0.001;
constexpr std::int32_t CURVE_ITERATION_LIMIT = 10;

// The file's numbers in order; the first token that is not wholly a number turns it and the rest
// into 0.
class NumberReader {
public:
    explicit NumberReader(const std::string& text) : m_stream(text) {}

    template <typename Number>
    Number next()
    {
        std::string token;
        if (m_failed || !(m_stream >> token)) {
            m_failed = true;
            return 0;
        }
        Number value{};
        const char* const end = token.data() + token.size();
        const auto [stop, error] = std::from_chars(token.data(), end, value);
        // The whole token has to be used up: a count written as "12.5" stops at the point and
        // fails, which gives 0 and so a refusal for having no points.
        if (error != std::errc() || stop != end) {
            m_failed = true;
            return 0;
        }
        return value;
    }

private:
    std::istringstream m_stream;
    bool m_failed = false;
};

bool refuse(const std::string& name, const char* reason)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, L"Attack curve not loaded: ", tamsic::util::toWide(name), L" (",
                      tamsic::util::toWide(reason), L")");
    return false;
}

} // namespace

bool AttackCurve::load(const std::string& path)
{
    tamsic::util::log(tamsic::util::LogLevel::Debug, L"Loading attack curve: ", tamsic::util::toWide(path));
    tamsic::util::FileBuffer buffer;
    std::uint32_t size = 0;
    if (!tamsic::util::readFileToBuffer(path, buffer, size))
        return false;
    // The size is passed along because the buffer is not taken to end in a zero.
    return parse(std::string(reinterpret_cast<const char*>(buffer.get()), size), path);
}

bool AttackCurve::parse(const std::string& text, const std::string& name)
{
    // Cleared before any check, so a refused text leaves an empty curve and not the one parsed
    // earlier.
    m_spline.reset();
    m_length = 0.0f;
    NumberReader reader(text);
    const float length = reader.next<float>();
    const std::int32_t count = reader.next<std::int32_t>();
    // from_chars accepts "inf" and "nan" for a float, and a NaN would pass the comparison with 0,
    // hence the separate test.
    if (!std::isfinite(length) || length <= 0.0f)
        return refuse(name, "its length is not above 0");
    if (count <= 0)
        return refuse(name, "it has no points");
    if (count > MAX_POINTS)
        return refuse(name, "it has too many points");
    std::vector<tamsic::util::Vector3d> points(static_cast<std::size_t>(count));
    for (tamsic::util::Vector3d& point : points) {
        const float x = reader.next<float>();
        const float y = reader.next<float>();
        const float z = reader.next<float>();
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return refuse(name, "it holds a number that is not finite");
        point = {x, y, z};
    }
    auto spline = std::make_unique<CatmullRomSpline>(points.front(), FILE_CURVE_TOLERANCE, CURVE_ITERATION_LIMIT);
    // The first point already went in through the constructor, so adding starts at index 1.
    for (std::size_t i = 1; i < points.size(); ++i)
        spline->addPoint(points[i]);
    m_spline = std::move(spline);
    m_length = length;
    return true;
}

tamsic::util::Vector3 AttackCurve::getPosition(float fraction) const
{
    if (!m_spline)
        return {};
    // With a length of 200, a fraction of 0.25 asks for the place at distance 50. The fraction is
    // not clamped here.
    const SplineCursor cursor = m_spline->getPositionAtDistance(static_cast<double>(m_length) * fraction);
    return {static_cast<float>(cursor.position.x), static_cast<float>(cursor.position.y),
            static_cast<float>(cursor.position.z)};
}

} // namespace qv
