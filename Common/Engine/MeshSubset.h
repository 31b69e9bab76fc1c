#pragma once
#include <cstdint>

#include "Common/BaseComponents/Geometry/Mesh.h"

namespace render {

// The draw range of a mesh, as the CPU meshes keep it.
using MeshSubset = geometry::MeshSubset;

// The subset of a whole mesh: its primitives counted over the indices when there are any,
// else over the vertices.
MeshSubset MakeWholeSubset(std::int32_t type, std::int32_t vertexCount, std::int32_t indexCount);

} // namespace render
