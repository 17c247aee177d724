/*
 * Gives the graphics tests a shared fixture, a window mode and small in-memory images. Tests
 * derive from GraphicsTest, or use it directly, and build their RenderSystem on top of it.
 */
#pragma once

#include "support/ScopedHeadlessMachine.h"
#include "support/LogCapture.h"

#include "engine/graphics/RenderMode.h"
#include "platform/gfx/HeadlessMachine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tamsic::graphics::test {

using testsupport::LogCapture;

// Starts every test on the default headless machine.
class GraphicsTest : public ::testing::Test {
protected:
    // Declared in the base, so it outlives whatever a test or a derived fixture creates.
    testsupport::ScopedHeadlessMachine m_headless;

    static RenderMode windowedMode(std::uint32_t width, std::uint32_t height)
    {
        RenderMode mode;
        mode.width = width;
        mode.height = height;
        mode.title = L"Quarvel";
        return mode;
    }
};

// Builds an uncompressed DDS image with 4 bytes a pixel: a 128-byte header, then one square face
// or six. An edge of 8 gives 128 + 8 * 8 * 4 = 384 bytes for a flat texture.
inline std::vector<std::uint8_t> makeDds(std::uint32_t edge, bool cube)
{
    std::vector<std::uint8_t> bytes(128, 0);
    // Writes the value lowest byte first, as DDS requires, whatever the byte order of the machine.
    const auto put = [&bytes](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    std::memcpy(bytes.data(), "DDS ", 4);
    put(4, 124);
    put(12, edge);
    put(16, edge);
    put(76, 32);
    put(88, 32); // bits a pixel
    put(112, cube ? 0xFE00 : 0);
    bytes.resize(bytes.size() + std::size_t{edge} * edge * 4 * (cube ? 6 : 1), 0x7F);
    return bytes;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace tamsic::graphics::test
