/*
 * Draws small scenes through the device and checks chosen pixels of the 64 x 64 frame, so that
 * Direct3D conventions for matrices, culling, depth, viewports and texture rows are shown to
 * survive the way through GL. A test sets states and effect parameters, draws between the start
 * and end of a scene, presents, and then reads the frame. Geometry is mostly given straight in
 * clip space, where one unit is 32 pixels and y = 1 is the top row. Later tests feed in broken
 * shaders, oversized textures, truncated files and refused GL calls, and check both the result and
 * how often a problem was reported.
 */
#include "GlDeviceFixture.h"

#include "platform/gfx/DdsWriter.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/ImageFile.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/Surface.h"
#include "platform/gl/GlDebugOutput.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace platform::gfx;

namespace {

// One colour through a row-vector transform, as the game's effects write it.
const char* const SOLID = R"(float4x4 transform;
float4 colour;
technique Solid { pass P0 { } }
/*[glsl common]
uniform mat4 transform;
uniform vec4 colour;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec3 position;
void main()
{
    gl_Position = transform * vec4(position, 1.0);
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
out vec4 result;
void main() { result = colour; }
[/glsl]*/
)";

// Shows a texture over the quad it is drawn on.
const char* const TEXTURED = R"(texture picture;
technique Textured { pass P0 { CullMode = None; } }
/*[glsl vertex P0]
layout(location = 0) in vec3 position;
layout(location = 7) in vec2 texCoord;
out vec2 uv;
void main()
{
    uv = texCoord;
    gl_Position = qvClipFromD3D(vec4(position, 1.0));
}
[/glsl]*/
/*[glsl fragment P0]
uniform sampler2D picture;
in vec2 uv;
out vec4 result;
void main() { result = texture(picture, uv); }
[/glsl]*/
)";

// Components are 0 or 1, so they land on bytes 0 and 255 exactly and pixels can be compared
// without a tolerance.
const Vector4 RED{1, 0, 0, 1};
const Vector4 GREEN{0, 1, 0, 1};

