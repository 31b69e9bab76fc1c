/*
 * Keeps a mesh's primitive type, buffers and whole-mesh subset together, and finds where a ray
 * first meets the indexed triangles. Construction, Reset and CopyMesh set the parts first and end
 * in UpdateSubset, which derives its counts from them. Append adds vertices before indices,
 * because the place where the vertices land is the offset the indices need. Ray queries on a mesh
 * or on loose buffers share one search.
 */
#include "Common/BaseComponents/Geometry/Mesh.h"

#include <algorithm>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Triangle.h"

namespace geometry {

namespace {

constexpr std::uint32_t kMaxIndexedVertices = 0x10000;

} // namespace

// Division drops an incomplete primitive: 7 under TriangleList gives 2. For a strip, max keeps n =
// 0 from giving -1.
std::int32_t GetPrimitiveCount(std::int32_t type, std::int32_t n) {
    switch (type) {
        case LineStrip:
            return std::max(n - 1, 0);
        case LineList:
            return n / 2;
        case TriangleList:
            return n / 3;
        default:
            return n;
    }
}

Mesh::Mesh() : Mesh(fvf::Xyz, TriangleList, 0) {}

Mesh::Mesh(std::uint32_t fvf, std::int32_t type, std::uint32_t vertexCapacity)
    : type_(type), vertices_(fvf, vertexCapacity) {
    UpdateSubset();
}

void Mesh::Reset(std::uint32_t fvf, std::int32_t type, std::uint32_t vertexCapacity,
                 std::uint32_t indexCapacity) {
    vertices_.Create(fvf, vertexCapacity);
    type_ = type;
    indices_.Reset(indexCapacity);
    UpdateSubset();
}

// Six indices of a TriangleList give 2 primitives however many vertices there are; without
// indices, six vertices give 2 as well. SetType and the mutable buffer accessors do not come here,
// so a change made through them needs this call afterwards.
void Mesh::UpdateSubset() {
    const std::uint32_t indexCount = indices_.GetSize();
    const std::uint32_t n = indexCount != 0 ? indexCount : vertices_.GetSize();
    subset_.Type = type_;
    subset_.StartIndex = 0;
    subset_.StartVertex = 0;
    subset_.VertexCount = static_cast<std::int32_t>(vertices_.GetSize());
    subset_.PrimitiveCount = GetPrimitiveCount(type_, static_cast<std::int32_t>(n));
}

void Mesh::CopyMesh(const Mesh& other) {
    if (this == &other) return;
    type_ = other.type_;
    vertices_.Assign(other.vertices_);
    indices_.Reset(other.indices_.GetSize());
    indices_.Append(other.indices_.GetData(), other.indices_.GetSize(), 0);
    UpdateSubset();
}

void Mesh::Swap(Mesh& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(subset_, other.subset_);
    indices_.Swap(other.indices_);
    vertices_.Swap(other.vertices_);
}

void Mesh::Append(const Mesh& other) {
    const VertexBuffer& source = other.vertices_;
    // Vertices are copied stride by stride: another layout would be read past its end.
    if (source.GetSize() != 0 && source.GetStride() != vertices_.GetStride()) {
        throw COMMON_FAILURE(L"Cannot append vertices of %u bytes to a mesh of %u-byte vertices") %
            source.GetStride() % vertices_.GetStride();
    }
    // The appended indices number vertices past this mesh's: a result whose vertices 16-bit
    // indices cannot all reach is refused before anything is copied.
    const std::uint64_t total = std::uint64_t(vertices_.GetSize()) + source.GetSize();
    if (total > kMaxIndexedVertices) {
        throw COMMON_FAILURE(L"Cannot append %u vertices to a mesh of %u: 16-bit indices number "
                             L"at most %u") %
            source.GetSize() % vertices_.GetSize() % kMaxIndexedVertices;
    }
    // With at least one source vertex, the limit above keeps first at 65535 or less, so the cast
    // loses nothing. Appending to 100 vertices turns incoming index 3 into 103.
    const std::uint32_t first = vertices_.AppendVertices(source.GetData(), 0, source.GetSize());
    indices_.Append(other.indices_.GetData(), other.indices_.GetSize(),
                    static_cast<std::uint16_t>(first));
}

// The triangle number is dropped. Without indices no triangle is visited, so the answer is false.
bool Mesh::IntersectRay(math::vec3& hit, const math::ray& r) const {
    std::uint32_t triangle = 0;
    return IntersectRayIndexed(hit, triangle, indices_, vertices_, r);
}

bool IntersectRayIndexed(math::vec3& hit, std::uint32_t& triangle, const IndexBuffer& indices,
                         const VertexBuffer& vertices, const math::ray& r) {
    float best = math::MAX_FLOAT;
    bool found = false;
    ForEachIndexedTriangle(
        indices, vertices,
        [&](std::uint32_t i, const math::vec3& a, const math::vec3& b, const math::vec3& c) {
            math::vec3 point;
            if (!math::plane::FromPoints(a, b, c).IntersectRay(point, r)) return;
            if (!math::PointInTriangle(a, b, c, point)) return;
            // Squared distances order as the distances do, without a root. For squares 9, 4, 4 the
            // strict comparison leaves triangle 1 as the answer.
            const float distance = (point - r.Origin).LengthSquared();
            if (distance < best) {
                best = distance;
                hit = point;
                triangle = i;
                found = true;
            }
        });
    return found;
}

} // namespace geometry
