#include "Common/Engine/MeshSubset.h"

namespace render {

std::int32_t GetPrimitiveCount(std::int32_t type, std::int32_t n) {
    switch (type) {
        case 2:
            return n - 1;
        case 3:
            return n / 2;
        case 4:
            return n / 3;
        default:
            return n;
    }
}

MeshSubset MakeWholeSubset(std::int32_t type, std::int32_t vertexCount, std::int32_t indexCount) {
    MeshSubset subset;
    subset.Type = type;
    subset.PrimitiveCount = GetPrimitiveCount(type, indexCount > 0 ? indexCount : vertexCount);
    subset.VertexCount = vertexCount;
    return subset;
}

} // namespace render
