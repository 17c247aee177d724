/*
 * Turns the bytes of a model-lib file into a ModelData, or refuses the file with a reason. The
 * file overload fills a buffer and hands it to the memory overload, which walks one Cursor through
 * header, vertices, meshes, bones and animations, then runs checkLinks over the finished lists.
 * Fields carry no tags and are taken at the cursor's current position, so the order of the read
 * calls is the file format. A failed check in the cursor or in checkLinks throws Refusal, which
 * the memory overload catches before the caller's data is touched.
 */
#include "engine/scene/ModelLibReader.h"

#include "engine/core/Log.h"
#include "engine/scene/ModelData.h"

#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::scene {

using util::Matrix4;

namespace {

using util::LogLevel;

// Smallest size in bytes of each record, to bound counts by the bytes left.
constexpr std::size_t STRING_SIZE = 4;
constexpr std::size_t MATRIX_SIZE = 64;
// Position and normal, then the two counts that a vertex carries even when both its lists are
// empty: 32 bytes.
constexpr std::size_t VERTEX_SIZE = 12 + 12 + 4 + 4;
// Two string lengths, three colours of four floats, the shininess and the texture count: 8 + 48 +
// 4 + 4 = 64 bytes for a material with empty names and no textures.
constexpr std::size_t MATERIAL_SIZE = STRING_SIZE * 2 + std::size_t{16} * 3 + 4 + 4;
constexpr std::size_t MESH_SIZE = 4 + MATERIAL_SIZE;
// Name length, two matrices, then parent, id and link count: 4 + 128 + 12 = 144 bytes.
constexpr std::size_t BONE_SIZE = STRING_SIZE + MATRIX_SIZE * 2 + std::size_t{4} * 3;
constexpr std::size_t ANIMATION_SIZE = STRING_SIZE + 4 + 4;
// One time and one matrix, 68 bytes in all, although a track stores them in two separate runs.
constexpr std::size_t KEY_SIZE = 4 + MATRIX_SIZE;

// Why a file was refused; caught where the read started.
struct Refusal {
    std::string reason;
};

// Folds the parts into one text with <<, so callers can mix words and numbers. It must not return:
// Cursor::count relies on that after its negative check, where it goes straight on to cast the
// value to an unsigned size.
template <typename... Parts>
[[noreturn]] void refuse(const Parts&... parts)
{
    std::ostringstream reason;
    (reason << ... << parts);
    throw Refusal{reason.str()};
}

// Reads little-endian fields one after another and refuses anything that runs past the end.
class Cursor {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the cursor.
    Cursor(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    std::uint8_t byte(const char* what)
    {
        need(1, what);
        return m_bytes[m_position++];
    }

    // Joins the bytes by shifting, so neither the host's byte order nor the alignment of the
    // position matters: 04 03 02 01 gives 0x01020304. Each byte is widened to unsigned first, as
    // shifting a promoted int by 24 could run into its sign bit.
    std::uint32_t u32(const char* what)
    {
        need(4, what);
        const std::uint8_t* p = m_bytes + m_position;
        m_position += 4;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }

    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }

    std::uint16_t u16(const char* what)
    {
        need(2, what);
        const std::uint8_t* p = m_bytes + m_position;
        m_position += 2;
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }

    float f32(const char* what)
    {
        // Taken before u32 moves the position, so the reason names the first byte of the bad
        // number.
        const std::size_t at = m_position;
        const float value = std::bit_cast<float>(u32(what));
        // NaN and infinities stop here, so the comparisons in checkLinks see ordinary numbers
        // only.
        if (!std::isfinite(value))
            refuse("a number that is not finite in the ", what, " at byte ", at);
        return value;
    }

    std::string string(const char* what)
    {
        const std::uint32_t length = u32(what);
        // Checked before the text is allocated, so a huge length cannot ask for memory that the
        // file does not back. A length of 0 gives an empty string.
        need(length, what);
        std::string text(reinterpret_cast<const char*>(m_bytes + m_position), length);
        m_position += length;
        return text;
    }

    Matrix4 matrix(const char* what)
    {
        Matrix4 matrix;
        for (float& element : matrix.m)
            element = f32(what);
        return matrix;
    }

    // Initialisers in braces are evaluated left to right, so the four reads follow the file order;
    // arguments of a call in parentheses would not promise that.
    util::Color color(const char* what) { return {f32(what), f32(what), f32(what), f32(what)}; }

    // What a negative list length stands for: a broken file, or an empty list.
    enum class Negative : std::uint8_t { Refused, MeansNone };

