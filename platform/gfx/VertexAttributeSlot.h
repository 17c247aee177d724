#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <optional>

namespace platform::gfx {

// The GL attribute location a vertex element feeds; every GLSL vertex shader declares its inputs
// with these locations ("layout(location = N) in ..."):
//   position 0, blend weight 1, blend indices 2, normal 3, point size 4,
//   colour 0 and 1 at 5 and 6, texture coordinates 0..7 at 7..14.
constexpr std::optional<std::uint32_t> vertexAttributeSlot(DeclarationUsage usage, std::uint8_t usageIndex)
{
    switch (usage) {
    case DeclarationUsage::Position: return usageIndex == 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
    case DeclarationUsage::BlendWeight: return usageIndex == 0 ? std::optional<std::uint32_t>(1) : std::nullopt;
    case DeclarationUsage::BlendIndices: return usageIndex == 0 ? std::optional<std::uint32_t>(2) : std::nullopt;
    case DeclarationUsage::Normal: return usageIndex == 0 ? std::optional<std::uint32_t>(3) : std::nullopt;
    case DeclarationUsage::PointSize: return usageIndex == 0 ? std::optional<std::uint32_t>(4) : std::nullopt;
    case DeclarationUsage::Color: return usageIndex < 2 ? std::optional<std::uint32_t>(5u + usageIndex) : std::nullopt;
    case DeclarationUsage::TexCoord: return usageIndex < 8 ? std::optional<std::uint32_t>(7u + usageIndex) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform::gfx
