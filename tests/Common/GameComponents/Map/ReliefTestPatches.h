#pragma once
// Relief patches and surf strips of the map tests, made on the map of TerrainPatches: the leaf
// over x, z 0 .. 8 (origin 0), 5 x 5 stored relief samples 4 m apart.
#include <memory>
#include <string>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfObject.h"

namespace map_test {

inline const math::box kReliefTestLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));

// A tessellated, meshed patch over the test leaf whose sample (i, j), i and j in -1 .. 3,
// stands at height(i, j).
template <class Height>
std::unique_ptr<map::ReliefPatch> MadeReliefPatch(const Height& height) {
    auto patch = std::make_unique<map::ReliefPatch>(1);
    patch->SetOrigin(kReliefTestLeaf);
    for (int j = -1; j <= 3; ++j) {
        for (int i = -1; i <= 3; ++i)
            patch->GetHeightMap().SetHeight(i, j, height(i, j));
    }
    patch->ComputeVariance();
    patch->Tessellate(0, 0.0f);
    patch->BuildMesh();
    return patch;
}

// A surf strip from x0 to x1 with its back line at z0 and its front line at z1, before its
// placement; alpha 1 at the back and 0.5 at the front, fading out over height metres above
// the sea; its box encloses it, reaching 2.5 m high.
inline std::unique_ptr<map::SurfObject>
MadeShoreStrip(std::int32_t id, float x0, float x1, float z0, float z1, float height,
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
