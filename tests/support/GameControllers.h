#pragma once

#include "platform/input/PadDriverScope.h"
#include "platform/sdlinput/SdlPads.h"
#include "support/VirtualPad.h"

#include <string>
#include <vector>

namespace testsupport {

// The SDL game controllers as the game's pads for as long as it lives, with one virtual controller
// plugged in first, so it is pad 0 when the input system starts. Suites using it link
// platform_sdlinput.
class GameControllers {
public:
    GameControllers() : m_pads(settings(m_warnings)), m_scope(m_pads) {}

    VirtualPad& pad() { return m_pad; }
    platform::sdlinput::SdlPads& pads() { return m_pads; }
    const std::vector<std::string>& warnings() const { return m_warnings; }

private:
    static platform::sdlinput::SdlPadSettings settings(std::vector<std::string>& warnings)
    {
        platform::sdlinput::SdlPadSettings result;
        result.warn = [&warnings](const std::string& line) { warnings.push_back(line); };
        return result;
    }

    std::vector<std::string> m_warnings;
    VirtualPad m_pad;
    platform::sdlinput::SdlPads m_pads;
    platform::input::PadDriverScope m_scope;
};

} // namespace testsupport
