/*
 * Drives a real Cursor on a headless graphics device and checks the sprite draws the device
 * records. A test calls start() to build the systems for a screen size, step() to move the mouse
 * through one fixed update, and frame() to render at an alpha and collect the draws. The expected
 * transforms follow from the screen height, the shape's hot spot and the last two mouse positions.
 * Device loss, hidden shapes and absent image files are covered as well.
 */
#include "game/ui/Cursor.h"

#include "engine/media/InputSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/Window.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::gfx::DrawCall;
using qv::CursorType;

constexpr float STEP = 1.0f / 60.0f;

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The images must be in place before start(), because the cursor loads them while it is
        // being constructed.
        testsupport::copyErrorResources();
        for (const char* name : {"cursor_normal.dds", "cursor_row_grab.dds", "cursor_row_release.dds", "cursor_aim.dds"})
            ASSERT_TRUE(testsupport::copyGameDataFile(std::string("data/textures/") + name));
    }

    void TearDown() override
    {
        // Taken down in the reverse of the order in start(): the cursor was built from the other
        // three, and the input and resources from the render system.
        m_cursor.reset();
        m_resources.reset();
        m_input.reset();
        m_render.reset();
    }

    void start(std::uint32_t width, std::uint32_t height, const std::string& texturePrefix = "")
    {
        tamsic::graphics::RenderMode mode;
        mode.width = width;
        mode.height = height;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        m_input = std::make_unique<tamsic::media::InputSystem>(*m_render);
        m_resources = std::make_unique<tamsic::resources::ResourceManager>(*m_render);
        // The prefix has to be set before the cursor is made, or its images would be looked up in
        // the usual folder.
        if (!texturePrefix.empty())
            m_resources->getTexture2DFolder().setPrefix(texturePrefix);
        m_cursor = std::make_unique<qv::Cursor>(*m_render, *m_resources, *m_input);
    }

    // One fixed step with the mouse at the pixel, as the game object runs it.
    void step(std::int32_t x, std::int32_t y)
    {
        // preUpdate() comes before the new mouse position is read, so the old position is kept as
        // the start of the interpolation. update() comes last, since it needs the position that
        // the input system has just taken in.
        m_cursor->preUpdate();
        m_render->getWindowHandle()->injectMouseMove(x, y);
        m_input->update(STEP);
        m_cursor->update();
    }

    // The sprite draws of one frame at the alpha.
    std::vector<DrawCall> frame(float alpha)
    {
        platform::gfx::Device* device = m_render->getDevice();
        // Records pile up on the device, so they are cleared first and the result holds this
        // frame's draws alone.
        device->clearRecords();
        m_render->beginScene();
        m_cursor->render(alpha);
        m_render->endScene();
        return device->draws();
    }

    std::shared_ptr<platform::gfx::GpuTexture> texture(const std::string& name)
    {
        return m_resources->getTexture2DFolder().get(name).lock()->getTexture();
    }

    // Declared first, so it exists before any system is built and is destroyed after all of them.
    testsupport::ScopedHeadlessMachine m_headless;
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    std::unique_ptr<tamsic::resources::ResourceManager> m_resources;
    std::unique_ptr<qv::Cursor> m_cursor;
};

// Scale s on x and y, then a move to (x, y).
std::array<float, 16> spriteTransform(float scale, float x, float y)
{
    // The move sits in elements 12 to 14, the last row of the matrix, as for row vectors.
    return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
}

TEST_F(CursorTest, TheImageIsScaledToTheScreenAndPlacedByItsScaledHotSpot)
{
    struct Case {
        std::uint32_t width, height;
        CursorType type;
        std::string texture;
        float scale, x, y, size;
    };
    // The scale is the screen height over 1024, and the image's corner is the mouse position less
    // the scaled hot spot. At 1024 by 768 the mouse is at (512, 384); RowGrab's hot spot of 32
    // scales to 24, which gives (488, 360), and its 64 pixel image covers 48. The normal arrow's
    // hot spot is 4, so at full size (640, 512) gives (636, 508).
    const std::vector<Case> cases{
        {1280, 1024, CursorType::Normal, "cursor_normal.dds", 1.0f, 636.0f, 508.0f, 32.0f},
        // 768 high: three quarters of the size, and the arrow's tip 3 pixels from the image's corner.
        {1024, 768, CursorType::Normal, "cursor_normal.dds", 0.75f, 509.0f, 381.0f, 24.0f},
        {1024, 768, CursorType::RowGrab, "cursor_row_grab.dds", 0.75f, 488.0f, 360.0f, 48.0f},
        {1280, 1024, CursorType::RowRelease, "cursor_row_release.dds", 1.0f, 608.0f, 480.0f, 64.0f},
        {1280, 1024, CursorType::Aim, "cursor_aim.dds", 1.0f, 608.0f, 480.0f, 64.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.texture + " at height " + std::to_string(test.height));
        start(test.width, test.height);
        m_cursor->setType(test.type);
        EXPECT_EQ(m_cursor->getType(), test.type);
        // Two steps at the same place make the previous and the current position equal, so the
        // alpha of 0.3 below cannot shift the result.
        step(static_cast<std::int32_t>(test.width / 2), static_cast<std::int32_t>(test.height / 2));
        step(static_cast<std::int32_t>(test.width / 2), static_cast<std::int32_t>(test.height / 2));

        const std::vector<DrawCall> draws = frame(0.3f);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, DrawCall::Kind::Sprite);
        EXPECT_EQ(draws[0].texture, texture(test.texture));
        EXPECT_EQ(draws[0].transform.m, spriteTransform(test.scale, test.x, test.y));
        // What the HUD keeps its words clear of is the square the image covers.
        const std::optional<platform::gui::PixelRect> drawn = m_cursor->getDrawnRect();
        ASSERT_TRUE(drawn);
        EXPECT_EQ((std::array{drawn->x, drawn->y, drawn->width, drawn->height}),
                  (std::array{test.x, test.y, test.size, test.size}));
        // The next row needs another screen size, so the fixture is rebuilt by hand. The
        // framework's own TearDown() after the last row then finds empty pointers, which reset()
        // accepts.
        TearDown();
        SetUp();
    }
}