// Sets only the last row of a matrix that starts as identity; a row vector times this matrix gains
// x, y and z. Read column by column, as GLSL lays out a mat4, the same sixteen floats hold the
// offset in the last column, which suits `transform * vec4(...)` in SOLID.
Matrix translation(float x, float y, float z)
{
    Matrix m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Left-handed perspective as the game builds it: depth 0 at the near plane, 1 at the far one.
Matrix perspectiveLh(float fovY, float aspect, float nearZ, float farZ)
{
    const float ys = 1.0f / std::tan(fovY / 2.0f);
    Matrix m;
    // The 1 in the third row copies view z into w, so the later division by w shrinks distant
    // things. Depth becomes (z - nearZ) * farZ / (farZ - nearZ) / z: with planes at 1 and 100, z =
    // 3 gives about 0.67 and z = 30 about 0.98.
    m.m = {ys / aspect, 0, 0, 0, 0, ys, 0, 0, 0, 0, farZ / (farZ - nearZ), 1, 0, 0, -nearZ * farZ / (farZ - nearZ), 0};
    return m;
}

// The top-left quarter's upper-left half, turning clockwise on screen.
const std::vector<float> TOP_LEFT_TRIANGLE{-1, 1, 0, 0, 1, 0, -1, 0, 0};
// The same three corners with the last two swapped: it covers the same area but turns the other
// way, so only culling can tell the two apart.
const std::vector<float> TOP_LEFT_TRIANGLE_REVERSED{-1, 1, 0, -1, 0, 0, 0, 1, 0};

// Compares the three colour bytes exactly and ignores alpha.
bool isColour(const Image& image, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint8_t* p = image.pixel(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}

} // namespace

// Adds the plain-colour effect and the start and end of an ordinary frame. Tests that switch
// render targets or need no depth clear write out the scene calls themselves.
class GlDeviceTest : public GlDeviceFixture {
protected:
    // Returns an empty pointer if the effect is refused, after recording the failure with the
    // compiler's errors, so a test can stop itself with ASSERT_TRUE before using it.
    std::shared_ptr<ShaderEffect> solid()
    {
        std::shared_ptr<ShaderEffect> effect;
        std::string errors;
        EXPECT_EQ(makeEffect(SOLID, effect, errors), Result::Ok) << errors;
        return effect;
    }

    // Clears to opaque black and to depth 1, the far end, so that nothing drawn in an earlier
    // frame can satisfy a pixel check or win a depth test.
    void beginFrame()
    {
        m_device->beginScene();
        m_device->clear(clear::TARGET | clear::ZBUFFER, 0xFF000000, 1.0f, 0);
    }

    // A failed present ends only this helper, not the test that called it.
    void endFrame()
    {
        m_device->endScene();
        ASSERT_EQ(m_device->present(), Result::Ok);
    }
};

TEST_F(GlDeviceTest, ARowVectorTranslationMovesAKnownTriangleWhereTheCodeMeansIt)
{
    const auto effect = solid();
    ASSERT_TRUE(effect);
    m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    // One unit in clip space is half the screen, 32 of the 64 pixels.
    effect->setMatrix("transform", translation(1.0f, 0.0f, 0.0f));
    effect->setVector("colour", RED);
    beginFrame();
    drawWith(*effect, TOP_LEFT_TRIANGLE);
    endFrame();

    const Image image = frame();
    ASSERT_EQ(image.width, SIZE);
    // Moved right by half the screen: the top-right quarter's upper-left half, nothing elsewhere.
    EXPECT_TRUE(isColour(image, 34, 2, 255, 0, 0)) << rgb(image, 34, 2);
    // Close to the slanted edge but inside it: the pixel's centre lies 18.5 right of the middle
    // and 12.5 down, which adds up to 31, and the edge runs where the sum is 32.
    EXPECT_TRUE(isColour(image, 50, 12, 255, 0, 0)) << rgb(image, 50, 12);
    // In the same quarter but past the slanted edge, so a filled square would fail here.
    EXPECT_TRUE(isColour(image, 62, 30, 0, 0, 0)) << rgb(image, 62, 30);
    // Where the triangle would be if the translation were lost, for instance by a transposed
    // matrix.
    EXPECT_TRUE(isColour(image, 2, 2, 0, 0, 0)) << rgb(image, 2, 2);
    // An upside-down frame would show red here, as row 40 mirrors to row 23, which is inside the
    // triangle at this column.
    EXPECT_TRUE(isColour(image, 34, 40, 0, 0, 0)) << rgb(image, 34, 40);
}

TEST_F(GlDeviceTest, CullModesRemoveTheFacesTheyNameByTheirTurnOnScreen)
{
    // One cull mode with one turning direction, and whether the triangle should then appear.
    struct Case {
        CullMode mode;
        bool reversed;
        bool drawn;
    };
    // The mode names the turn that is removed, not the one that is kept: Clockwise drops the
    // unreversed triangle and CounterClockwise the reversed one.
    const Case cases[] = {
        {CullMode::None, false, true},          {CullMode::None, true, true},
        {CullMode::Clockwise, false, false},    {CullMode::Clockwise, true, true},
        {CullMode::CounterClockwise, false, true}, {CullMode::CounterClockwise, true, false},
    };
    const auto effect = solid();
    ASSERT_TRUE(effect);
    // A default Matrix is the identity, so the vertices are used as clip-space positions.
    effect->setMatrix("transform", Matrix{});
    effect->setVector("colour", GREEN);
    for (const Case& c : cases) {
        m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(c.mode));
        // The clear matters between cases: without it, green left by a case that draws would still
        // be there in a case that should draw nothing.
        beginFrame();
        drawWith(*effect, c.reversed ? TOP_LEFT_TRIANGLE_REVERSED : TOP_LEFT_TRIANGLE);
        endFrame();
        const Image image = frame();
        // Checks both directions at once: the pixel must be green when the face is kept and must
        // not be green when it is culled.
        EXPECT_EQ(isColour(image, 4, 4, 0, 255, 0), c.drawn)
            << "cull mode " << static_cast<int>(c.mode) << (c.reversed ? " reversed" : " clockwise") << ": "
            << rgb(image, 4, 4);
    }
}

