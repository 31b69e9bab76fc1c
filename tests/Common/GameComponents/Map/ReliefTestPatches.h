#pragma once
// Relief patches, road modifiers and surf strips made in memory, for the tests of what a patch
// answers and keeps.
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfObject.h"

namespace map_test {

// A road over x 0 .. 8, z 2 .. 4 at the given height: two faces, the first of terrain word
// `word`, the second beyond the runs.
inline std::unique_ptr<map::Modifier> MakeRoad(float height, std::int32_t word) {
    auto road = std::make_unique<map::Modifier>();
    geometry::Mesh& mesh = road->GetMesh();
    mesh.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 4, 6);
    const math::vec3 corners[4] = {{0, height, 2}, {8, height, 2}, {8, height, 4}, {0, height, 4}};
    for (const math::vec3& corner : corners) {
        map::ModifierVertex v;
        v.Position = corner;
        v.Normal = math::vec3::UNIT_Y;
        const std::uint32_t at = mesh.GetVertexBuffer().Grow(1);
        std::memcpy(mesh.GetVertexBuffer().GetVertex(at), &v, sizeof v);
    }
    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    mesh.GetIndexBuffer().AddTriangle(0, 2, 3);
    mesh.UpdateSubset();
    road->GetTerrainIds().push_back({word, 0});
    return road;
}

// A patch over the leaf box whose every height sample, border included, is height(x, z) at
// the sample's world place; tessellated at the variance threshold and meshed.
template <class Height>
std::unique_ptr<map::ReliefPatch> MakeReliefPatch(const math::box& leaf, const Height& height,
                                                  std::uint8_t threshold = 0) {
    auto patch = std::make_unique<map::ReliefPatch>(1);
    patch->SetOrigin(leaf);
    map::HeightMap& heights = patch->GetHeightMap();
    const float step = heights.GetParameters().ReliefDetail();
    const int border = heights.GetBorder();
    const int last = heights.GetInnerSide() - 1 + border;
    const math::vec3& origin = patch->GetOrigin();
    for (int j = -border; j <= last; ++j) {
        for (int i = -border; i <= last; ++i)
            heights.SetHeight(i, j, height(origin.x + step * i, origin.z + step * j));
    }
    patch->ComputeVariance();
    patch->Tessellate(threshold, 0.0f);
    patch->BuildMesh();
    return patch;
}

// A surf strip from x0 to x1 with its back line at z0 and its front line at z1, before its
// placement; alpha 1 at the back and 0.5 at the front, fading out over height metres above
// the sea; its box encloses it, reaching 2.5 m high.
inline std::unique_ptr<map::SurfObject>
MakeShoreStrip(std::int32_t id, float x0, float x1, float z0, float z1, float height,
               boost::intrusive_ptr<render::Texture> texture,
               const math::vec3& placement = math::vec3()) {
    auto surf = std::make_unique<map::SurfObject>();
    surf->Id = id;
    surf->Texture = std::move(texture);
    for (const float x : {x0, x1}) {
        surf->BackLine.emplace_back(x, 0.0f, z0);
        surf->FrontLine.emplace_back(x, 0.0f, z1);
    }
    math::LinearFunc<float>::Nodes nodes;
    nodes.emplace_back(0.0f, 1.0f);
    nodes.emplace_back(1.0f, 0.5f);
    surf->Alpha.SetNodes(nodes);
    surf->Height = height;
    surf->StartTime = 1.0f;
    surf->Transform.SetTranslation(placement);
    surf->Box = math::box(math::vec3((x0 + x1) / 2.0f, 1.0f, (z0 + z1) / 2.0f),
                          math::vec3((x1 - x0) / 2.0f, 1.5f, (z1 - z0) / 2.0f));
    surf->UpdateInverseTransform();
    surf->BuildMesh();
    return surf;
}

} // namespace map_test
