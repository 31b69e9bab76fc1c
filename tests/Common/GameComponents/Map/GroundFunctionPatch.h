#pragma once
#include <functional>
#include <memory>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapLeaf.h"

namespace map_test {

using GroundFunction = std::function<float(float x, float z)>;

// A resident patch whose precise ground is a function of the point, held by its owner; it has
// no precomputed heights.
class GroundFunctionPatch : public map::BasePatch {
public:
    explicit GroundFunctionPatch(const GroundFunction& ground) : ground_(ground) {}
    bool GetPrecomputedHeight(const math::vec3&, float&) const override { return false; }
    bool GetGroundHeight(const math::vec3& point, float& height) const override {
        height = ground_(point.x, point.z);
        return true;
    }

private:
    const GroundFunction& ground_;
};

// The ground under every leaf of the map's patch tree, each leaf resident; the function must
// outlive the patches.
inline void PutGroundUnderEveryLeaf(map::GameMap& gameMap, const GroundFunction& ground) {
    auto& tree = gameMap.GetPatchTree();
    for (int i = 0; i < tree.GetLeafCount(); ++i) {
        map::MapLeaf& leaf = tree.GetLeaf(i);
        leaf.Patch = std::make_unique<GroundFunctionPatch>(ground);
        leaf.State = map::StateResident;
        leaf.Temporary = 0;
    }
}

} // namespace map_test
