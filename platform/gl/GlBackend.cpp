/*
 * Carries out the device's draws, clears and presents through OpenGL. Hooks called when a resource
 * is created attach a GL object to it; a draw looks those objects up, binds target, vertices,
 * states, program and textures, and issues the GL call. Render states pass through m_cache so that
 * only changes reach GL, and code that changes one directly has to forget its entry. Frames go
 * into an off-screen back buffer kept top row first, which present resolves if multisampled and
 * copies to the window.
 */
#include "platform/gl/GlBackend.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/GpuVertexDeclaration.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/VertexAttributeSlot.h"
#include "platform/gl/GlBuffer.h"
#include "platform/gl/GlDepthBuffer.h"
#include "platform/gl/GlEffect.h"
#include "platform/gl/GlProgram.h"
#include "platform/gl/GlTexture.h"
#include "platform/gl/ImageDecoder.h"
#include "platform/gl/SpriteEffect.h"

#include <algorithm>
#include <cstdint>

namespace platform::gl {

namespace {

using gfx::RenderState;

// Locations run from 0 to 14, the highest being 7 + 7 for texture coordinate 7 in
// vertexAttributeSlot. bindVertices indexes an array of this size with them, so the two have to
// grow together.
constexpr std::uint32_t ATTRIBUTE_SLOTS = 15;

// A vertex of the sprite quad: clip position and texture coordinates.
struct SpriteVertex {
    float x, y, u, v;
};

// Takes the raw number held in a render state: 5 is SourceAlpha and gives GL_SRC_ALPHA. A number
// outside the enum falls past the switch and becomes GL_ONE.
GLenum glBlendFactor(std::uint32_t factor)
{
    switch (static_cast<gfx::BlendFactor>(factor)) {
    case gfx::BlendFactor::Zero: return GL_ZERO;
    case gfx::BlendFactor::One: return GL_ONE;
    case gfx::BlendFactor::SourceColor: return GL_SRC_COLOR;
    case gfx::BlendFactor::InverseSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case gfx::BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
    case gfx::BlendFactor::InverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case gfx::BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
    case gfx::BlendFactor::InverseDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case gfx::BlendFactor::DestinationColor: return GL_DST_COLOR;
    case gfx::BlendFactor::InverseDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    case gfx::BlendFactor::SourceAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
    case gfx::BlendFactor::BothSourceAlpha: return GL_SRC_ALPHA;
    case gfx::BlendFactor::BothInverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case gfx::BlendFactor::BlendFactor: return GL_CONSTANT_COLOR;
    case gfx::BlendFactor::InverseBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    case gfx::BlendFactor::SourceColor2: return GL_SRC1_COLOR;
    case gfx::BlendFactor::InverseSourceColor2: return GL_ONE_MINUS_SRC1_COLOR;
    }
    return GL_ONE;
}

void enableIf(GLenum capability, std::uint32_t value)
{
    value != 0 ? glEnable(capability) : glDisable(capability);
}

void applyDepthTest(std::uint32_t value, const RenderStateValues&) { enableIf(GL_DEPTH_TEST, value); }
void applyDepthWrite(std::uint32_t value, const RenderStateValues&) { glDepthMask(value != 0 ? GL_TRUE : GL_FALSE); }
void applyBlending(std::uint32_t value, const RenderStateValues&) { enableIf(GL_BLEND, value); }
void applyScissorTest(std::uint32_t value, const RenderStateValues&) { enableIf(GL_SCISSOR_TEST, value); }

void applyCullMode(std::uint32_t value, const RenderStateValues&)
{
    if (value == static_cast<std::uint32_t>(gfx::CullMode::None)) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // GL culls the faces that wind against the front. Clockwise makes GL_CW the front, so
    // triangles that are counter-clockwise in GL's bottom-up window coordinates go; as the picture
    // is kept top row first, those are the ones seen as clockwise on screen. Changing the row
    // order would mean swapping these two.
    glFrontFace(value == static_cast<std::uint32_t>(gfx::CullMode::Clockwise) ? GL_CW : GL_CCW);
}

// GL sets both factors at once: the one not changing comes from the values as they stand.
void applyBlendFactors(std::uint32_t, const RenderStateValues& values)
{
    // setState stores the new value before calling this, so the changed factor is already in
    // values. When both change, the first call pairs the new source with the old destination, and
    // the second puts that right before the draw.
    glBlendFunc(glBlendFactor(values[static_cast<std::size_t>(RenderState::SourceBlend)]),
                glBlendFactor(values[static_cast<std::size_t>(RenderState::DestinationBlend)]));
}

constexpr std::uint32_t valueOf(gfx::CullMode mode) { return static_cast<std::uint32_t>(mode); }
constexpr std::uint32_t valueOf(gfx::BlendFactor factor) { return static_cast<std::uint32_t>(factor); }

// Every render state in the enum's order: its value until the device sets one, and how a draw sends
// it to GL; a state without a call is not drawn (point sprites take their size and coordinates from
// the shaders, and there is no fixed lighting).
struct RenderStateRule {
    RenderState state;
    std::uint32_t defaultValue;
    void (*apply)(std::uint32_t value, const RenderStateValues& values);
};

// setState uses the enum value as an index into this table, and defaultRenderStates fills the
// cache from it. The defaults matter before GL is sent any of them: the first applyBlendFactors
// call reads the other factor from the cache.
constexpr std::array<RenderStateRule, gfx::RENDER_STATE_COUNT> RENDER_STATE_RULES{{
    {RenderState::ZEnable, 1, applyDepthTest},
    {RenderState::ZWriteEnable, 1, applyDepthWrite},
    {RenderState::CullMode, valueOf(gfx::CullMode::CounterClockwise), applyCullMode},
    {RenderState::AlphaBlendEnable, 0, applyBlending},
    {RenderState::SourceBlend, valueOf(gfx::BlendFactor::One), applyBlendFactors},
    {RenderState::DestinationBlend, valueOf(gfx::BlendFactor::Zero), applyBlendFactors},
    {RenderState::PointSpriteEnable, 0, nullptr},
    {RenderState::ScissorTestEnable, 0, applyScissorTest},
    {RenderState::Lighting, 0, nullptr},
    {RenderState::LocalViewer, 0, nullptr},
}};

// Evaluated at compile time: swapping two rows, or adding a state in the middle without its rule,
// stops the build instead of sending, say, a cull mode to glDepthMask.
constexpr bool rulesFollowTheEnum()
{
    for (std::size_t i = 0; i < RENDER_STATE_RULES.size(); ++i) {
        if (static_cast<std::size_t>(RENDER_STATE_RULES[i].state) != i)
            return false;
    }
    return true;
}
static_assert(rulesFollowTheEnum(), "one rule per render state, in the enum's order");

RenderStateValues defaultRenderStates()
{
    RenderStateValues values{};
    for (const RenderStateRule& rule : RENDER_STATE_RULES)
        values[static_cast<std::size_t>(rule.state)] = rule.defaultValue;
    return values;
}

GLenum glPrimitive(gfx::PrimitiveType type)
{
    switch (type) {
    case gfx::PrimitiveType::PointList: return GL_POINTS;
    case gfx::PrimitiveType::LineList: return GL_LINES;
    case gfx::PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case gfx::PrimitiveType::TriangleList: return GL_TRIANGLES;
    case gfx::PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case gfx::PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

// GL counts vertices where requests count primitives: 10 listed triangles need 30, a strip or fan
// of 10 needs 12, a strip of 10 lines needs 11. Indexed draws use the same number as their index
// count.
GLsizei vertexCountOf(gfx::PrimitiveType type, std::uint32_t primitives)
{
    switch (type) {
    case gfx::PrimitiveType::PointList: return static_cast<GLsizei>(primitives);
    case gfx::PrimitiveType::LineList: return static_cast<GLsizei>(primitives * 2);
    case gfx::PrimitiveType::LineStrip: return static_cast<GLsizei>(primitives + 1);
    case gfx::PrimitiveType::TriangleList: return static_cast<GLsizei>(primitives * 3);
    case gfx::PrimitiveType::TriangleStrip:
    case gfx::PrimitiveType::TriangleFan: return static_cast<GLsizei>(primitives + 2);
    }
    return 0;
}

// Zero marks an element that cannot feed an attribute; bindVertices skips it, as GL takes sizes
// from 1 to 4.
GLint componentCount(gfx::DeclarationType type)
{
    switch (type) {
    case gfx::DeclarationType::Float1: return 1;
    case gfx::DeclarationType::Float2: return 2;
    case gfx::DeclarationType::Float3: return 3;
    case gfx::DeclarationType::Float4: return 4;
    case gfx::DeclarationType::Unused: return 0;
    }
    return 0;
}

// Gives null both when the resource has no backend object and when the object is of another class,
// so callers need a single check. The pointer owns nothing and is good only while something keeps
// that object alive.
template <typename Object>
Object* backendOf(const gfx::Resource& resource)
{
    return dynamic_cast<Object*>(resource.backendObject().get());
}

// NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes an offset into the bound buffer in place of a pointer
const void* byteOffset(std::size_t offset) { return reinterpret_cast<const void*>(offset); }

// Whether a texture is sampled from its mipmap chain, and whether coordinates outside 0..1 repeat it
// or clamp to its edge.
enum class TextureMipmaps : std::uint8_t { None, Used };
enum class TextureWrap : std::uint8_t { Clamp, Repeat };

// Works on the texture bound to target on the active unit, so bind first. GL's own default
// minifying filter expects mipmaps; a texture with level 0 alone would count as incomplete until
// GL_LINEAR is set here.
void setTextureSampling(GLenum target, TextureMipmaps mipmaps, TextureWrap wrap)
{
    const bool mipmapped = mipmaps == TextureMipmaps::Used;
    const GLint wrapMode = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
}

// Level 0 of one face of the bound texture (GL_TEXTURE_2D, or one of a cube's faces) as RGBA8, from the
// pixels given; none leaves the texels to what draws into them.
void specifyFace(GLenum face, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    glTexImage2D(face, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
}

#ifdef QV_CHECK_GL_ERRORS
constexpr bool CHECK_FRAME_ERRORS = true;
#else
constexpr bool CHECK_FRAME_ERRORS = false;
#endif

const char* glErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "an unknown GL error";
    }
}

// What GL refused since the last look, as one line; empty when it refused nothing. GL keeps one flag
// for each kind of error, so a few looks clear them all.
std::string refusedCalls()
{
    // The bound keeps the loop finite should glGetError go on reporting errors. Two errors give
    // one line such as "GL refused a call in the frame: GL_INVALID_ENUM, GL_INVALID_VALUE".
    constexpr int MOST_FLAGS = 8;
    std::string refused;
    for (int look = 0; look < MOST_FLAGS; ++look) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        refused += (refused.empty() ? "GL refused a call in the frame: " : ", ") + std::string(glErrorName(error));
    }
    return refused;
}

} // namespace

// Needs the GL context to be current. m_context has to be set before the last two calls, which
// pass it to the objects they make.
GlBackend::GlBackend(std::shared_ptr<GlWindow> window, GlContextWatch context)
    : m_window(std::move(window)), m_context(std::move(context))
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    m_maxTextureSize = static_cast<std::uint32_t>(size);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
    m_maxRenderbufferSize = static_cast<std::uint32_t>(size);
    m_cache.renderStates = defaultRenderStates();
    glGenVertexArrays(1, &m_vertexArray);
    // A core profile has no usable default vertex array, so one is made and left bound; attribute
    // pointers and the index buffer binding are recorded in it.
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_spriteBuffer);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Equal depths pass, so a later pass over the same geometry still shows; GL's default,
    // GL_LESS, would reject it.
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    buildSpriteProgram();
    makeWhiteCube();
}