TEST_F(CursorTest, TheDrawnPositionRunsFromThePreviousStepToTheLastByAlpha)
{
    start(1000, 800);
    m_cursor->setType(CursorType::RowGrab); // hot spot (32, 32), scaled by 800 / 1024 to 25
    step(100, 200);
    step(300, 600);
    struct Case {
        float alpha, x, y;
    };
    // The corners are 25 pixels up and left of the mouse: (100, 200) gives (75, 175) at alpha 0
    // and (300, 600) gives (275, 575) at alpha 1. Alpha 0.5 is halfway, at (175, 375).
    for (const Case& test : {Case{0.0f, 75.0f, 175.0f}, Case{0.5f, 175.0f, 375.0f}, Case{1.0f, 275.0f, 575.0f}}) {
        SCOPED_TRACE(test.alpha);
        const std::vector<DrawCall> draws = frame(test.alpha);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].transform.m, spriteTransform(0.78125f, test.x, test.y));
    }

    // A step without motion leaves both positions at the mouse, whatever the alpha.
    step(300, 600);
    for (const float alpha : {0.0f, 0.5f, 1.0f}) {
        const std::vector<DrawCall> draws = frame(alpha);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].transform.m, spriteTransform(0.78125f, 275.0f, 575.0f));
    }
}

TEST_F(CursorTest, HiddenAndShapesWithoutImageDrawNothing)
{
    start(1024, 768);
    step(10, 10);
    // A new cursor is Hidden until setType() is called, so even after a step there is neither a
    // draw nor a drawn rectangle.
    EXPECT_EQ(m_cursor->getType(), CursorType::Hidden);
    EXPECT_TRUE(frame(1.0f).empty());
    EXPECT_FALSE(m_cursor->getDrawnRect());
    // A value with no image behind it must act like Hidden and not reach for a texture.
    m_cursor->setType(static_cast<CursorType>(5));
    EXPECT_TRUE(frame(1.0f).empty());
    EXPECT_FALSE(m_cursor->getDrawnRect());
    m_cursor->setType(CursorType::Normal);
    // The change of shape shows in the next frame, with no further step needed.
    EXPECT_EQ(frame(1.0f).size(), 1u);
}

TEST_F(CursorTest, NothingIsDrawnBetweenDeviceLossAndResetAndDrawingResumesOnTheNewDevice)
{
    start(1024, 768);
    m_cursor->setType(CursorType::Normal);
    // The render system announces the loss when the device can be reset, just before the reset.
    m_render->deviceLost.emit();
    EXPECT_TRUE(frame(1.0f).empty());
    m_render->deviceReset.emit();
    EXPECT_EQ(frame(1.0f).size(), 1u);

    platform::gfx::Framework& framework = m_render->getFramework();
    // The same passage again, this time driven by the device itself instead of by emitting the
    // signals: one present() while the device is lost, and one after it can be reset.
    framework.loseDevice();
    m_render->present();
    framework.restoreDevice();
    m_render->present();
    EXPECT_EQ(frame(1.0f).size(), 1u);

    // A device made anew: the sprite must belong to it, or nothing would reach its records.
    ASSERT_EQ(framework.recreateDevice(), platform::gfx::Result::Ok);
    const std::vector<DrawCall> draws = frame(1.0f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, texture("cursor_normal.dds"));
}

TEST_F(CursorTest, AMissingImageIsDrawnAsTheErrorTexture)
{
    // The capture has to exist before start(), since the errors are logged while the images are
    // loaded, before a shape is chosen or a frame drawn.
    testsupport::LogCapture log;
    start(1024, 768, "data/no_cursor_images/");
    EXPECT_FALSE(log.at(tamsic::util::LogLevel::Error).empty());
    m_cursor->setType(CursorType::Aim);
    const std::vector<DrawCall> draws = frame(1.0f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, texture("error_texture.dds"));
}

} // namespace