TEST_F(GlDeviceTest, ALeftHandedProjectionKeepsTheNearerTriangleInFrontWhateverTheOrder)
{
    const auto effect = solid();
    ASSERT_TRUE(effect);
    m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    // Both are needed: the first triangle has to leave its depth behind, and the second has to be
    // tested against it.
    m_device->setRenderState(RenderState::ZEnable, 1);
    m_device->setRenderState(RenderState::ZWriteEnable, 1);
    const Matrix projection = perspectiveLh(1.5f, 1.0f, 1.0f, 100.0f);
    // A big triangle around the view axis at a given distance (larger z is farther, left-handed).
    const auto triangleAt = [](float z) { return std::vector<float>{-5, 5, z, 5, 5, z, 0, -5, z}; };
    // With the near triangle first, only the depth test can keep the far one from painting over
    // it. With the far one first, the test must still let the nearer one through.
    for (const bool nearFirst : {true, false}) {
        beginFrame();
        effect->setMatrix("transform", projection);
        // Red goes with the near triangle in both orders, so the expected pixel is the same each
        // time.
        effect->setVector("colour", nearFirst ? RED : GREEN);
        drawWith(*effect, triangleAt(nearFirst ? 3.0f : 30.0f));
        effect->setVector("colour", nearFirst ? GREEN : RED);
        drawWith(*effect, triangleAt(nearFirst ? 30.0f : 3.0f));
        endFrame();
        const Image image = frame();
        EXPECT_TRUE(isColour(image, 32, 32, 255, 0, 0)) << (nearFirst ? "near first: " : "far first: ")
                                                        << rgb(image, 32, 32);
    }
}

TEST_F(GlDeviceTest, ViewportsAndScissorRectanglesCountFromTheTopLeft)
{
    const auto effect = solid();
    ASSERT_TRUE(effect);
    m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    effect->setMatrix("transform", Matrix{});
    // Two triangles that together fill clip space, so the drawn area is set by the viewport and
    // the scissor rectangle alone.
    const std::vector<float> screen{-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0};

    beginFrame();
    // Set after beginFrame has cleared, so the whole frame starts black. The full-screen quad is
    // now squeezed into the top-left 32 x 32 pixels.
    m_device->setViewport(Viewport{0, 0, SIZE / 2, SIZE / 2, 0.0f, 1.0f});
    effect->setVector("colour", RED);
    drawWith(*effect, screen);
    // The full viewport comes back first, leaving the scissor rectangle as the only limit on the
    // green quad.
    m_device->setViewport(Viewport{0, 0, SIZE, SIZE, 0.0f, 1.0f});
    m_device->setRenderState(RenderState::ScissorTestEnable, 1);
    // Left, top, right and bottom: the 16 x 16 pixels in the bottom-right corner.
    m_device->setScissorRect(Rect{48, 48, 64, 64});
    effect->setVector("colour", GREEN);
    drawWith(*effect, screen);
    m_device->setRenderState(RenderState::ScissorTestEnable, 0);
    endFrame();

    const Image image = frame();
    EXPECT_TRUE(isColour(image, 2, 2, 255, 0, 0)) << rgb(image, 2, 2);
    EXPECT_TRUE(isColour(image, 30, 30, 255, 0, 0)) << rgb(image, 30, 30);
    // GL counts window rows from the bottom; a viewport passed on without turning it over would
    // put red here rather than at the top left.
    EXPECT_TRUE(isColour(image, 2, 40, 0, 0, 0)) << rgb(image, 2, 40);
    EXPECT_TRUE(isColour(image, 40, 2, 0, 0, 0)) << rgb(image, 40, 2);
    EXPECT_TRUE(isColour(image, 60, 60, 0, 255, 0)) << rgb(image, 60, 60);
    // Outside both areas: beyond the red quarter, which ends at 32, and short of the scissor
    // rectangle, which starts at 48.
    EXPECT_TRUE(isColour(image, 40, 40, 0, 0, 0)) << rgb(image, 40, 40);
}