// Serves bindTexture when a cube sampler has no cube: 1 in every channel leaves what the shader
// multiplies by it unchanged. One texel a face is enough, since each direction reads the same
// white.
void GlBackend::makeWhiteCube()
{
    m_whiteCube = createTexture({.target = GL_TEXTURE_CUBE_MAP,
                                 .width = 1,
                                 .height = 1,
                                 .start = TextureStart::Filled,
                                 .colour = {0xFF, 0xFF, 0xFF, 0xFF}});
}

// request.start decides how far this goes. Empty stops once the name is bound, so the texture has
// no image or sampling settings until loadPixels; Filled writes one colour to the texels;
// ForDrawing allocates texels without contents and adds a frame buffer. The new texture stays
// bound on the active unit, and draws bind their own before sampling.
std::shared_ptr<GlTexture> GlBackend::createTexture(const TextureRequest& request)
{
    auto made = std::make_shared<GlTexture>(m_context, request.target, request.width, request.height);
    glBindTexture(request.target, made->name());
    if (request.start == TextureStart::Empty)
        return made;
    std::vector<std::uint8_t> filled;
    if (request.start == TextureStart::Filled) {
        // Four bytes a texel, widened before multiplying so the product is not cut to 32 bits: 2 x
        // 3 takes 24 bytes.
        filled.resize(static_cast<std::size_t>(request.width) * request.height * 4);
        for (std::size_t i = 0; i < filled.size(); i += 4)
            std::copy(request.colour.begin(), request.colour.end(), filled.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::uint8_t* pixels = filled.empty() ? nullptr : filled.data();
    if (request.target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face = 0; face < 6; ++face)
            specifyFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, request.width, request.height, pixels);
    } else {
        specifyFace(request.target, request.width, request.height, pixels);
    }
    setTextureSampling(request.target, TextureMipmaps::None, TextureWrap::Clamp);
    if (request.start != TextureStart::ForDrawing)
        return made;
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, request.target, made->name(), 0);
    made->setFrameBuffer(frameBuffer);
    return made;
}

