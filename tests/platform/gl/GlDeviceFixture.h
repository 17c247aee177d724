/*
 * Builds a device over a GL backend for each test, having the display open first and make that
 * backend, and drops the device before the display afterwards. Tests compile an effect from text,
 * draw plain lists of floats with it and read the frame back as an image, so a check comes down to
 * comparing pixels. Problems the device reports are gathered in a list that tests can count and
 * search. The drawing helper neither opens a scene nor clears or presents; the test does that
 * around it.
 */
#pragma once

#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuVertexDeclaration.h"
#include "platform/gl/GlBackend.h"
#include "platform/gl/SdlDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A device drawing through GL into a small back buffer of an offscreen SDL window, with helpers
// to make buffers and effects and to read pixels of the frame.
class GlDeviceFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t SIZE = 64;

    void SetUp() override
    {
        platform::gl::SdlDisplay::Outcome outcome{};
        std::string reason;
        m_display = platform::gl::SdlDisplay::open(outcome, reason);
        ASSERT_TRUE(m_display) << reason;
        platform::gfx::DeviceSettings settings;
        settings.presentParameters.backBufferWidth = SIZE;
        settings.presentParameters.backBufferHeight = SIZE;
        settings.presentParameters.windowed = true;
        settings.presentParameters.enableAutoDepthStencil = true;
        settings.presentParameters.autoDepthStencilFormat = platform::gfx::Format::D24S8;
        std::string problem;
        auto backend = m_display->createBackend(settings, problem);
        ASSERT_TRUE(backend) << problem;
        // Taken before the next line moves the backend into the device, since the local pointer is
        // empty after that.
        m_backend = dynamic_cast<platform::gl::GlBackend*>(backend.get());
        m_device = std::make_shared<platform::gfx::Device>(1, settings, platform::gfx::DeviceCaps{}, std::move(backend));
        m_device->setProblemReporter([this](const std::string& reported) { m_problems.push_back(reported); });
    }

    // The device owns the backend that the display made, so it is let go first. Its problem
    // reporter holds `this`, and here m_problems still exists should the device report anything
    // while it goes. Both resets do nothing on pointers that SetUp never filled.
    void TearDown() override
    {
        m_device.reset();
        m_display.reset();
    }

    std::shared_ptr<platform::gfx::GpuBuffer> vertices(const std::vector<float>& floats)
    {
        std::shared_ptr<platform::gfx::GpuBuffer> buffer;
        const auto bytes = static_cast<std::uint32_t>(floats.size() * sizeof(float));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(m_device->createVertexBuffer(bytes, 0, platform::gfx::Pool::Managed, buffer), platform::gfx::Result::Ok);
        void* data = nullptr;
        buffer->lock(0, 0, &data, 0);
        std::memcpy(data, floats.data(), bytes);
        buffer->unlock();
        return buffer;
    }

    // Position (three floats), and texture coordinates (two) when uv is set.
    std::shared_ptr<platform::gfx::GpuVertexDeclaration> declaration(bool uv)
    {
        using namespace platform::gfx;
        std::vector<VertexElementDesc> elements{{0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0}};
        if (uv)
            elements.push_back({0, 12, DeclarationType::Float2, 0, DeclarationUsage::TexCoord, 0});
        // The device is handed a bare pointer without a count, so this last element marks where
        // the list ends.
        elements.push_back(VERTEX_ELEMENT_END);
        std::shared_ptr<GpuVertexDeclaration> made;
        EXPECT_EQ(m_device->createVertexDeclaration(elements.data(), made), Result::Ok);
        return made;
    }

    platform::gfx::Result makeEffect(const std::string& text, std::shared_ptr<platform::gfx::ShaderEffect>& out,
                                     std::string& errors)
    {
        return platform::gfx::ShaderEffect::create(*m_device, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                             0, nullptr, out, errors);
    }

    // Draws a triangle list with the effect's first pass.
    void drawWith(platform::gfx::ShaderEffect& effect, const std::vector<float>& floats, bool uv = false)
    {
        using namespace platform::gfx;
        // Three position floats take 12 bytes; two texture coordinates add 8. Both must agree with
        // the offsets in declaration().
        const std::uint32_t stride = uv ? 20 : 12;
        const auto buffer = vertices(floats);
        m_device->setStreamSource(0, buffer, 0, stride);
        m_device->setVertexDeclaration(declaration(uv));
        std::uint32_t passes = 0;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(effect.begin(&passes, 0), Result::Ok);
        ASSERT_EQ(effect.beginPass(0), Result::Ok);
        // Nine floats without uv give 36 / 12 / 3 = 1 triangle, and thirty with uv give 120 / 20 /
        // 3 = 2. Whole-number division drops an incomplete triangle.
        const auto count = static_cast<std::uint32_t>(floats.size() * 4 / stride / 3);
        EXPECT_EQ(m_device->drawPrimitive(PrimitiveType::TriangleList, 0, count), Result::Ok);
        effect.endPass();
        effect.end();
    }

    platform::gfx::Image frame()
    {
        platform::gfx::Image image;
        EXPECT_TRUE(m_device->readFrame(image));
        return image;
    }

    // "rgb" of a pixel, for messages that show what was drawn where.
    static std::string rgb(const platform::gfx::Image& image, std::uint32_t x, std::uint32_t y)
    {
        const std::uint8_t* p = image.pixel(x, y);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }

    std::shared_ptr<platform::gl::SdlDisplay> m_display;
    std::shared_ptr<platform::gfx::Device> m_device;
    // Not owned: it points into the device's backend and is valid only as long as the device
    // lives.
    platform::gl::GlBackend* m_backend = nullptr;
    std::vector<std::string> m_problems;
};
