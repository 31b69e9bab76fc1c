#pragma once
#include <cstdint>

namespace render {

// The draw range of a mesh: primitive type, start index, primitive count, start vertex,
// vertex count.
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
};

// Primitives of n indices (or vertices): a line strip n - 1, a line list n / 2, a triangle list
// n / 3, any other type n.
std::int32_t GetPrimitiveCount(std::int32_t type, std::int32_t n);

// The subset of a whole mesh: its primitives counted over the indices when there are any,
// else over the vertices.
MeshSubset MakeWholeSubset(std::int32_t type, std::int32_t vertexCount, std::int32_t indexCount);

} // namespace render