GlBackend::~GlBackend()
{
    // GL objects go with their context, so once it is gone there is nothing left to delete and no
    // context for these calls to act on.
    if (m_context.expired())
        return;
    glDeleteBuffers(1, &m_spriteBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

// Runs once, from the constructor. drawSprite tests m_spriteProgram and returns without drawing
// when it is empty.
void GlBackend::buildSpriteProgram()
{
    std::string errors;
    m_spriteProgram = GlProgram::build(spriteEffectPass(), m_context, errors);
}

// Gives the colour surface a GL texture and makes it the picture that present and readFrame use. A
// zero or too large size is refused before any GL object is made. The depth surface comes last,
// and its result becomes that of the whole call.
gfx::Result GlBackend::attachBackBuffer(gfx::Surface& colour, gfx::Surface* depth, std::string& problem)
{
    const gfx::SurfaceDesc& desc = colour.desc();
    if (desc.width == 0 || desc.height == 0 || desc.width > m_maxRenderbufferSize ||
        desc.height > m_maxRenderbufferSize) {
        problem = "back buffer " + std::to_string(desc.width) + " x " + std::to_string(desc.height) +
                  " is beyond the GL limit of " + std::to_string(m_maxRenderbufferSize);
        return gfx::Result::InvalidCall;
    }
    auto texture = createTexture(
        {.target = GL_TEXTURE_2D, .width = desc.width, .height = desc.height, .start = TextureStart::ForDrawing});
    const GLuint frameBuffer = texture->frameBuffer();
    // Types 0 and 1 draw straight into the texture; from 2 up the type is used as the sample
    // count, so 4 means four samples.
    if (desc.multisampleType >= 2) {
        // Drawn with that many samples into a renderbuffer, resolved into the texture when shown or read.
        GLuint samples = 0;
        glGenRenderbuffers(1, &samples);
        glBindRenderbuffer(GL_RENDERBUFFER, samples);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.multisampleType, GL_RGBA8,
                                         static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
        GLuint multisampled = 0;
        glGenFramebuffers(1, &multisampled);
        glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, samples);
        // The texture's first frame buffer was saved above because this replaces it: bindTarget
        // now draws into the samples, and the saved one becomes the target that resolveBackBuffer
        // copies to.
        texture->setFrameBuffer(multisampled);
        texture->setMultisampled(samples, frameBuffer);
    }
    colour.setBackendObject(texture);
    m_backBuffer = texture;
    if (depth != nullptr)
        return onDepthStencilCreated(*depth, problem);
    return gfx::Result::Ok;
}

gfx::Result GlBackend::onTextureCreated(gfx::GpuTexture& texture, std::string& problem)
{
    gfx::SurfaceDesc desc;
    texture.getLevelDesc(0, desc);
    const bool renderTarget = (texture.usage() & gfx::usage::RENDER_TARGET) != 0;
    // A render target has to meet both limits, since a depth renderbuffer of its size may be
    // attached to it. With limits of 16384 and 8192, a plain texture may be 16384 wide but a
    // render target only 8192.
    const std::uint32_t limit = renderTarget ? std::min(m_maxTextureSize, m_maxRenderbufferSize) : m_maxTextureSize;
    if (desc.width > limit || desc.height > limit) {
        problem = std::string(renderTarget ? "render target " : "texture ") + std::to_string(desc.width) + " x " +
                  std::to_string(desc.height) + " is larger than the GL limit of " + std::to_string(limit);
        return gfx::Result::InvalidCall;
    }
    const bool cube = texture.kind() == gfx::GpuTexture::Kind::Cube;
    TextureRequest request{.target = static_cast<GLenum>(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D),
                     .width = desc.width,
                     .height = desc.height};
    // A cube's faces start black until its file fills them; a flat texture's image comes when it is loaded.
    if (cube)
        request.start = TextureStart::Filled;
    else if (renderTarget)
        request.start = TextureStart::ForDrawing;
    texture.setBackendObject(createTexture(request));
    return gfx::Result::Ok;
}

gfx::Result GlBackend::loadImage(gfx::GpuTexture& texture, const std::uint8_t* bytes, std::size_t size,
                                 std::string& problem)
{
    if (texture.kind() == gfx::GpuTexture::Kind::Cube)
        return loadCubeFaces(texture, bytes, size, problem);
    gfx::Image image;
    if (!decodeImage(bytes, size, image, problem)) {
        problem = "texture: " + problem;
        return gfx::Result::InvalidData;
    }
    return loadPixels(texture, image, problem);
}

// Replaces level 0 as a whole. The order matters: the mipmap chain is generated from level 0 and
// has to follow it, and the mipmapped filter may be chosen only when that chain exists, or GL
// treats the texture as incomplete.
gfx::Result GlBackend::loadPixels(gfx::GpuTexture& texture, const gfx::Image& image, std::string& problem)
{
    GlTexture* made = backendOf<GlTexture>(texture);
    if (made == nullptr || made->target() != GL_TEXTURE_2D) {
        problem = "texture: no GL texture to fill";
        return gfx::Result::InvalidCall;
    }
    glBindTexture(GL_TEXTURE_2D, made->name());
    specifyFace(GL_TEXTURE_2D, image.width, image.height, image.rgba.data());
    const bool mipmapped = texture.levelCount() > 1;
    if (mipmapped)
        glGenerateMipmap(GL_TEXTURE_2D);
    setTextureSampling(GL_TEXTURE_2D, mipmapped ? TextureMipmaps::Used : TextureMipmaps::None, TextureWrap::Repeat);
    return gfx::Result::Ok;
}

gfx::Result GlBackend::loadCubeFaces(gfx::GpuTexture& texture, const std::uint8_t* bytes, std::size_t size,
                                     std::string& problem)
{
    std::array<gfx::Image, 6> faces;
    if (!decodeCubeFaces(bytes, size, faces, problem)) {
        problem = "cube texture: " + problem;
        return gfx::Result::InvalidData;
    }
    GlTexture* made = backendOf<GlTexture>(texture);
    // onTextureCreated laid out the storage at the texture's size, so a file whose first face has
    // another width is refused instead of changing the size behind made->width().
    if (made == nullptr || made->target() != GL_TEXTURE_CUBE_MAP || faces[0].width != made->width()) {
        problem = "cube texture: no GL cube of the file's size to fill";
        return gfx::Result::InvalidCall;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, made->name());
    // The faces come in GL's order, each with its first row at the top, as both sides sample a cube.
    for (std::size_t face = 0; face < faces.size(); ++face)
        specifyFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), faces[face].width, faces[face].height,
                    faces[face].rgba.data());
    setTextureSampling(GL_TEXTURE_CUBE_MAP, TextureMipmaps::None, TextureWrap::Clamp);
    return gfx::Result::Ok;
}

