#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

// Arc lengths by Romberg integration (trapezoid stages with polynomial extrapolation through the
// latest three) and the safeguarded Newton search the position lookup solves with. Both stop at an
// absolute tolerance or after the iteration limit.
class RombergIntegrator {
public:
    RombergIntegrator(double tolerance, std::int32_t iterationLimit);

    // The integral of f from a to b; b may lie below a.
    double integrate(const std::function<double(double)>& f, double a, double b);

    // A root of f inside lo..hi from the start value, with slope the derivative of f; empty when f
    // does not change sign over the bracket or the search runs out of iterations.
    std::optional<double> findRoot(const std::function<double(double)>& f, const std::function<double(double)>& slope,
                                   double lo, double hi, double start) const;

    double getTolerance() const { return m_tolerance; }
    std::int32_t getIterationLimit() const { return m_iterationLimit; }

private:
    static constexpr std::int32_t K = 3;

    double trapezoidRefine(const std::function<double(double)>& f, double a, double b, std::int32_t stage,
                           double previous) const;
    // The value at step 0 of the polynomial through the latest K pairs, and the error estimate.
    double extrapolate(std::int32_t last, double& error);

    double m_tolerance;
    std::int32_t m_iterationLimit;
    std::vector<double> m_table;
    std::vector<double> m_estimates;
    std::vector<double> m_steps;
};

} // namespace qv
