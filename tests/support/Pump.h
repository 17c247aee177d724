#pragma once

#include "platform/os/Clock.h"

#include <charconv>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport {

// The one bound on every wait for traffic in the tests: generous, so a slow machine still passes and
// a lost message fails the test instead of hanging it.
inline constexpr std::chrono::seconds PUMP_LIMIT{20};

// The whole factor (1 to 100) QV_TEST_TIME_SCALE stretches every bound of the tests by, so a slow or
// crowded machine waits longer instead of failing; 1 when unset. ctest's own bounds follow it
// (cmake/QvAddTests.cmake), which also refuses a value outside that range.
inline int timeScale()
{
    static const int scale = [] {
        const char* text = std::getenv("QV_TEST_TIME_SCALE");
        if (text == nullptr)
            return 1;
        int value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value);
        return error == std::errc() && stop == end && value >= 1 && value <= 100 ? value : 1;
    }();
    return scale;
}

// PUMP_LIMIT stretched by timeScale().
inline std::chrono::seconds pumpLimit()
{
    return PUMP_LIMIT * timeScale();
}
// The pause between two rounds, so waiting on a socket does not spin.
inline constexpr std::chrono::milliseconds PUMP_REST{1};

// The time a test hands the peers and transports it makes and pumps: the wall clock, which ENet's own
// timers inside a connection run on too. A test that steps time instead hands its own.
inline std::uint32_t wallTime()
{
    return platform::os::clockMilliseconds();
}

// Hands a peer or transport (anything with advanceTime) wallTime(), then gives it its turn: update(),
// or service() for a bare transport.
template <typename Target>
void stepOnWallTime(Target& target)
{
    if constexpr (requires { target.advanceTime(std::uint32_t{0}); })
        target.advanceTime(wallTime());
    if constexpr (requires { target.update(); })
        target.update();
    else
        target.service();
}

// One thing to give a turn each round: a callable, or a pointer to something with update() (a peer,
// the master server) or service() (a bare transport). A peer or transport is handed wallTime() first.
class PumpStep {
public:
    template <typename Callable>
        requires std::invocable<Callable&> && (!std::is_pointer_v<Callable>)
            && (!std::same_as<std::remove_cvref_t<Callable>, PumpStep>)
    PumpStep(Callable step) : m_step(std::move(step))
    {
    }

    template <typename Target>
        requires requires(Target& target) { target.update(); }
    PumpStep(Target* target) : m_step([target] { stepOnWallTime(*target); })
    {
    }

    template <typename Target>
        requires requires(Target& target) { target.service(); } && (!requires(Target& target) { target.update(); })
    PumpStep(Target* target) : m_step([target] { stepOnWallTime(*target); })
    {
    }

    void operator()() const { m_step(); }

private:
    std::function<void()> m_step;
};

using PumpSteps = std::vector<PumpStep>;

// Gives every step a turn, round after round, until the condition holds; false once pumpLimit() has passed.
inline bool pumpUntil(const PumpSteps& steps, const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + pumpLimit();
    while (std::chrono::steady_clock::now() < giveUp) {
        for (const PumpStep& step : steps)
            step();
        if (done())
            return true;
        std::this_thread::sleep_for(PUMP_REST);
    }
    return false;
}

template <typename Step>
bool pumpUntil(const std::vector<Step>& steps, const std::function<bool()>& done)
{
    return pumpUntil(PumpSteps(steps.begin(), steps.end()), done);
}

// A fixed number of rounds, for traffic that must not arrive (its absence then means something) or
// for goodbyes to be answered before the peers go.
inline void pumpFor(const PumpSteps& steps, int rounds = 60)
{
    for (int round = 0; round < rounds; ++round) {
        for (const PumpStep& step : steps)
            step();
        std::this_thread::sleep_for(PUMP_REST);
    }
}

template <typename Step>
void pumpFor(const std::vector<Step>& steps, int rounds = 60)
{
    pumpFor(PumpSteps(steps.begin(), steps.end()), rounds);
}

} // namespace testsupport