gfx::Result GlBackend::onDepthStencilCreated(gfx::Surface& surface, std::string& problem)
{
    const gfx::SurfaceDesc& desc = surface.desc();
    if (desc.width > m_maxRenderbufferSize || desc.height > m_maxRenderbufferSize) {
        problem = "depth surface " + std::to_string(desc.width) + " x " + std::to_string(desc.height) +
                  " is larger than the GL limit of " + std::to_string(m_maxRenderbufferSize);
        return gfx::Result::InvalidCall;
    }
    const GlDepthBuffer::Stencil stencil =
        desc.format == gfx::Format::D16 ? GlDepthBuffer::Stencil::None : GlDepthBuffer::Stencil::Included;
    // The serial identifies the buffer when bindTarget compares attachments. GL may give a deleted
    // buffer's name to a new one, so by name alone a new buffer could look already attached. There
    // 0 stands for no depth buffer, so no buffer may have that serial.
    auto depth = std::make_shared<GlDepthBuffer>(m_context, m_nextDepthSerial++, stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depth->name());
    // A depth buffer goes with a colour target of as many samples.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.multisampleType >= 2 ? desc.multisampleType : 0,
                                     depth->hasStencil() ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                                     static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
    surface.setBackendObject(std::move(depth));
    return gfx::Result::Ok;
}

