/*
 * Turns a shape written as words into vertices and triangles of a model. Shape::read picks the
 * kind from the first word and takes its sizes and counts from the words after it; append then
 * builds the geometry, as flat faces for quads and boxes and as a grid over surfacePoint for round
 * shapes, with flat discs closing cylinders and cones. Vertices pass through addVertex, which
 * numbers them across the whole model, so shapes added one after another can share a mesh. Bad
 * words and too many vertices are both reported as std::invalid_argument.
 */
#include "tools/modelgen/Shape.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tools {

using tamsic::util::Vector2;
using tamsic::util::Vector3;
using tamsic::scene::ModelData;
using tamsic::scene::VertexRecord;

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
// Round shapes stay well inside the model format's 16-bit indices.
constexpr std::uint32_t MAX_SEGMENTS = 128;

// Takes the word at `at` and steps past it, even when the word is then refused.
float readPositive(const std::vector<std::string>& words, std::size_t& at, const char* what)
{
    if (at >= words.size())
        throw std::invalid_argument(std::string("missing ") + what);
    const std::string& word = words[at++];
    std::size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(word, &used);
    } catch (const std::exception&) {
        // A failed conversion is turned into a length mismatch, so it gets the same message as the
        // other bad words.
        used = 0;
    }
    // The length test refuses trailing characters: "1.5x" converts 3 of 4. The finite test is
    // needed because std::stof accepts "inf" and "nan". An empty word passes the length test but
    // fails on its value of 0.
    if (used != word.size() || !std::isfinite(value) || value <= 0.0f)
        throw std::invalid_argument(std::string(what) + " \"" + word + "\" is not a number above 0");
    return value;
}

std::uint32_t readCount(const std::vector<std::string>& words, std::size_t& at, const char* what, std::uint32_t least)
{
    if (at >= words.size())
        throw std::invalid_argument(std::string("missing ") + what);
    const std::string& word = words[at++];
    // Digits only, so signs and fractions are refused; at most four of them, so std::stoul cannot
    // overflow.
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument(std::string(what) + " \"" + word + "\" is not a whole number");
    const auto value = static_cast<std::uint32_t>(std::stoul(word));
    if (value < least || value > MAX_SEGMENTS)
        throw std::invalid_argument(std::string(what) + " \"" + word + "\" is outside " + std::to_string(least)
                                    + ".." + std::to_string(MAX_SEGMENTS));
    return value;
}

// A vector of no length has no direction to keep and becomes +y, which avoids dividing by zero.
Vector3 normalised(const Vector3& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : Vector3{0.0f, 1.0f, 0.0f};
}

std::uint16_t addVertex(ModelData& model, const Vector3& position, const Vector3& normal, const Vector2& uv,
                        std::int32_t boneIndex)
{
    VertexRecord vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.textureCoordinates = {uv};
    // One influence of full weight: the vertex follows this bone alone.
    vertex.influences = {{1.0f, boneIndex}};
    model.vertices.push_back(vertex);
    // The check runs after the push, so on a throw the extra vertex stays in the model. The
    // highest index ever returned is 65534.
    if (model.vertices.size() > 0xFFFF)
        throw std::invalid_argument("the model has more vertices than 16-bit indices reach");
    return static_cast<std::uint16_t>(model.vertices.size() - 1);
}

void addTriangle(ModelData& model, std::size_t mesh, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    // Clockwise seen from outside in the world's right-handed axes: the faces the game's drawing keeps.
    model.meshes[mesh].indices.insert(model.meshes[mesh].indices.end(), {a, c, b});
}

// The corners must run counterclockwise seen from outside, starting at the image's bottom left; v
// grows downwards, so that corner gets (0, 1).
void addFlatQuad(ModelData& model, std::size_t mesh, const Vector3 (&corners)[4], const Vector3& normal,
                 std::int32_t boneIndex)
{
    static const Vector2 uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    std::uint16_t first = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint16_t index = addVertex(model, corners[i], normal, uvs[i], boneIndex);
        if (i == 0)
            first = index;
    }
    // Two clockwise triangles sharing the diagonal from corner 0 to corner 2. With first = 4 the
    // indices are 4, 6, 5 and 4, 7, 6.
    for (const int corner : {0, 2, 1, 0, 3, 2})
        model.meshes[mesh].indices.push_back(static_cast<std::uint16_t>(first + corner));
}

} // namespace