    // A list length: refused when negative (unless negative means none) or when that many of the
    // smallest records cannot fit in what is left.
    std::size_t count(const char* what, std::size_t recordSize, Negative negative)
    {
        const std::size_t at = m_position;
        const std::int32_t value = i32(what);
        if (value < 0) {
            if (negative == Negative::MeansNone)
                return 0;
            refuse("a negative ", what, " (", value, ") at byte ", at);
        }
        const std::size_t wanted = static_cast<std::size_t>(value);
        // Divides instead of multiplying, so a large count cannot overflow. With 100 bytes left, 3
        // vertices of 32 bytes fit and a count of 4 is refused. Passing is no proof that the
        // records fit, as they may be longer than the minimum; need() catches that later.
        if (wanted > (m_size - m_position) / recordSize)
            refuse("a ", what, " of ", value, " at byte ", at, " that the ", m_size - m_position,
                   " bytes left cannot hold");
        return wanted;
    }

private:
    // m_position never passes m_size, so the subtraction cannot wrap, while adding a large count
    // to the position could.
    void need(std::size_t count, const char* what)
    {
        if (count > m_size - m_position)
            refuse("the file ends early in the ", what, " at byte ", m_position);
    }

    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_position = 0;
};

VertexRecord readVertex(Cursor& in)
{
    VertexRecord vertex;
    vertex.position = {in.f32("vertex position"), in.f32("vertex position"), in.f32("vertex position")};
    vertex.normal = {in.f32("vertex normal"), in.f32("vertex normal"), in.f32("vertex normal")};
    // The count is per vertex, so vertices may differ in how many coordinate pairs they carry; 8
    // bytes is one pair of floats.
    vertex.textureCoordinates.resize(in.count("texture coordinate count", 8, Cursor::Negative::MeansNone));
    for (util::Vector2& uv : vertex.textureCoordinates)
        uv = {in.f32("texture coordinate"), in.f32("texture coordinate")};
    vertex.influences.resize(in.count("influence count", 8, Cursor::Negative::MeansNone));
    for (VertexInfluence& influence : vertex.influences) {
        influence.weight = in.f32("influence weight");
        // Stored as read: the bones come later in the file, so only checkLinks can tell whether
        // the index is in range.
        influence.boneIndex = in.i32("influence bone");
    }
    return vertex;
}

MaterialRecord readMeshMaterial(Cursor& in)
{
    MaterialRecord material;
    material.name = in.string("material name");
    material.effectFile = in.string("effect file name");
    material.ambient = in.color("ambient colour");
    material.diffuse = in.color("diffuse colour");
    material.specular = in.color("specular colour");
    material.shininess = in.f32("shininess");
    // A texture name takes at least its 4-byte length, which bounds the count.
    material.textureFiles.resize(in.count("texture count", STRING_SIZE, Cursor::Negative::MeansNone));
    for (std::string& file : material.textureFiles)
        file = in.string("texture file name");
    return material;
}

MeshRecord readMesh(Cursor& in)
{
    MeshRecord mesh;
    // Unlike the texture count, a negative index count is an error. The index values are compared
    // with the vertex list in checkLinks.
    mesh.indices.resize(in.count("index count", 2, Cursor::Negative::Refused));
    for (std::uint16_t& index : mesh.indices)
        index = in.u16("index");
    mesh.material = readMeshMaterial(in);
    return mesh;
}

BoneRecord readBone(Cursor& in)
{
    BoneRecord bone;
    bone.name = in.string("bone name");
    bone.localMatrix = in.matrix("bone local matrix");
    bone.offsetMatrix = in.matrix("bone offset matrix");
    bone.parentIndex = in.i32("bone parent");
    bone.boneId = in.i32("bone id");
    bone.links.resize(in.count("link count", 4, Cursor::Negative::MeansNone));
    for (std::int32_t& link : bone.links)
        link = in.i32("bone link");
    return bone;
}

std::vector<BoneRecord> readBones(Cursor& in)
{
    std::vector<BoneRecord> bones(in.count("bone count", BONE_SIZE, Cursor::Negative::Refused));
    for (BoneRecord& bone : bones)
        bone = readBone(in);
    return bones;
}

// One count serves both lists: all the times come first, then all the matrices, so times[k]
// belongs to keys[k]. Two keys are 8 bytes of times followed by 128 bytes of matrices.
AnimationTrackRecord readAnimationTrack(Cursor& in)
{
    AnimationTrackRecord track;
    const std::size_t keys = in.count("key count", KEY_SIZE, Cursor::Negative::MeansNone);
    track.times.resize(keys);
    for (float& time : track.times)
        time = in.f32("key time");
    track.keys.resize(keys);
    for (Matrix4& key : track.keys)
        key = in.matrix("key matrix");
    return track;
}

std::vector<AnimationRecord> readAnimations(Cursor& in)
{
    std::vector<AnimationRecord> animations(in.count("animation count", ANIMATION_SIZE, Cursor::Negative::Refused));
    for (AnimationRecord& animation : animations) {
        animation.name = in.string("animation name");
        animation.length = in.f32("animation length");
        // The smallest track is 4 bytes, a key count with no keys after it.
        animation.tracks.resize(in.count("track count", 4, Cursor::Negative::Refused));
        for (AnimationTrackRecord& track : animation.tracks)
            track = readAnimationTrack(in);
    }
    return animations;
}

// What the skeleton, the animations and the vertex buffer index by must lie inside its list.
void checkLinks(const ModelData& data)
{
    const std::size_t boneCount = data.bones.size();
    const auto isBone = [boneCount](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < boneCount;
    };
    for (std::size_t i = 0; i < boneCount; ++i) {
        const BoneRecord& bone = data.bones[i];
        // -1 marks a bone without a parent. Otherwise the parent must come earlier in the list, so
        // following parents upwards cannot go in circles: bone 3 may name 0, 1 or 2, and bone 0
        // can only hold -1.
        if (bone.parentIndex != -1 && !(isBone(bone.parentIndex) && static_cast<std::size_t>(bone.parentIndex) < i))
            refuse("bone ", bone.name, " has parent ", bone.parentIndex, ", which is not an earlier bone");
        if (!isBone(bone.boneId))
            refuse("bone ", bone.name, " has id ", bone.boneId, " outside the ", boneCount, " bones");
    }
    for (const AnimationRecord& animation : data.animations) {
        if (!(animation.length > 0.0f))
            refuse("animation ", animation.name, " has a length of ", animation.length, ", not above 0");
        // Fewer tracks than bones is accepted. In a model without bones, only animations without
        // tracks pass.
        if (animation.tracks.size() > boneCount)
            refuse("animation ", animation.name, " has ", animation.tracks.size(), " tracks for ", boneCount,
                   " bones");
        // Starting at key 1 lets tracks with no key or a single one pass. Equal neighbours are
        // refused too: 0, 0.5, 0.5 fails at the third key.
        for (const AnimationTrackRecord& track : animation.tracks)
            for (std::size_t k = 1; k < track.times.size(); ++k)
                if (!(track.times[k - 1] < track.times[k]))
                    refuse("animation ", animation.name, " has key times that do not rise");
    }
    for (std::size_t m = 0; m < data.meshes.size(); ++m)
        for (const std::uint16_t index : data.meshes[m].indices)
            if (index >= data.vertices.size())
                refuse("mesh ", m, " has index ", index, " past the ", data.vertices.size(), " vertices");
    // Without bones the influences are not used.
    if (boneCount == 0)
        return;
    for (std::size_t v = 0; v < data.vertices.size(); ++v)
        for (const VertexInfluence& influence : data.vertices[v].influences)
            if (!isBone(influence.boneIndex))
                refuse("vertex ", v, " has an influence on bone ", influence.boneIndex, " outside the ", boneCount,
                       " bones");
}

} // namespace