// Parsing and building happen at creation, so a bad effect is reported here as InvalidData, and
// draw only has to look up the program of the active pass.
gfx::Result GlBackend::onEffectCreated(gfx::ShaderEffect& effect, std::string& problem)
{
    gfx::EffectSource source;
    if (!gfx::EffectSource::parse(effect.text(), source, problem))
        return gfx::Result::InvalidData;
    std::unique_ptr<GlEffect> built = GlEffect::build(source, m_context, problem);
    if (!built)
        return gfx::Result::InvalidData;
    effect.setBackendObject(std::move(built));
    return gfx::Result::Ok;
}

// Binds the device's render target and makes its attached depth buffer match the device's.
// Attachments belong to the frame buffer object, so the serial kept on the texture tells whether
// it already fits and saves attaching again. False means there is no target, or one without a
// frame buffer.
bool GlBackend::bindTarget(const gfx::Device& device)
{
    const std::shared_ptr<gfx::Surface>& target = device.currentRenderTarget();
    GlTexture* colour = target ? backendOf<GlTexture>(*target) : nullptr;
    if (colour == nullptr || colour->frameBuffer() == 0)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, colour->frameBuffer());
    const std::shared_ptr<gfx::Surface>& depthSurface = device.currentDepthStencil();
    GlDepthBuffer* depth = depthSurface ? backendOf<GlDepthBuffer>(*depthSurface) : nullptr;
    const std::uint64_t wanted = depth == nullptr ? 0 : depth->serial();
    if (colour->attachedDepth() != wanted) {
        // Clearing the combined point first removes depth and stencil alike. Without it, going
        // from a buffer with stencil to a D16 one would replace only the depth part and leave the
        // old stencil attached.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (depth != nullptr)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                      depth->hasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, depth->name());
        colour->setAttachedDepth(wanted);
        ++m_frame.stateChanges;
    }
    return true;
}

// y goes to GL unflipped: GL counts from the first stored row, which is the top of the picture
// here. Nothing is cached, so each draw and clear sends its own viewport.
void GlBackend::applyViewport(const gfx::Viewport& viewport)
{
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);
}

