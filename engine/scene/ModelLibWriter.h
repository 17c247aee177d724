/*
 * Builds a model-lib file in memory as a growing byte vector. The small methods append numbers,
 * text and matrices, low byte first; the record methods chain them in the order in which the
 * reader takes them; and model() puts the records together into a whole file. Values, counts and
 * indices are not checked here, which is what lets a caller produce a file the reader refuses. The
 * result is taken through bytes(), save() or writeModelLib().
 */
#pragma once

#include "engine/core/FileAccess.h"
#include "engine/scene/ModelData.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsic::scene {

// Writes model-lib files: whole models from a ModelData (what the reader reads back unchanged), or
// field by field, which lets tests write files that break the format on purpose.
class ModelLibWriter {
public:
    ModelLibWriter& byte(std::uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }

    ModelLibWriter& u16(std::uint16_t value)
    {
        byte(static_cast<std::uint8_t>(value));
        return byte(static_cast<std::uint8_t>(value >> 8));
    }

    // Lowest byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
    ModelLibWriter& u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            byte(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }

    // The cast keeps the bit pattern, so -1 becomes FF FF FF FF and the reader's i32 turns it back
    // into -1.
    ModelLibWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    // Copies the bits as they are, NaN and infinity included, though the reader refuses those.
    ModelLibWriter& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }

    // The length in bytes, then the characters without a terminator; an empty text is just four
    // zero bytes.
    ModelLibWriter& string(const std::string& text)
    {
        u32(static_cast<std::uint32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }

    ModelLibWriter& matrix(const util::Matrix4& matrix)
    {
        for (const float element : matrix.m)
            f32(element);
        return *this;
    }

    ModelLibWriter& color(const util::Color& color) { return f32(color.r).f32(color.g).f32(color.b).f32(color.a); }

    // The header: a dropped word, the version, the name and the geometry-less flag.
    ModelLibWriter& header(std::uint32_t version, const std::string& name, std::uint8_t geometryless)
    {
        // The version is the caller's, not MODEL_LIB_VERSION, so a file of a different version can
        // be made.
        return u32(0x4C444F4D).u32(version).string(name).byte(geometryless);
    }

    // Both counts are written even for empty lists, because the reader expects them: the shortest
    // vertex is 32 bytes.
    ModelLibWriter& vertex(const VertexRecord& vertex)
    {
        f32(vertex.position.x).f32(vertex.position.y).f32(vertex.position.z);
        f32(vertex.normal.x).f32(vertex.normal.y).f32(vertex.normal.z);
        count(vertex.textureCoordinates.size());
        for (const util::Vector2& uv : vertex.textureCoordinates)
            f32(uv.x).f32(uv.y);
        count(vertex.influences.size());
        for (const VertexInfluence& influence : vertex.influences)
            f32(influence.weight).i32(influence.boneIndex);
        return *this;
    }

    ModelLibWriter& material(const MaterialRecord& material)
    {
        string(material.name).string(material.effectFile);
        color(material.ambient).color(material.diffuse).color(material.specular).f32(material.shininess);
        count(material.textureFiles.size());
        for (const std::string& file : material.textureFiles)
            string(file);
        return *this;
    }

    ModelLibWriter& mesh(const MeshRecord& mesh)
    {
        count(mesh.indices.size());
        for (const std::uint16_t index : mesh.indices)
            u16(index);
        // No count goes before the material, as a mesh has exactly one.
        return material(mesh.material);
    }

    ModelLibWriter& bone(const BoneRecord& bone)
    {
        string(bone.name).matrix(bone.localMatrix).matrix(bone.offsetMatrix).i32(bone.parentIndex).i32(bone.boneId);
        count(bone.links.size());
        for (const std::int32_t link : bone.links)
            i32(link);
        return *this;
    }

    ModelLibWriter& animation(const AnimationRecord& animation)
    {
        string(animation.name).f32(animation.length);
        count(animation.tracks.size());
        for (const AnimationTrackRecord& track : animation.tracks) {
            // The only key count in the track, taken from the times. The keys must be equally
            // many, or the reader would take the following bytes for the wrong fields.
            count(track.times.size());
            for (const float time : track.times)
                f32(time);
            for (const util::Matrix4& key : track.keys)
                matrix(key);
        }
        return *this;
    }

    // The order vertices, meshes, bones, animations is fixed, since the reader knows a list only
    // by its place. The version comes from the data, so a ModelData that does not hold
    // MODEL_LIB_VERSION gives a file that readModelLib refuses.
    ModelLibWriter& model(const ModelData& data)
    {
        header(data.version, data.name, data.geometryless);
        count(data.vertices.size());
        for (const VertexRecord& record : data.vertices)
            vertex(record);
        count(data.meshes.size());
        for (const MeshRecord& record : data.meshes)
            mesh(record);
        count(data.bones.size());
        for (const BoneRecord& record : data.bones)
            bone(record);
        count(data.animations.size());
        for (const AnimationRecord& record : data.animations)
            animation(record);
        return *this;
    }

    // Refers to the writer's own vector: later writes show up in it, and it ends with the writer.
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    // Writes the bytes to the path; false when the file cannot be written.
    bool save(const std::string& path) const
    {
        util::FileHandle handle = util::INVALID_FILE_HANDLE;
        if (!util::openFile(path, util::FILE_MODE_WRITE, handle))
            return false;
        const std::uint32_t size = static_cast<std::uint32_t>(m_bytes.size());
        // A short write counts as a failure. The result is kept in a variable so that the handle
        // is closed in both cases.
        const bool written = util::writeFile(handle, m_bytes.data(), size) == size;
        util::closeFile(handle);
        return written;
    }

private:
    // Signed 32 bits, the form that Cursor::count reads.
    void count(std::size_t value) { i32(static_cast<std::int32_t>(value)); }

    std::vector<std::uint8_t> m_bytes;
};

// Has to return by value: bytes() refers into the temporary writer, which is destroyed at the end
// of the return statement, after the copy is made.
inline std::vector<std::uint8_t> writeModelLib(const ModelData& data)
{
    return ModelLibWriter().model(data).bytes();
}

} // namespace tamsic::scene