TEST_F(GlDeviceTest, ARenderTargetTextureIsSampledTheWayItWasDrawn)
{
    const auto effect = solid();
    std::shared_ptr<ShaderEffect> textured;
    std::string errors;
    ASSERT_EQ(makeEffect(TEXTURED, textured, errors), Result::Ok) << errors;
    std::shared_ptr<GpuTexture> target;
    ASSERT_EQ(m_device->createTexture(SIZE, SIZE, 1, usage::RENDER_TARGET, Format::A8R8G8B8, Pool::Default, target),
              Result::Ok);
    std::shared_ptr<Surface> targetSurface;
    ASSERT_EQ(target->getSurfaceLevel(0, targetSurface), Result::Ok);
    // Kept so that drawing can return to it after the pass into the texture.
    std::shared_ptr<Surface> backBuffer;
    m_device->getBackBuffer(0, backBuffer);
    m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));

    // The scene is opened by hand because beginFrame would clear the back buffer, while the first
    // clear here has to reach the texture.
    m_device->beginScene();
    m_device->setRenderTarget(0, targetSurface);
    // Opaque blue as alpha, red, green, blue. It tells the texture's untouched area from the black
    // of the back buffer.
    m_device->clear(clear::TARGET, 0xFF0000FF, 1.0f, 0);
    effect->setMatrix("transform", Matrix{});
    effect->setVector("colour", RED);
    drawWith(*effect, TOP_LEFT_TRIANGLE);
    // The back buffer is made the target again before the texture is sampled, since GL leaves
    // reading a texture while drawing into it undefined.
    m_device->setRenderTarget(0, backBuffer);
    m_device->clear(clear::TARGET, 0xFF000000, 1.0f, 0);
    textured->setTexture("picture", target);
    // Each vertex is x, y, z, u, v. The top edge (y = 1) has v = 0 and the bottom has v = 1, so
    // the texture's first row belongs at the top of the screen.
    drawWith(*textured, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1},
             true);
    m_device->endScene();
    ASSERT_EQ(m_device->present(), Result::Ok);

    const Image image = frame();
    EXPECT_TRUE(isColour(image, 4, 4, 255, 0, 0)) << rgb(image, 4, 4);
    // GL stores a drawn texture bottom row first; if that were not made up for, the red triangle
    // would show in this corner.
    EXPECT_TRUE(isColour(image, 4, 60, 0, 0, 255)) << rgb(image, 4, 60);
    // Blue here rules out a picture mirrored from left to right.
    EXPECT_TRUE(isColour(image, 60, 4, 0, 0, 255)) << rgb(image, 60, 4);
}

TEST_F(GlDeviceTest, APictureMadeInMemoryIsSampledWithItsFirstRowAtTheTop)
{
    std::shared_ptr<ShaderEffect> textured;
    std::string errors;
    ASSERT_EQ(makeEffect(TEXTURED, textured, errors), Result::Ok) << errors;
    // Quarters of 8 x 8 texels: red, green over blue, white.
    constexpr std::uint32_t SIDE = 16;
    Image picture;
    picture.width = SIDE;
    picture.height = SIDE;
    for (std::uint32_t y = 0; y < SIDE; ++y) {
        for (std::uint32_t x = 0; x < SIDE; ++x) {
            const bool right = x >= SIDE / 2;
            const bool bottom = y >= SIDE / 2;
            // Red is set in the top-left and bottom-right quarters, green on the right and blue at
            // the bottom. Texel (12, 3) becomes 0, 255, 0 and texel (12, 12) becomes white.
            const std::uint8_t red = !bottom && !right ? 255 : bottom && right ? 255 : 0;
            const std::uint8_t green = right ? 255 : 0;
            const std::uint8_t blue = bottom ? 255 : 0;
            // Appended row by row from y = 0, so the first bytes of the image are its top row.
            picture.rgba.insert(picture.rgba.end(), {red, green, blue, 255});
        }
    }
    std::shared_ptr<GpuTexture> texture;
    ASSERT_EQ(createTextureFromImage(*m_device, picture, texture), Result::Ok);
    m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));

    m_device->beginScene();
    m_device->clear(clear::TARGET, 0xFF000000, 1.0f, 0);
    textured->setTexture("picture", texture);
    drawWith(*textured, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1},
             true);
    m_device->endScene();
    ASSERT_EQ(m_device->present(), Result::Ok);

    const Image image = frame();
    // Sixteen texels spread over 64 pixels, four pixels each, so every probe sits near the middle
    // of its quarter, where blending between neighbouring texels cannot change the colour.
    EXPECT_TRUE(isColour(image, 8, 8, 255, 0, 0)) << rgb(image, 8, 8);
    EXPECT_TRUE(isColour(image, 56, 8, 0, 255, 0)) << rgb(image, 56, 8);
    EXPECT_TRUE(isColour(image, 8, 56, 0, 0, 255)) << rgb(image, 8, 56);
    EXPECT_TRUE(isColour(image, 56, 56, 255, 255, 255)) << rgb(image, 56, 56);
    EXPECT_TRUE(m_problems.empty());
}

