#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Common/BaseComponents/Geometry/Mesh.h"

namespace geometry::test {

// A position-only triangle list of the given vertices and indices, its subset up to date.
inline Mesh MakeMesh(const std::vector<math::vec3>& positions,
                     std::initializer_list<std::uint16_t> indices) {
    Mesh mesh(fvf::Xyz, TriangleList, static_cast<std::uint32_t>(positions.size()));
    VertexBuffer& vertices = mesh.GetVertexBuffer();
    vertices.Grow(static_cast<std::uint32_t>(positions.size()));
    for (std::uint32_t i = 0; i < positions.size(); ++i)
        vertices.SetPosition(i, positions[i]);
    mesh.GetIndexBuffer().Append(indices.begin(), static_cast<std::uint32_t>(indices.size()), 0);
    mesh.UpdateSubset();
    return mesh;
}

} // namespace geometry::test