bool readModelLib(const std::uint8_t* bytes, std::size_t size, ModelData& data, std::string* why)
{
    // The caller that asks why tells it in its own line; otherwise the reader logs it.
    const auto refused = [why](const std::string& reason) {
        if (why != nullptr)
            *why = reason;
        else
            util::log(LogLevel::Error, reason);
        return false;
    };
    // Filled apart from the caller's object and moved over only after the last check, so a refusal
    // halfway leaves data as it was.
    ModelData read;
    try {
        Cursor in(bytes, size);
        // The value is dropped; the call only moves the cursor on to the version.
        in.u32("file header");
        read.version = in.u32("version");
        // Tested before any further field is read, since the rest is laid out for this version
        // alone. It returns directly instead of throwing, so its reason lacks the prefix added in
        // the catch below.
        if (read.version != MODEL_LIB_VERSION)
            return refused("Model exported with version: " + std::to_string(read.version)
                + " required modellib version: " + std::to_string(MODEL_LIB_VERSION));
        read.name = in.string("model name");
        read.geometryless = in.byte("geometry-less flag");
        read.vertices.resize(in.count("vertex count", VERTEX_SIZE, Cursor::Negative::Refused));
        for (VertexRecord& vertex : read.vertices)
            vertex = readVertex(in);
        read.meshes.resize(in.count("mesh count", MESH_SIZE, Cursor::Negative::Refused));
        for (MeshRecord& mesh : read.meshes)
            mesh = readMesh(in);
        read.bones = readBones(in);
        read.animations = readAnimations(in);
        // Has to come last: vertices and meshes precede the bones in the file, and the checks need
        // the final size of each list.
        checkLinks(read);
    } catch (const Refusal& refusal) {
        return refused("Model file refused: " + refusal.reason);
    }
    data = std::move(read);
    return true;
}

bool readModelLib(util::FileHandle file, ModelData& data, std::string* why)
{
    const std::uint32_t size = util::getFileSize(file);
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t filled = 0;
    // A read may deliver fewer bytes than asked for, so the loop goes on until the buffer is full
    // or a read gives nothing.
    while (filled < size) {
        const std::uint32_t read = util::readFile(file, bytes.data() + filled, size - filled);
        if (read == 0)
            break;
        filled += read;
    }
    // Passes the bytes that arrived, not the expected size, so the zeroed rest of the buffer is
    // never parsed as records.
    return readModelLib(bytes.data(), filled, data, why);
}

} // namespace tamsic::scene
