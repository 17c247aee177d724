/*
 * Builds the drawable form of a model from its data record: packed vertices with their buffer and
 * declaration, meshes, and a skeleton with animations. The constructor does this once and then
 * subscribes to the render system's device signals. Those handlers drop and remake just the vertex
 * buffer and declaration, refilling the buffer from the packed vertices kept in memory. The data
 * record is kept too, so that a clone can be built from it.
 */
#include "engine/scene/Model.h"

#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Bone.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/Skeleton.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamsic::scene {
namespace {

constexpr std::size_t TEXTURE_SETS = 3;
constexpr std::size_t BLEND_INFLUENCES = 4;

// Works on a copy of the influences, padded to four with weightless entries on bone 0 and sorted
// heaviest first; the stable sort keeps ties in record order. Weights 0.4, 0.2, 0.2, 0.1, 0.1 lose
// the last one, which leaves a sum of 0.9, and the division makes them about 0.44, 0.22, 0.22,
// 0.11.
void fillBlend(const VertexRecord& record, Model::Vertex& vertex)
{
    std::vector<VertexInfluence> influences = record.influences;
    while (influences.size() < BLEND_INFLUENCES)
        influences.push_back({0.0f, 0});
    std::stable_sort(influences.begin(), influences.end(),
                     [](const VertexInfluence& a, const VertexInfluence& b) { return a.weight > b.weight; });
    float sum = 0.0f;
    for (std::size_t i = 0; i < BLEND_INFLUENCES; ++i) {
        vertex.blendWeights[i] = influences[i].weight;
        vertex.blendIndices[i] = static_cast<float>(influences[i].boneIndex);
        sum += influences[i].weight;
    }
    // Keeps the division below from dividing by zero. A record without influences was padded with
    // bone 0, so its vertex follows that bone fully.
    if (sum == 0.0f) {
        vertex.blendWeights[0] = 1.0f;
        sum = 1.0f;
    }
    for (float& weight : vertex.blendWeights)
        weight /= sum;
}

} // namespace

Model::Model(graphics::RenderSystem& renderSystem, const ModelData& data, resources::ResourceManager& resources)
    : m_renderSystem(&renderSystem), m_resources(&resources), m_data(data), m_geometryless(data.geometryless != 0)
{
    if (!m_geometryless) {
        m_vertices = buildVertices(m_data);
        createVertexBuffer();
        createVertexDeclaration();
        createMeshes();
    }
    // The skeleton comes first because each animation is built against it. Geometryless data gets
    // both as well.
    if (!m_data.bones.empty()) {
        createSkeleton();
        createAnimations();
    }
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &Model::onDeviceCreated));
    m_connections.push_back(renderSystem.deviceDestroyed.connect(this, &Model::onDeviceDestroyed));
}

Model::~Model() = default;

// Starts again from the data record, so materials set on this model's meshes since construction
// are not carried over.
std::shared_ptr<Model> Model::clone() const { return std::make_shared<Model>(*m_renderSystem, m_data, *m_resources); }

std::vector<Model::Vertex> Model::buildVertices(const ModelData& data)
{
    std::vector<Vertex> vertices(data.vertices.size());
    for (std::size_t v = 0; v < data.vertices.size(); ++v) {
        const VertexRecord& record = data.vertices[v];
        Vertex& vertex = vertices[v];
        vertex.position = {record.position.x, record.position.y, record.position.z};
        vertex.normal = {record.normal.x, record.normal.y, record.normal.z};
        const std::size_t sets = std::min(record.textureCoordinates.size(), TEXTURE_SETS);
        // Sets the record lacks stay at (0, 0); a v of 0.25 is stored as 0.75.
        for (std::size_t set = 0; set < sets; ++set)
            vertex.textureCoordinates[set] = {record.textureCoordinates[set].x, 1.0f - record.textureCoordinates[set].y};
        if (!data.bones.empty())
            fillBlend(record, vertex);
    }
    return vertices;
}

void Model::createVertexBuffer()
{
    m_vertexBuffer.reset();
    if (m_vertices.empty())
        return;
    // Write-only in the managed pool.
    m_vertexBuffer = m_renderSystem->createVertexBuffer(static_cast<std::uint32_t>(m_vertices.size()), VERTEX_SIZE, 0);
    void* bytes = nullptr;
    if (!m_vertexBuffer || !m_vertexBuffer->lock(&bytes, 0))
        return;
    // The byte copy relies on sizeof(Vertex) being the VERTEX_SIZE given to the buffer, which the
    // header asserts.
    std::memcpy(bytes, m_vertices.data(), m_vertices.size() * sizeof(Vertex));
    m_vertexBuffer->unlock();
}

void Model::createVertexDeclaration()
{
    m_vertexDeclaration =
        m_renderSystem->createVertexDeclaration({{0, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {6, 0}, {7, 0}});
}

void Model::createMeshes()
{
    m_meshes.clear();
    for (const MeshRecord& record : m_data.meshes)
        m_meshes.push_back(std::make_shared<ModelMesh>(*m_renderSystem, record, *m_resources));
}

void Model::createSkeleton()
{
    m_skeleton = std::make_shared<Skeleton>();
    for (const BoneRecord& record : m_data.bones) {
        // The parent is looked up among the bones added so far, so the records must list parents
        // before their children.
        const std::shared_ptr<Bone> parent =
            record.parentIndex < 0 ? nullptr : m_skeleton->getBone(static_cast<std::size_t>(record.parentIndex));
        m_skeleton->addBone(
            std::make_shared<Bone>(record.name, record.boneId, parent, record.localMatrix, record.offsetMatrix));
    }
    m_skeleton->resizeSkinningMatrices();
    m_skeleton->updatePose();
}

void Model::createAnimations()
{
    for (const AnimationRecord& record : m_data.animations)
        m_skeleton->addAnimation(std::make_shared<Animation>(*m_skeleton, record));
}

void Model::onDeviceCreated()
{
    if (m_geometryless)
        return;
    createVertexDeclaration();
    createVertexBuffer();
}

void Model::onDeviceDestroyed()
{
    m_vertexDeclaration.reset();
    m_vertexBuffer.reset();
}

} // namespace tamsic::scene
