/*
 * Integrates and finds roots of functions passed in as callbacks. integrate gathers ever finer
 * trapezoid estimates in vectors the object reuses, and extrapolate combines the latest of them,
 * so f must not call integrate on the same object. findRoot leaves those vectors alone, so its
 * callbacks may integrate through the same object, as the spline's position lookup does.
 */
#include "game/client/abilityvisuals/RombergIntegrator.h"

#include <algorithm>
#include <cmath>

namespace qv {

// The limit is raised to at least 1 because integrate fills the first slot of both vectors without
// a check.
RombergIntegrator::RombergIntegrator(double tolerance, std::int32_t iterationLimit)
    : m_tolerance(tolerance),
      m_iterationLimit(std::max(iterationLimit, 1)),
      m_table(K),
      m_estimates(static_cast<std::size_t>(m_iterationLimit)),
      m_steps(static_cast<std::size_t>(m_iterationLimit))
{
}

double RombergIntegrator::trapezoidRefine(const std::function<double(double)>& f, double a, double b,
                                          std::int32_t stage, double previous) const
{
    // Only the midpoints of the existing panels are sampled: stage 2 over 0..1 adds 0.25 and 0.75
    // with width 0.5, and averaging with the previous estimate saves evaluating the older points
    // again.
    const std::int32_t count = 1 << (stage - 1);
    const double width = (b - a) / count;
    double sum = 0.0;
    for (std::int32_t k = 0; k < count; ++k)
        sum += f(a + (k + 0.5) * width);
    return (previous + width * sum) / 2.0;
}

double RombergIntegrator::extrapolate(std::int32_t last, double& error)
{
    constexpr auto size = static_cast<std::size_t>(K);
    const auto first = static_cast<std::size_t>(last - (K - 1));
    for (std::size_t i = 0; i < size; ++i)
        m_table[i] = m_estimates[first + i];
    double belowTop = 0.0;
    // Neville's scheme evaluated at step 0; after the first level, the entry built from the two
    // latest pairs is the one below the top.
    for (std::size_t level = 1; level < size; ++level) {
        for (std::size_t i = 0; i + level < size; ++i) {
            // Rising i reads slots i and i + 1 before either is overwritten. Steps 1 and 0.25 with
            // estimates T0 and T1 give (4 * T1 - T0) / 3.
            const double xi = m_steps[first + i];
            const double xj = m_steps[first + i + level];
            m_table[i] = (xi * m_table[i + 1] - xj * m_table[i]) / (xi - xj);
        }
        if (level == size - 2)
            belowTop = m_table[1];
    }
    error = belowTop - m_table[0];
    return m_table[0];
}

double RombergIntegrator::integrate(const std::function<double(double)>& f, double a, double b)
{
    m_estimates[0] = (b - a) / 2.0 * (f(a) + f(b));
    m_steps[0] = 1.0;
    double estimate = m_estimates[0];
    for (std::int32_t stage = 1; stage < m_iterationLimit; ++stage) {
        const auto j = static_cast<std::size_t>(stage);
        m_estimates[j] = trapezoidRefine(f, a, b, stage, m_estimates[j - 1]);
        // Halving the panel width quarters its square, the variable in which the trapezoid error
        // is extrapolated to 0.
        m_steps[j] = m_steps[j - 1] / 4.0;
        estimate = m_estimates[j];
        if (stage + 1 >= K) {
            double error = 0.0;
            estimate = extrapolate(stage, error);
            if (std::fabs(error) <= m_tolerance)
                return estimate;
        }
    }
    // Out of stages, the latest estimate is returned with no sign that the tolerance was missed.
    return estimate;
}

std::optional<double> RombergIntegrator::findRoot(const std::function<double(double)>& f,
                                                  const std::function<double(double)>& slope, double lo, double hi,
                                                  double start) const
{
    const double fl = f(lo);
    const double fh = f(hi);
    if ((fl > 0.0 && fh > 0.0) || (fl < 0.0 && fh < 0.0))
        return std::nullopt;
    if (fl == 0.0)
        return lo;
    if (fh == 0.0)
        return hi;
    // xl is kept where f is negative and xh where it is positive, whichever of the two is larger.
    double xl = fl < 0.0 ? lo : hi;
    double xh = fl < 0.0 ? hi : lo;
    double x = start;
    double dxOld = std::fabs(hi - lo);
    double dx = dxOld;
    double value = f(x);
    double derivative = slope(x);
    for (std::int32_t i = 0; i < m_iterationLimit; ++i) {
        if (value == 0.0)
            return x;
        const double before = x;
        // Bisects when the Newton step would leave the bracket or the steps shrink too slowly. A
        // zero derivative also ends up here, so the division below never meets one.
        if (((x - xh) * derivative - value) * ((x - xl) * derivative - value) > 0.0 ||
            std::fabs(2.0 * value) > std::fabs(dxOld * derivative)) {
            dxOld = dx;
            dx = (xh - xl) / 2.0;
            x = xl + dx;
        } else {
            dxOld = dx;
            dx = value / derivative;
            x -= dx;
        }
        // This x has not been passed to f yet; a caller whose f keeps state must bring that state
        // to the result itself.
        if (x == before || std::fabs(dx) < m_tolerance)
            return x;
        value = f(x);
        derivative = slope(x);
        if (value < 0.0)
            xl = x;
        else
            xh = x;
    }
    return std::nullopt;
}

} // namespace qv