void GlBackend::applyScissor(const gfx::DeviceState& state)
{
    // Reads the cached value, not the device's, because a pass may override it; applyStates
    // therefore calls this after its loop.
    if (m_cache.value(RenderState::ScissorTestEnable) == 0)
        return;
    const gfx::Rect& rect = state.scissorRect;
    // Right and bottom are exclusive: 10, 20, 110, 70 gives 100 x 50 at 10, 20. An inverted
    // rectangle becomes empty, because a negative size is a GL error and would leave the old box
    // in force.
    glScissor(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
}

// Sends a value only when GL is not known to hold it. Code that changes a cached state by calling
// GL itself has to call m_cache.forget, as clear and present do, or a later equal value could be
// skipped here.
void GlBackend::setState(RenderState state, std::uint32_t value)
{
    const auto index = static_cast<std::size_t>(state);
    if (index >= m_cache.renderStates.size())
        return;
    if (m_cache.known[index] && m_cache.renderStates[index] == value)
        return;
    m_cache.known[index] = true;
    m_cache.renderStates[index] = value;
    ++m_frame.stateChanges;
    if (const auto apply = RENDER_STATE_RULES[index].apply)
        apply(value, m_cache.renderStates);
}

// Works out each state afresh in rising priority: table default, device, pass. With the default
// cull mode 3, a device value of 1 and a pass value of 2, 2 is sent. A state the device no longer
// lists falls back to its default.
void GlBackend::applyStates(const gfx::DeviceState& state,
                            const std::vector<std::pair<RenderState, std::uint32_t>>& pass)
{
    for (const RenderStateRule& rule : RENDER_STATE_RULES) {
        if (rule.apply == nullptr)
            continue;
        std::uint32_t value = rule.defaultValue;
        if (const auto found = state.renderStates.find(rule.state); found != state.renderStates.end())
            value = found->second;
        // The pass block's states win over the device's while the pass is open.
        for (const auto& [passState, passValue] : pass) {
            if (passState == rule.state)
                value = passValue;
        }
        setState(rule.state, value);
    }
    applyScissor(state);
}

// Leaves the buffer bound to target whether or not it uploads, because glVertexAttribPointer and
// indexed draws go by that binding. The GL object is made on first use, and the revision tells
// whether the bytes have changed since the last upload.
void GlBackend::uploadBuffer(gfx::GpuBuffer& buffer, GLenum target)
{
    if (!buffer.backendObject())
        buffer.setBackendObject(std::make_shared<GlBuffer>(m_context));
    auto* object = backendOf<GlBuffer>(buffer);
    glBindBuffer(target, object->name());
    // A locked buffer is being written: its last upload stands until it is unlocked.
    if (object->uploaded(buffer.revision()) || buffer.isLocked())
        return;
    glBufferData(target, static_cast<GLsizeiptr>(buffer.bytes().size()), buffer.bytes().data(),
                 (buffer.usage() & gfx::usage::DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    object->markUploaded(buffer.revision());
}

bool GlBackend::bindVertices(const gfx::DeviceState& state)
{
    if (!state.streamSource || !state.vertexDeclaration)
        return false;
    uploadBuffer(*state.streamSource, GL_ARRAY_BUFFER);
    std::array<bool, ATTRIBUTE_SLOTS> used{};
    for (const gfx::VertexElementDesc& element : state.vertexDeclaration->elements()) {
        const std::optional<std::uint32_t> slot = gfx::vertexAttributeSlot(element.usage, element.usageIndex);
        const GLint components = componentCount(element.type);
        // Only stream 0 is read, which also passes over the end marker with its stream 0xFF.
        if (!slot || components == 0 || element.stream != 0)
            continue;
        used[*slot] = true;
        glEnableVertexAttribArray(*slot);
        // With a stream offset of 64 and an element offset of 12, the first value is read at byte
        // 76. GL records the buffer bound at this moment, so uploadBuffer has to come first.
        glVertexAttribPointer(*slot, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(state.streamStride),
                              byteOffset(state.streamOffset + element.offset));
    }
    // The vertex array is shared by all draws, so locations enabled by an earlier declaration
    // would otherwise go on reading its buffer with the old layout.
    for (std::uint32_t slot = 0; slot < ATTRIBUTE_SLOTS; ++slot) {
        if (!used[slot])
            glDisableVertexAttribArray(slot);
    }
    return true;
}

// Fills one texture unit for one sampler. The kinds must agree: a flat texture given to a cube
// sampler counts as missing, and the white cube is bound. The result tells whether the requested
// texture was used.
bool GlBackend::bindTexture(const std::shared_ptr<gfx::GpuTexture>& texture, GLenum samplerType, GLint unit,
                            const gfx::Device& device)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    const GLenum target = samplerType == GL_SAMPLER_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GlTexture* made = texture ? backendOf<GlTexture>(*texture) : nullptr;
    if (made != nullptr && made->target() == target) {
        glBindTexture(target, made->name());
        return true;
    }
    // A sampler with no texture of its kind reads white, so what it multiplies shows as it is.
    const GlTexture* white = target == GL_TEXTURE_CUBE_MAP ? m_whiteCube.get()
                             : device.whiteTexel()      ? backendOf<GlTexture>(*device.whiteTexel())
                                                        : nullptr;
    glBindTexture(target, white == nullptr ? 0 : white->name());
    return false;
}

void GlBackend::clear(const gfx::Device& device, std::uint32_t flags, std::uint32_t color, float z,
                      std::uint32_t stencil)
{
    if (!bindTarget(device))
        return;
    const gfx::Viewport& viewport = device.state().viewport;
    applyViewport(viewport);
    // A clear covers the viewport whatever the scissor and write states say.
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor box, so the viewport is turned into one.
    // applyScissor sets the device's own box again before a later draw that tests it.
    glScissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
              static_cast<GLsizei>(viewport.height));
    m_cache.forget(RenderState::ScissorTestEnable);
    GLbitfield mask = 0;
    if ((flags & gfx::clear::TARGET) != 0) {
        // The colour is packed as ARGB while GL takes RGBA: 0x80FF0000 gives red 1, green 0, blue
        // 0 and alpha 128 / 255, about 0.5.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & gfx::clear::ZBUFFER) != 0) {
        // glClear leaves depth alone while depth writes are masked, so they are switched on, and
        // the cached value is forgotten for the next draw to send.
        glDepthMask(GL_TRUE);
        m_cache.forget(RenderState::ZWriteEnable);
        glClearDepth(static_cast<double>(z));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & gfx::clear::STENCIL) != 0) {
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
}

void GlBackend::draw(const gfx::Device& device, const gfx::DrawRequest& request)
{
    const std::shared_ptr<const gfx::ShaderEffect>& effect = device.activeEffect();
    const GlEffect* made = effect ? backendOf<GlEffect>(*effect) : nullptr;
    const GlProgram* program = made == nullptr ? nullptr : made->program(device.activePass());
    const gfx::DeviceState& state = device.state();
    // The tests run left to right and stop at the first failure, so vertices are bound only when
    // there is a program and a target. A non-null program also means made is non-null, which the
    // calls below depend on.
    if (program == nullptr || !bindTarget(device) || !bindVertices(state)) {
        ++m_frame.skippedDraws;
        return;
    }
    applyViewport(state.viewport);
    applyStates(state, made->states(device.activePass()));
    // Has to come before setValues, since plain uniform calls act on the program in use.
    glUseProgram(program->name());
    program->setValues(effect->parameters(),
                       [this, &device](const std::shared_ptr<gfx::GpuTexture>& texture, GLenum type, GLint unit) {
                           return bindTexture(texture, type, unit, device);
                       });
    const GLenum mode = glPrimitive(request.type);
    const GLsizei count = vertexCountOf(request.type, request.primitiveCount);
    if (request.indexed) {
        if (!state.indices) {
            ++m_frame.skippedDraws;
            return;
        }
        uploadBuffer(*state.indices, GL_ELEMENT_ARRAY_BUFFER);
        // Indices are 16-bit, so startIndex 6 lies at byte 12. GL adds baseVertex to each index it
        // reads, so indices counted from 0 can address a mesh further on in the vertex buffer.
        glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, byteOffset(std::size_t{request.startIndex} * 2),
                                 request.baseVertex);
    } else {
        glDrawArrays(mode, static_cast<GLint>(request.startVertex), count);
    }
    ++m_frame.drawCalls;
}