// The readers run in the order the words are written, each moving `at` on: "cylinder 1 2 8" read
// from 0 leaves `at` at 4.
Shape Shape::read(const std::vector<std::string>& words, std::size_t& at)
{
    if (at >= words.size())
        throw std::invalid_argument("missing shape");
    const std::string& name = words[at++];
    Shape shape;
    if (name == "quad" || name == "box") {
        shape.m_kind = name == "quad" ? Kind::Quad : Kind::Box;
        shape.m_size = readPositive(words, at, "size");
    } else if (name == "sphere") {
        shape.m_kind = Kind::Sphere;
        shape.m_size = readPositive(words, at, "radius");
        shape.m_columns = readCount(words, at, "segments", 3);
        // At least 2 rings, since a single one would join only the two poles and enclose nothing.
        shape.m_rows = readCount(words, at, "rings", 2);
    } else if (name == "cylinder" || name == "cone") {
        shape.m_kind = name == "cylinder" ? Kind::Cylinder : Kind::Cone;
        shape.m_size = readPositive(words, at, "radius");
        shape.m_extent = readPositive(words, at, "height");
        shape.m_columns = readCount(words, at, "segments", 3);
    } else if (name == "torus") {
        shape.m_kind = Kind::Torus;
        shape.m_size = readPositive(words, at, "radius");
        shape.m_extent = readPositive(words, at, "tube");
        shape.m_columns = readCount(words, at, "segments", 3);
        shape.m_rows = readCount(words, at, "sides", 3);
    } else {
        throw std::invalid_argument("shape \"" + name + "\" is none of quad, box, sphere, cylinder, cone, torus");
    }
    return shape;
}

void Shape::append(ModelData& model, std::size_t mesh, const Vector3& offset, std::int32_t boneIndex) const
{
    switch (m_kind) {
    case Kind::Quad: appendQuad(model, mesh, offset, boneIndex); return;
    case Kind::Box: appendBox(model, mesh, offset, boneIndex); return;
    case Kind::Sphere:
    case Kind::Torus: appendSurface(model, mesh, offset, boneIndex); return;
    case Kind::Cylinder:
    case Kind::Cone:
        // The grid leaves the ends open, so these two kinds also need caps.
        appendSurface(model, mesh, offset, boneIndex);
        appendCaps(model, mesh, offset, boneIndex);
        return;
    }
}

void Shape::appendQuad(ModelData& model, std::size_t mesh, const Vector3& o, std::int32_t boneIndex) const
{
    const float h = m_size / 2.0f;
    addFlatQuad(model, mesh, {o + Vector3{-h, -h, 0.0f}, o + Vector3{h, -h, 0.0f}, o + Vector3{h, h, 0.0f}, o + Vector3{-h, h, 0.0f}},
                {0.0f, 0.0f, 1.0f}, boneIndex);
}

// Each face gets four vertices of its own, 24 in all, because a shared corner could hold only one
// normal and the edges would not stay sharp.
void Shape::appendBox(ModelData& model, std::size_t mesh, const Vector3& o, std::int32_t boneIndex) const
{
    const float h = m_size / 2.0f;
    const auto at = [&](float x, float y, float z) { return o + Vector3{x, y, z}; };
    addFlatQuad(model, mesh, {at(-h, -h, h), at(h, -h, h), at(h, h, h), at(-h, h, h)}, {0.0f, 0.0f, 1.0f}, boneIndex);
    addFlatQuad(model, mesh, {at(h, -h, -h), at(-h, -h, -h), at(-h, h, -h), at(h, h, -h)}, {0.0f, 0.0f, -1.0f}, boneIndex);
    addFlatQuad(model, mesh, {at(h, -h, h), at(h, -h, -h), at(h, h, -h), at(h, h, h)}, {1.0f, 0.0f, 0.0f}, boneIndex);
    addFlatQuad(model, mesh, {at(-h, -h, -h), at(-h, -h, h), at(-h, h, h), at(-h, h, -h)}, {-1.0f, 0.0f, 0.0f}, boneIndex);
    addFlatQuad(model, mesh, {at(-h, h, h), at(h, h, h), at(h, h, -h), at(-h, h, -h)}, {0.0f, 1.0f, 0.0f}, boneIndex);
    addFlatQuad(model, mesh, {at(-h, -h, -h), at(h, -h, -h), at(h, -h, h), at(-h, -h, h)}, {0.0f, -1.0f, 0.0f}, boneIndex);
}

