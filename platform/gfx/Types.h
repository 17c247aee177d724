#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Plain records and codes shared by the headless device, its framework and the engine above it.
namespace platform::gfx {

// Outcome of a device or framework call; the failure numbers are the ones engine messages translate.
enum class Result : std::uint32_t {
    Ok = 0,
    OutOfMemory = 0x8007000E,
    OutOfVideoMemory = 0x8876017C,
    NotAvailable = 0x8876086A,
    InvalidCall = 0x8876086C,
    DeviceLost = 0x88760868,
    DeviceNotReset = 0x88760869,
    InvalidData = 0x88760B59,
    Fail = 0x80004005,
};

inline bool succeeded(Result result) { return result == Result::Ok; }
inline bool failed(Result result) { return result != Result::Ok; }

enum class Format : std::uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    D24S8 = 75,
    D16 = 80,
    Index16 = 101,
    Dxt1 = 0x31545844,
    Dxt3 = 0x33545844,
    Dxt5 = 0x35545844,
};

enum class Pool : std::uint32_t { Default, Managed, SystemMemory };

// Buffer and texture usage bits.
namespace usage {
constexpr std::uint32_t WRITE_ONLY = 0x1;
constexpr std::uint32_t DYNAMIC = 0x2;
constexpr std::uint32_t POINTS = 0x4;
constexpr std::uint32_t RENDER_TARGET = 0x8;
constexpr std::uint32_t AUTO_GEN_MIPMAP = 0x10;
constexpr std::uint32_t DEPTH_STENCIL = 0x20;
} // namespace usage

// Lock flags of buffers.
namespace lock {
constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t DISCARD = 0x1;
constexpr std::uint32_t READ_ONLY = 0x2;
} // namespace lock

// Clear flags.
namespace clear {
constexpr std::uint32_t TARGET = 0x1;
constexpr std::uint32_t ZBUFFER = 0x2;
constexpr std::uint32_t STENCIL = 0x4;
} // namespace clear

enum class PrimitiveType : std::uint32_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

enum class RenderState : std::uint32_t {
    ZEnable,
    ZWriteEnable,
    CullMode,
    AlphaBlendEnable,
    SourceBlend,
    DestinationBlend,
    PointSpriteEnable,
    ScissorTestEnable,
    Lighting,
    LocalViewer,
};

// Tables indexed by a render state have this many rows.
constexpr std::size_t RENDER_STATE_COUNT = static_cast<std::size_t>(RenderState::LocalViewer) + 1;

enum class CullMode : std::uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };

// Blend factors, numbered from 1 like the engine's blend table expects.
enum class BlendFactor : std::uint32_t {
    Zero = 1,
    One,
    SourceColor,
    InverseSourceColor,
    SourceAlpha,
    InverseSourceAlpha,
    DestinationAlpha,
    InverseDestinationAlpha,
    DestinationColor,
    InverseDestinationColor,
    SourceAlphaSaturate,
    BothSourceAlpha,
    BothInverseSourceAlpha,
    BlendFactor,
    InverseBlendFactor,
    SourceColor2,
    InverseSourceColor2,
};

enum class SwapEffect : std::uint32_t { Discard = 1, Flip = 2, Copy = 3 };

// Presentation intervals.
constexpr std::uint32_t PRESENT_INTERVAL_DEFAULT = 0;
constexpr std::uint32_t PRESENT_INTERVAL_ONE = 1;
constexpr std::uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// Multisample type 1: the non-maskable kind that counts no samples.
constexpr std::int32_t MULTISAMPLE_NONMASKABLE = 1;

enum class DeviceType : std::uint32_t { Hardware = 1, Reference = 2 };

// Vertex processing choice of a device.
namespace behavior {
constexpr std::uint32_t SOFTWARE_VERTEX_PROCESSING = 0x20;
constexpr std::uint32_t HARDWARE_VERTEX_PROCESSING = 0x40;
} // namespace behavior

struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    std::uint32_t backBufferCount = 0;
    std::int32_t multisampleType = 0;
    std::uint32_t multisampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    std::uint32_t fullScreenRefreshRate = 0;
    std::uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct DeviceSettings {
    std::uint32_t adapterOrdinal = 0;
    DeviceType deviceType = DeviceType::Hardware;
    Format adapterFormat = Format::Unknown;
    std::uint32_t behaviorFlags = 0;
    PresentParameters presentParameters;
};

enum class MatchType : std::uint32_t { IgnoreInput, PreserveInput, ClosestToInput };

// How the framework may change each part of requested settings.
struct MatchOptions {
    MatchType adapterOrdinal = MatchType::IgnoreInput;
    MatchType deviceType = MatchType::IgnoreInput;
    MatchType windowed = MatchType::IgnoreInput;
    MatchType adapterFormat = MatchType::IgnoreInput;
    MatchType vertexProcessing = MatchType::IgnoreInput;
    MatchType resolution = MatchType::IgnoreInput;
    MatchType backBufferFormat = MatchType::IgnoreInput;
    MatchType backBufferCount = MatchType::IgnoreInput;
    MatchType multisample = MatchType::IgnoreInput;
    MatchType swapEffect = MatchType::IgnoreInput;
    MatchType depthFormat = MatchType::IgnoreInput;
    MatchType stencilFormat = MatchType::IgnoreInput;
    MatchType presentFlags = MatchType::IgnoreInput;
    MatchType refreshRate = MatchType::IgnoreInput;
    MatchType presentInterval = MatchType::IgnoreInput;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0;
    Format format = Format::X8R8G8B8;
};

// What a device can do; shader versions as major * 256 + minor.
struct DeviceCaps {
    std::uint32_t vertexShaderVersion = 0x300;
    std::uint32_t pixelShaderVersion = 0x300;
    bool hardwareTransformAndLight = true;
    bool postPixelShaderBlending = true;
};

constexpr std::uint32_t shaderVersion(std::uint32_t major, std::uint32_t minor) { return major * 256 + minor; }

struct SurfaceDesc {
    Format format = Format::Unknown;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::int32_t multisampleType = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Viewport {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Sixteen floats, row by row, for row vectors (RenderBackend.h).
struct Matrix {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

enum class DeclarationType : std::uint8_t { Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Unused = 17 };
enum class DeclarationUsage : std::uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    PointSize = 4,
    TexCoord = 5,
    Color = 10,
};

// One element of a vertex declaration; stream 0xFF ends a list.
struct VertexElementDesc {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    DeclarationType type = DeclarationType::Float1;
    std::uint8_t method = 0;
    DeclarationUsage usage = DeclarationUsage::Position;
    std::uint8_t usageIndex = 0;
};

constexpr VertexElementDesc VERTEX_ELEMENT_END{0xFF, 0, DeclarationType::Unused, 0, DeclarationUsage::Position, 0};

} // namespace platform::gfx
