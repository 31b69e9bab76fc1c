/*
 * Describes a whole mesh as one draw range: a triangle list of 24 vertices and 36 indices gives 12
 * primitives.
 */
#include "Common/Engine/MeshSubset.h"

namespace render {

MeshSubset MakeWholeSubset(std::int32_t type, std::int32_t vertexCount, std::int32_t indexCount) {
    MeshSubset subset;
    subset.Type = type;
    subset.PrimitiveCount =
        geometry::GetPrimitiveCount(type, indexCount > 0 ? indexCount : vertexCount);
    subset.VertexCount = vertexCount;
    return subset;
}

} // namespace render