// A sprite draws its texture's source rectangle at its place in pixels from the top left, tinted by
// its colour, with the effect the backend was built with (data/shaders/sprite.fx).
TEST_F(GlDeviceTest, ASpriteShowsItsSourceRectangleTintedWhereItIsPlaced)
{
    // 16 x 16 texels: the left half white, the right half red.
    constexpr std::uint32_t SIDE = 16;
    Image picture;
    picture.width = SIDE;
    picture.height = SIDE;
    for (std::uint32_t y = 0; y < SIDE; ++y)
        for (std::uint32_t x = 0; x < SIDE; ++x)
            picture.rgba.insert(picture.rgba.end(), {255, static_cast<std::uint8_t>(x < SIDE / 2 ? 255 : 0),
                                                     static_cast<std::uint8_t>(x < SIDE / 2 ? 255 : 0), 255});
    std::shared_ptr<GpuTexture> texture;
    ASSERT_EQ(createTextureFromImage(*m_device, picture, texture), Result::Ok);
    std::shared_ptr<Sprite> sprite;
    ASSERT_EQ(Sprite::create(*m_device, sprite), Result::Ok);

    m_device->beginScene();
    m_device->clear(clear::TARGET, 0xFF000000, 1.0f, 0);
    // Draws on a sprite go between its begin and end, and both of those stay inside the device's
    // scene.
    ASSERT_EQ(sprite->begin(Sprite::ALPHA_BLEND), Result::Ok);
    // The white half only, at (20, 10), tinted green.
    const Rect whiteHalf{0, 0, 8, 16};
    const Vector4 at{20, 10, 0, 0};
    // Eight by sixteen texels placed at (20, 10) without scaling cover columns 20 to 27 and rows
    // 10 to 25.
    ASSERT_EQ(sprite->draw(texture, &whiteHalf, nullptr, &at, 0xFF00FF00), Result::Ok);
    ASSERT_EQ(sprite->end(), Result::Ok);
    m_device->endScene();
    ASSERT_EQ(m_device->present(), Result::Ok);

    const Image image = frame();
    // White texels under an opaque green tint come out as pure green.
    EXPECT_TRUE(isColour(image, 24, 18, 0, 255, 0)) << rgb(image, 24, 18);
    // One probe on each side of the sprite, two or more pixels away: left, right, above and below.
    // Together they pin both its place and its size.
    for (const auto& [x, y] : {std::pair{18, 18}, {30, 18}, {24, 8}, {24, 28}})
        EXPECT_TRUE(isColour(image, x, y, 0, 0, 0)) << x << "," << y << ": " << rgb(image, x, y);
    EXPECT_TRUE(m_problems.empty());
}

// A material with no texture shows in its own colour: the sampler reads the device's white texel,
// whether the texture was never set or set to none, and the headless device holds that texel too.
TEST_F(GlDeviceTest, ASamplerWithoutATextureReadsWhite)
{
    std::shared_ptr<ShaderEffect> textured;
    std::string errors;
    ASSERT_EQ(makeEffect(TEXTURED, textured, errors), Result::Ok) << errors;
    const std::vector<float> quad{-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1};
    // The never-set case has to come first, because both rounds share one effect and setting the
    // parameter cannot be undone.
    for (const bool setToNone : {false, true}) {
        if (setToNone)
            textured->setTexture("picture", nullptr);
        m_device->beginScene();
        m_device->clear(clear::TARGET, 0xFF000000, 1.0f, 0);
        drawWith(*textured, quad, true);
        m_device->endScene();
        ASSERT_EQ(m_device->present(), Result::Ok);
        const Image image = frame();
        EXPECT_TRUE(isColour(image, 32, 32, 255, 255, 255)) << rgb(image, 32, 32) << (setToNone ? " set to none" : " never set");
    }
    EXPECT_TRUE(m_problems.empty());

    // Built without a backend, so the texel must come from the device itself and not from GL.
    const Device headless(2, m_device->settings(), DeviceCaps{});
    ASSERT_NE(headless.whiteTexel(), nullptr);
    EXPECT_EQ(headless.whiteTexel()->kind(), GpuTexture::Kind::Texture2D);
}