// Builds one quad in target pixels, turns it into clip coordinates and draws it at once. draw sets
// viewport, states, program and attributes again for itself, so sprites and meshes may alternate
// within a frame.
void GlBackend::drawSprite(const gfx::Device& device, const gfx::SpriteRequest& request)
{
    const GlTexture* texture = request.texture ? backendOf<GlTexture>(*request.texture) : nullptr;
    if (texture == nullptr || !m_spriteProgram || !bindTarget(device))
        return;
    const gfx::SurfaceDesc& targetDesc = device.currentRenderTarget()->desc();
    const float targetWidth = static_cast<float>(targetDesc.width);
    const float targetHeight = static_cast<float>(targetDesc.height);
    const gfx::Rect source = request.source.value_or(
        gfx::Rect{0, 0, static_cast<std::int32_t>(texture->width()), static_cast<std::int32_t>(texture->height())});
    const gfx::Vector4 center = request.center.value_or(gfx::Vector4{});
    const gfx::Vector4 position = request.position.value_or(gfx::Vector4{});
    const auto& m = request.transform.m;
    const float width = static_cast<float>(source.right - source.left);
    const float height = static_cast<float>(source.bottom - source.top);
    std::array<SpriteVertex, 4> quad{};
    // Top left, top right, bottom left, bottom right: a strip covers the rectangle with two
    // triangles in this order, while going round the edge would leave a gap.
    const float corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    for (std::size_t i = 0; i < 4; ++i) {
        // The centre is the point of the sprite that lands on position, before the transform. A
        // centre of 32, 16 and a position of 100, 50 put the top left corner at 68, 34.
        const float x = corners[i][0] - center.x + position.x;
        const float y = corners[i][1] - center.y + position.y;
        // A row-vector product with z taken as 0 and w as 1, so the third matrix row plays no part
        // and m[12] and m[13] are the translation.
        const float px = x * m[0] + y * m[4] + m[12];
        const float py = x * m[1] + y * m[5] + m[13];
        // On an 800 x 600 target, pixel 400, 150 becomes 0, 0.5 in clip space. Texture coordinates
        // are fractions of the texture's size: a source left of 16 and a corner at 32 on a texture
        // 64 wide give u = 0.75.
        quad[i] = SpriteVertex{2.0f * px / targetWidth - 1.0f, 1.0f - 2.0f * py / targetHeight,
                               (static_cast<float>(source.left) + corners[i][0]) / static_cast<float>(texture->width()),
                               (static_cast<float>(source.top) + corners[i][1]) / static_cast<float>(texture->height())};
    }
    glViewport(0, 0, static_cast<GLsizei>(targetDesc.width), static_cast<GLsizei>(targetDesc.height));
    // Going through setState keeps the cache true, so the next draw's applyStates sends whatever
    // it needs changed back. With the depth test off GL writes no depth either, so ZWriteEnable
    // can stay as it is.
    setState(RenderState::ZEnable, 0);
    setState(RenderState::CullMode, static_cast<std::uint32_t>(gfx::CullMode::None));
    setState(RenderState::ScissorTestEnable, 0);
    setState(RenderState::AlphaBlendEnable, request.alphaBlend ? 1 : 0);
    setState(RenderState::SourceBlend, static_cast<std::uint32_t>(gfx::BlendFactor::SourceAlpha));
    setState(RenderState::DestinationBlend, static_cast<std::uint32_t>(gfx::BlendFactor::InverseSourceAlpha));
    glUseProgram(m_spriteProgram->name());
    const std::uint32_t c = request.color;
    m_spriteProgram->setValue("spriteColor", gfx::Vector4{static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                                                          static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                                                          static_cast<float>(c & 0xFF) / 255.0f,
                                                          static_cast<float>((c >> 24) & 0xFF) / 255.0f});
    bindTexture(request.texture, GL_SAMPLER_2D, 0, device);
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STREAM_DRAW);
    for (std::uint32_t slot = 0; slot < ATTRIBUTE_SLOTS; ++slot)
        glDisableVertexAttribArray(slot);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), byteOffset(0));
    // Location 7 is texture coordinate 0 in vertexAttributeSlot; u follows x and y, at byte 8 of
    // the 16-byte vertex.
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), byteOffset(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++m_frame.drawCalls;
}

