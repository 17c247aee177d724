#pragma once

#include <functional>
#include <optional>

namespace testsupport {

// Takes steps of the game's own clock, one after another, until the condition holds after one of
// them, at most maxSteps: a wait bounded by the game's time, which a busy machine neither stretches
// nor cuts short. The steps it took; none when the condition never held.
inline std::optional<int> stepUntil(int maxSteps, const std::function<void()>& step, const std::function<bool()>& done)
{
    for (int taken = 1; taken <= maxSteps; ++taken) {
        step();
        if (done())
            return taken;
    }
    return std::nullopt;
}

} // namespace testsupport