// Samples a cube map in the direction the effect is given.
const char* const CUBE_SAMPLED = R"(texture sky;
float4 direction;
technique Cube { pass P0 { CullMode = None; } }
/*[glsl vertex P0]
layout(location = 0) in vec3 position;
void main() { gl_Position = qvClipFromD3D(vec4(position, 1.0)); }
[/glsl]*/
/*[glsl fragment P0]
uniform samplerCube sky;
uniform vec4 direction;
out vec4 result;
void main() { result = texture(sky, direction.xyz); }
[/glsl]*/
)";

// A DDS cube map's six faces, each of one colour, are read into the cube: looking along each axis
// shows that face's colour.
TEST_F(GlDeviceTest, EachFaceOfADdsCubeMapIsSampledInItsDirection)
{
    // +x, -x, +y, -y, +z, -z as A8R8G8B8.
    constexpr std::array<std::uint32_t, 6> COLOURS{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    constexpr std::uint32_t EDGE = 4;
    // The first face brings the header along; the other faces add only their pixels behind it.
    std::vector<std::uint8_t> file = writeDds(EDGE, EDGE, std::vector<std::uint32_t>(EDGE * EDGE, COLOURS[0]));
    // Bytes 112 and 113 are the low half of a little-endian header field, which now reads 0xFE00:
    // the cube map flag 0x200 plus one flag for each of the six faces.
    file[112] = 0x00;
    file[113] = 0xFE; // a cube map with all six faces
    for (std::size_t face = 1; face < COLOURS.size(); ++face) {
        // Skips the 128 header bytes. A 4 x 4 face of four-byte pixels is 64 bytes, so the
        // finished file has 128 + 6 * 64 = 512.
        const std::vector<std::uint8_t> more = writeDds(EDGE, EDGE, std::vector<std::uint32_t>(EDGE * EDGE, COLOURS[face]));
        file.insert(file.end(), more.begin() + 128, more.end());
    }
    std::shared_ptr<GpuTexture> cube;
    std::string problem;
    ASSERT_EQ(createCubeTextureFromFileInMemory(*m_device, file.data(), file.size(), cube, problem), Result::Ok)
        << problem;
    ASSERT_EQ(cube->kind(), GpuTexture::Kind::Cube);
    std::shared_ptr<ShaderEffect> sampled;
    std::string errors;
    ASSERT_EQ(makeEffect(CUBE_SAMPLED, sampled, errors), Result::Ok) << errors;
    sampled->setTexture("sky", cube);
    // In the same order as COLOURS, so one index serves both. The shader reads only x, y and z.
    const Vector4 directions[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (std::size_t face = 0; face < COLOURS.size(); ++face) {
        sampled->setVector("direction", directions[face]);
        m_device->beginScene();
        m_device->clear(clear::TARGET, 0xFF000000, 1.0f, 0);
        // A full-screen quad whose every pixel looks in the same direction, so the centre pixel
        // speaks for the whole face.
        drawWith(*sampled, {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0});
        m_device->endScene();
        ASSERT_EQ(m_device->present(), Result::Ok);
        const Image image = frame();
        const std::uint32_t c = COLOURS[face];
        // Takes the packed colour apart by shifting and keeping the low byte: 0xFFFF00FF gives
        // 255, 0, 255.
        EXPECT_TRUE(isColour(image, 32, 32, static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)))
            << "face " << face << ": " << rgb(image, 32, 32);
    }
    EXPECT_TRUE(m_problems.empty());
    // A file cut short in its last face is refused, and said why.
    file.resize(file.size() - 8);
    std::shared_ptr<GpuTexture> cut;
    // Eight bytes short, the last face has only 56 of its 64 bytes, although the header still
    // promises all six faces.
    EXPECT_NE(createCubeTextureFromFileInMemory(*m_device, file.data(), file.size(), cut, problem), Result::Ok);
    EXPECT_NE(problem.find("cannot hold"), std::string::npos) << problem;
}

// A back buffer of four samples smooths a slanted edge into shades between its two colours, which one
// sample a pixel never does; the display offers only the sample counts its driver takes.
TEST_F(GlDeviceTest, AMultisampledBackBufferSmoothsEdgesThatOneSampleLeavesHard)
{
    const std::vector<std::int32_t> offered = m_display->multisampleTypes();
    ASSERT_FALSE(offered.empty());
    // Zero stands for no multisampling and must head the list.
    EXPECT_EQ(offered.front(), 0);
    const bool takesFour = std::find(offered.begin(), offered.end(), 4) != offered.end();
    // Resets the device to the given sample count, draws one white triangle on black and counts
    // the pixels that are neither.
    const auto edgeShades = [this](std::int32_t samples) {
        PresentParameters parameters = m_device->presentParameters();
        parameters.multisampleType = samples;
        EXPECT_EQ(m_device->reset(parameters), Result::Ok);
        // The effect, its parameters and the cull state are set up after each reset, so the
        // measurement does not lean on anything surviving it.
        const auto effect = solid();
        m_device->setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
        effect->setMatrix("transform", Matrix{});
        effect->setVector("colour", Vector4{1, 1, 1, 1});
        beginFrame();
        // Two of the three edges are slanted and cross the full width of the frame, which gives
        // plenty of partly covered pixels; the third lies on the left border.
        drawWith(*effect, {-1, 1, 0, 1, 0.3f, 0, -1, -1, 0});
        endFrame();
        const Image image = frame();
        std::size_t shades = 0;
        // Looks at the red byte of each pixel, enough for a picture in greys. A pixel with two of
        // its four samples covered averages to about half of 255 and is counted.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4)
            shades += image.rgba[i] != 0 && image.rgba[i] != 255 ? 1 : 0;
        return shades;
    };
    EXPECT_EQ(edgeShades(0), 0u);
    // The skip comes after the one-sample check, so that part is still tested on drivers without
    // four-sample buffers.
    if (!takesFour)
        GTEST_SKIP() << "the driver offers no four-sample buffers";
    EXPECT_GT(edgeShades(4), 20u);
    // Going back must truly drop the samples: a multisampled buffer left over from the previous
    // reset would still show shades.
    EXPECT_EQ(edgeShades(0), 0u);
    EXPECT_TRUE(m_problems.empty());
}

TEST_F(GlDeviceTest, BadInputGivesAReportedRefusalAndNeverACrash)
{
    // A shader that does not compile: the effect is refused with the compiler's message.
    std::string broken = SOLID;
    // The 16 characters are exactly the length of the text searched for, which occurs only in the
    // fragment stage. The vertex stage stays valid, so the error has to name the fragment shader.
    broken.replace(broken.find("result = colour;"), 16, "result = colour +;");
    std::shared_ptr<ShaderEffect> effect;
    std::string errors;
    EXPECT_EQ(makeEffect(broken, effect, errors), Result::InvalidData);
    EXPECT_FALSE(effect);
    EXPECT_NE(errors.find("fragment shader"), std::string::npos) << errors;
    EXPECT_NE(errors.find("error"), std::string::npos) << errors;

    // Render targets beyond the GL limit are refused and reported; size 0 never reaches GL.
    const std::uint32_t limit = m_backend->maxTextureSize();
    std::shared_ptr<GpuTexture> target;
    EXPECT_EQ(m_device->createTexture(limit + 1, 16, 1, usage::RENDER_TARGET, Format::A8R8G8B8, Pool::Default, target),
              Result::InvalidCall);
    // Refused as well but without a report, which is why the count below is one and not two.
    EXPECT_EQ(m_device->createTexture(0, 16, 1, usage::RENDER_TARGET, Format::A8R8G8B8, Pool::Default, target),
              Result::InvalidCall);
    EXPECT_FALSE(target);
    ASSERT_EQ(m_problems.size(), 1u);
    EXPECT_NE(m_problems[0].find("larger than the GL limit"), std::string::npos) << m_problems[0];

    // Texture files cut short or with sizes their bytes cannot hold are refused with a reason.
    std::vector<std::uint8_t> dds(128 + 4 * 4 * 4, 0xFF);
    std::memcpy(dds.data(), "DDS ", 4);
    // Writes a value lowest byte first, the order DDS headers use, whatever the byte order of the
    // machine: 124 becomes 7C 00 00 00.
    const auto put32 = [&dds](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            dds[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // A minimal header: its own size, height and width, one mip level, then a pixel format of 32
    // bits with colour masks and alpha. The buffer was filled with 0xFF, so fields not written
    // here are not zero.
    put32(4, 124);
    put32(12, 4);
    put32(16, 4);
    put32(28, 1);
    put32(80, 0x41);
    put32(88, 32);
    put32(92, 0xFF0000);
    put32(96, 0xFF00);
    put32(100, 0xFF);
    put32(104, 0xFF000000);
    // Must be cleared explicitly, since the 0xFF filling would otherwise set the cube map flags.
    put32(112, 0);
    std::shared_ptr<GpuTexture> texture;
    std::string problem;
    // The uncut file has to load first; otherwise the refusals below could come from a faulty
    // header and not from the missing bytes.
    ASSERT_EQ(createTextureFromFileInMemory(*m_device, dds.data(), dds.size(), texture, problem), Result::Ok);
    // 192 bytes less 8 leaves the 184 named in the expected message.
    const std::vector<std::uint8_t> cut(dds.begin(), dds.end() - 8);
    // Emptied so that the check at the end shows that neither refusal filled it.
    texture.reset();
    EXPECT_EQ(createTextureFromFileInMemory(*m_device, cut.data(), cut.size(), texture, problem), Result::InvalidData);
    EXPECT_NE(problem.find("DDS of 184 bytes cannot hold 4 x 4 pixels"), std::string::npos) << problem;
    // The header now claims 4000 x 4000 pixels, 64,000,000 bytes, while 64 follow it.
    put32(12, 4000);
    put32(16, 4000);
    EXPECT_EQ(createTextureFromFileInMemory(*m_device, dds.data(), dds.size(), texture, problem), Result::InvalidData);
    EXPECT_NE(problem.find("cannot hold 4000 x 4000 pixels"), std::string::npos) << problem;
    EXPECT_FALSE(texture);
    // The header's refusals are the caller's to report; the device made nothing to report on.
    EXPECT_EQ(m_problems.size(), 1u);
}

TEST_F(GlDeviceTest, ACallGlRefusesIsToldAfterItsFrameAndInGlsWordsOnce)
{
    constexpr GLenum NO_CAPABILITY = 0xBAD0;
    const auto effect = solid();
    ASSERT_TRUE(effect);
    effect->setVector("colour", RED);
    beginFrame();
    drawWith(*effect, TOP_LEFT_TRIANGLE);
    endFrame();
    // The message is streamed only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_problems.empty()) << m_problems.front();

    // The frame a refused call was made in says so, and the next one starts clean.
    glEnable(NO_CAPABILITY);
    // Two empty frames follow the refused call: the first must report the error and the second
    // must add nothing, which leaves one problem in all.
    beginFrame();
    endFrame();
    beginFrame();
    endFrame();
    ASSERT_EQ(m_problems.size(), 1u);
    EXPECT_EQ(m_problems[0], "GL refused a call in the frame: GL_INVALID_ENUM");

    if (!platform::gl::GlDebugOutput::offered())
        GTEST_SKIP() << "this GL offers no debug output";
    std::vector<std::pair<DebugSeverity, std::string>> heard;
    const DebugListener listener = [&heard](DebugSeverity severity, const std::string& message) {
        heard.emplace_back(severity, message);
    };
    ASSERT_EQ(m_display->setDebugOutput(DebugOutput::On, listener), Result::Ok);
    // The same refused call twice in a row, with one message expected: a repeat is not passed on.
    // No frame lies between these calls and the check, so the message must have arrived by then.
    glEnable(NO_CAPABILITY);
    glEnable(NO_CAPABILITY);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, DebugSeverity::High);
    EXPECT_FALSE(heard[0].second.empty());
    // Turned off while `heard` still exists, as the listener refers to it.
    ASSERT_EQ(m_display->setDebugOutput(DebugOutput::Off, listener), Result::Ok);
    // Another refused call, different from the one already heard, so silence here comes from the
    // output being off and not from the dropping of repeats.
    glDisable(NO_CAPABILITY);
    EXPECT_EQ(heard.size(), 1u);
}