void GlBackend::present(std::string& problem)
{
    if (m_backBuffer) {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        m_window->drawableSize(width, height);
        // Blits obey the scissor test, so a box left by the last draw would cut the picture shown.
        glDisable(GL_SCISSOR_TEST);
        m_cache.forget(RenderState::ScissorTestEnable);
        // GL resolves samples only between rectangles of the same size, so the scaled copy below
        // needs the single-sampled picture.
        resolveBackBuffer();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->pictureFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool scaled = width != m_backBuffer->width() || height != m_backBuffer->height();
        // The destination runs from height down to 0, so the first stored row lands at the top of
        // the window. An 800 x 600 picture in a 1600 x 1200 window is stretched with GL_LINEAR; at
        // equal sizes GL_NEAREST copies texels unchanged.
        glBlitFramebuffer(0, 0, static_cast<GLint>(m_backBuffer->width()), static_cast<GLint>(m_backBuffer->height()), 0,
                          static_cast<GLint>(height), static_cast<GLint>(width), 0, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    m_window->swap();
    m_lastFrame = m_frame;
    m_frame = GlFrameStats{};
    if constexpr (CHECK_FRAME_ERRORS)
        problem = refusedCalls();
}

// Needs m_backBuffer to be set, which both callers test. A resolve frame buffer of 0 means drawing
// went straight into the texture, so there is nothing to copy.
void GlBackend::resolveBackBuffer()
{
    if (m_backBuffer->resolveFrameBuffer() == 0)
        return;
    glDisable(GL_SCISSOR_TEST);
    m_cache.forget(RenderState::ScissorTestEnable);
    const auto width = static_cast<GLint>(m_backBuffer->width());
    const auto height = static_cast<GLint>(m_backBuffer->height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->frameBuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backBuffer->resolveFrameBuffer());
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The back buffer stays as it is here; attachBackBuffer is what replaces it with one of another
// size.
gfx::Result GlBackend::reset(const gfx::PresentParameters& parameters, std::string& problem)
{
    return m_window->applyMode(parameters, problem) ? gfx::Result::Ok : gfx::Result::InvalidCall;
}

// Reads the picture back as RGBA8 in stored order, top row first, so no flip is needed. out is
// assigned only at the end and stays untouched when there is no back buffer.
bool GlBackend::readFrame(gfx::Image& out)
{
    if (!m_backBuffer)
        return false;
    gfx::Image image;
    image.width = m_backBuffer->width();
    image.height = m_backBuffer->height();
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    resolveBackBuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->pictureFrameBuffer());
    glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), GL_RGBA,
                 GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A presented frame is opaque whatever the blending left in its alpha.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    out = std::move(image);
    return true;
}

} // namespace platform::gl
