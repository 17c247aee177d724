/*
 * Turns a vertex layout, given as a list of element kinds, into the device's element list and its
 * size in bytes. One table supplies type, usage and size, so the stride and the element offsets
 * are sums of the same sizes and agree for the same list.
 */
#include "engine/graphics/VertexElement.h"

namespace tamsic::graphics {

namespace {

using platform::gfx::DeclarationType;
using platform::gfx::DeclarationUsage;

struct KindLayout {
    DeclarationType type;
    DeclarationUsage usage;
    std::uint32_t size;
};

// Indexed by VertexElement::kind, so the row order is the numbering of the kinds: inserting or
// moving a row changes what existing layouts mean.
constexpr KindLayout KIND_LAYOUTS[] = {
    {DeclarationType::Float3, DeclarationUsage::Position, 12},
    {DeclarationType::Float2, DeclarationUsage::Position, 8},
    {DeclarationType::Float3, DeclarationUsage::Normal, 12},
    {DeclarationType::Float2, DeclarationUsage::TexCoord, 8},
    {DeclarationType::Float4, DeclarationUsage::Color, 16},
    {DeclarationType::Float1, DeclarationUsage::PointSize, 4},
    {DeclarationType::Float4, DeclarationUsage::BlendWeight, 16},
    {DeclarationType::Float4, DeclarationUsage::BlendIndices, 16},
};

constexpr KindLayout UNKNOWN_KIND{DeclarationType::Float1, DeclarationUsage::Position, 0};

const KindLayout& layoutOf(std::uint32_t kind)
{
    return kind < std::size(KIND_LAYOUTS) ? KIND_LAYOUTS[kind] : UNKNOWN_KIND;
}

} // namespace

std::uint32_t vertexElementSize(std::uint32_t kind)
{
    return layoutOf(kind).size;
}

std::uint32_t vertexStride(const std::vector<VertexElement>& elements)
{
    std::uint32_t stride = 0;
    for (const VertexElement& element : elements)
        stride += vertexElementSize(element.kind);
    return stride;
}

std::vector<platform::gfx::VertexElementDesc> buildVertexElements(const std::vector<VertexElement>& elements)
{
    std::vector<platform::gfx::VertexElementDesc> built;
    // One more than the elements, for the end marker.
    built.reserve(elements.size() + 1);
    std::uint32_t offset = 0;
    for (const VertexElement& element : elements) {
        const KindLayout& layout = layoutOf(element.kind);
        // Kinds 0, 2 and 3 land at offsets 0, 12 and 24, and vertexStride() gives 32 for them.
        built.push_back({0, static_cast<std::uint16_t>(offset), layout.type, 0, layout.usage, element.usageIndex});
        offset += layout.size;
    }
    built.push_back(platform::gfx::VERTEX_ELEMENT_END);
    return built;
}

} // namespace tamsic::graphics