// u runs once around the axis, v from the bottom (0) to the top (1), or once around a torus's tube
// from its outer edge over the top.
void Shape::surfacePoint(float u, float v, Vector3& position, Vector3& normal) const
{
    const float angle = u * TAU;
    const Vector3 around{std::cos(angle), 0.0f, std::sin(angle)};
    switch (m_kind) {
    case Kind::Sphere: {
        // From -90 degrees at v = 0 through the equator at 0.5 to +90 degrees at v = 1.
        const float latitude = (v - 0.5f) * std::numbers::pi_v<float>;
        normal = around * std::cos(latitude) + Vector3{0.0f, std::sin(latitude), 0.0f};
        position = normal * m_size;
        return;
    }
    case Kind::Cylinder:
        position = around * m_size + Vector3{0.0f, (v - 0.5f) * m_extent, 0.0f};
        normal = around;
        return;
    case Kind::Cone:
        position = around * (m_size * (1.0f - v)) + Vector3{0.0f, (v - 0.5f) * m_extent, 0.0f};
        // Perpendicular to the slope, which goes inwards by the radius while rising by the height.
        // Radius 3 and height 4 give 4 outwards and 3 up, normalised to 0.8 and 0.6.
        normal = normalised(around * m_extent + Vector3{0.0f, m_size, 0.0f});
        return;
    case Kind::Torus: {
        const float tube = v * TAU;
        normal = around * std::cos(tube) + Vector3{0.0f, std::sin(tube), 0.0f};
        // m_size reaches from the centre to the middle of the tube: radius 2 with tube 0.5 spans
        // 1.5 to 2.5 from the axis.
        position = around * m_size + normal * m_extent;
        return;
    }
    case Kind::Quad:
    // append sends neither kind here; the outputs would be left as they came.
    case Kind::Box: break;
    }
}

void Shape::appendSurface(ModelData& model, std::size_t mesh, const Vector3& offset, std::int32_t boneIndex) const
{
    // Straight sides need only a bottom and a top row.
    const std::uint32_t rows = m_kind == Kind::Cylinder || m_kind == Kind::Cone ? 1u : m_rows;
    const auto first = static_cast<std::uint32_t>(model.vertices.size());
    // The seam column is doubled so the texture wraps without a jump.
    for (std::uint32_t row = 0; row <= rows; ++row) {
        for (std::uint32_t column = 0; column <= m_columns; ++column) {
            const float u = static_cast<float>(column) / static_cast<float>(m_columns);
            const float v = static_cast<float>(row) / static_cast<float>(rows);
            Vector3 position;
            Vector3 normal;
            surfacePoint(u, v, position, normal);
            // v is flipped because surfacePoint counts it upwards while texture rows run down.
            addVertex(model, offset + position, normalised(normal), {u, 1.0f - v}, boneIndex);
        }
    }
    // Vertices per row, including the doubled seam. An 8-segment cylinder starting at vertex 0 has
    // stride 9, so its column 3 uses a = 3, b = 4, c = 12 and d = 13.
    const std::uint32_t stride = m_columns + 1;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < m_columns; ++column) {
            const auto a = static_cast<std::uint16_t>(first + row * stride + column);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + stride);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // Counterclockwise seen from outside, as addTriangle expects, which swaps the last
            // two.
            addTriangle(model, mesh, a, c, b);
            addTriangle(model, mesh, b, c, d);
        }
    }
}

// The rims are built anew instead of reusing the side's vertices, since caps need a straight up or
// down normal and a different texture mapping.
void Shape::appendCaps(ModelData& model, std::size_t mesh, const Vector3& offset, std::int32_t boneIndex) const
{
    const float half = m_extent / 2.0f;
    const bool top = m_kind == Kind::Cylinder; // a cone's top is its tip
    for (const float side : {-1.0f, 1.0f}) {
        if (side > 0.0f && !top)
            continue;
        const Vector3 normal{0.0f, side, 0.0f};
        const std::uint16_t centre = addVertex(model, offset + Vector3{0.0f, side * half, 0.0f}, normal, {0.5f, 0.5f}, boneIndex);
        const auto first = static_cast<std::uint16_t>(model.vertices.size());
        for (std::uint32_t column = 0; column <= m_columns; ++column) {
            const float angle = static_cast<float>(column) / static_cast<float>(m_columns) * TAU;
            const Vector3 around{std::cos(angle), 0.0f, std::sin(angle)};
            // The texture is laid flat on the disc: its middle at the centre, its inscribed circle
            // on the rim.
            addVertex(model, offset + around * m_size + normal * half, normal,
                      {0.5f + 0.5f * around.x, 0.5f - 0.5f * around.z}, boneIndex);
        }
        for (std::uint32_t column = 0; column < m_columns; ++column) {
            const auto a = static_cast<std::uint16_t>(first + column);
            const auto b = static_cast<std::uint16_t>(a + 1);
            // Growing angles run clockwise seen from above and counterclockwise from below, so the
            // top cap swaps its rim vertices to face outwards.
            if (side > 0.0f)
                addTriangle(model, mesh, centre, b, a);
            else
                addTriangle(model, mesh, centre, a, b);
        }
    }
}

} // namespace tools
