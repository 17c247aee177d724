#pragma once

#include <cstdint>
#include <string>

namespace tamsic::graphics {

// The window and device mode, compared field by field.
struct RenderMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool isFullscreen = false;
    std::wstring title = L"Tamsic";
    bool cursorVisibleInFullscreen = false;
    // 0 none, 2..16 samples; the non-maskable type 1 is never stored.
    std::int32_t multisampleLevel = 0;
    bool vsyncEnabled = true;

    bool operator==(const RenderMode& other) const = default;
};

} // namespace tamsic::graphics
