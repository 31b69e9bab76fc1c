#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Geometry/VIBuffers.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {
struct ray;
}

namespace geometry {

// Primitive type codes, shared with the renderer.
enum PrimitiveType : std::int32_t {
    PointList = 1,
    LineStrip = 2,
    LineList = 3,
    TriangleList = 4,
};

// The number of primitives that n indices (or vertices) make: a line strip n - 1 (none for no
// vertex), a line list n / 2, a triangle list n / 3, anything else n.
std::int32_t GetPrimitiveCount(std::int32_t type, std::int32_t n);

// The range of a mesh to draw.
//
// Archive form: "Type", "StartIndex", "PrimitiveCount", "StartVertex", "VertexCount".
struct MeshSubset {
    std::int32_t Type = 0;
    std::int32_t StartIndex = 0;
    std::int32_t PrimitiveCount = 0;
    std::int32_t StartVertex = 0;
    std::int32_t VertexCount = 0;

    bool operator==(const MeshSubset& o) const {
        return Type == o.Type && StartIndex == o.StartIndex && PrimitiveCount == o.PrimitiveCount &&
               StartVertex == o.StartVertex && VertexCount == o.VertexCount;
    }
    bool operator!=(const MeshSubset& o) const { return !(*this == o); }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// Geometry kept on the CPU: a primitive type, vertices, 16-bit indices and the subset that
// covers the whole mesh.
//
// Archive form: "Type", "Vertices", "Indices". The subset is not stored: loading rebuilds it.
class Mesh {
public:
    using PlainArchiveItem = Mesh;

    // An empty triangle list of positions.
    Mesh();
    Mesh(std::uint32_t fvf, std::int32_t type, std::uint32_t vertexCapacity);

    void Reset(std::uint32_t fvf, std::int32_t type, std::uint32_t vertexCapacity,
               std::uint32_t indexCapacity);
    // The subset := the whole mesh, counting primitives over the indices, or over the
    // vertices when there are none.
    void UpdateSubset();
    // Type, vertices and indices of the other; the subset rebuilt.
    void CopyMesh(const Mesh& other);
    void Swap(Mesh& other) noexcept;
    // Appends the other's vertices and its indices moved past this mesh's vertices; the
    // subset is left as it was. The vertex strides must match, and the result may hold at
    // most 65536 vertices (what 16-bit indices number); otherwise common::failure, and the
    // mesh is left as it was.
    void Append(const Mesh& other);

    // The nearest hit of the ray on the indexed triangles.
    bool IntersectRay(math::vec3& hit, const math::ray& r) const;

    std::int32_t GetType() const { return type_; }
    void SetType(std::int32_t type) { type_ = type; }
    VertexBuffer& GetVertexBuffer() { return vertices_; }
    const VertexBuffer& GetVertexBuffer() const { return vertices_; }
    IndexBuffer& GetIndexBuffer() { return indices_; }
    const IndexBuffer& GetIndexBuffer() const { return indices_; }
    const MeshSubset& GetSubset() const { return subset_; }
    MeshSubset& GetSubset() { return subset_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    std::int32_t type_;
    IndexBuffer indices_;
    VertexBuffer vertices_;
    MeshSubset subset_;
};

// Calls visit(triangle number, a, b, c) with the positions of every three indices, in order,
// skipping a triangle with an index past the vertices.
template <class Visit>
void ForEachIndexedTriangle(const IndexBuffer& indices, const VertexBuffer& vertices,
                            const Visit& visit) {
    const std::uint32_t vertexCount = vertices.GetSize();
    const std::uint32_t triangleCount = indices.GetSize() / 3;
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        const std::uint16_t i0 = indices[3 * i], i1 = indices[3 * i + 1], i2 = indices[3 * i + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        visit(i, vertices.GetPosition(i0), vertices.GetPosition(i1), vertices.GetPosition(i2));
    }
}

// The nearest hit of the ray on the triangles of an index and vertex buffer held apart from a
// mesh: every three indices make a triangle, whatever the primitive type; a triangle with an
// index past the vertices is skipped. On a tie the earlier triangle wins. Writes the hit point
// and the triangle's number; false when nothing is hit.
bool IntersectRayIndexed(math::vec3& hit, std::uint32_t& triangle, const IndexBuffer& indices,
                         const VertexBuffer& vertices, const math::ray& r);

} // namespace geometry
