#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/HeightMap.h"
#include "Common/GameComponents/Map/TriangleNode.h"

namespace map {

// The height terrain of one map leaf. Its source heights (a HeightMap) are tessellated by two
// binary triangle trees over the patch square into the relief mesh, and by two more into the
// water surface where the ground lies below the sea; trees of neighbouring patches are linked
// along their shared edges so that no crack opens between them.
//
// Tree A is the triangle (corner 3, corner 2, corner 0) and tree B (corner 0, corner 1,
// corner 3), with the corners 0 = (0, m), 1 = (m, m), 2 = (0, 0), 3 = (m, 0) of the inner grid
// (m = n - 1): A's left edge is the -z edge and its right edge the -x edge, B's left edge the
// +z edge and its right edge the +x edge.
class ReliefPatch : public BasePatch {
public:
    // Change bits of GetDirty.
    enum DirtyBits : std::uint32_t {
        MeshDirty = 0x1, // the relief mesh must be rebuilt
        HeightsChanged = 0x2,
        TerrainChanged = 0x4,
        ModifiersStale = 0x8, // ground heights ignore the modifiers while set
    };

    // As read from a record: no heights, no trees.
    ReliefPatch();
    // A new patch: the height map sized from the map parameters. The argument is the map's
    // creation argument and is not used.
    explicit ReliefPatch(std::int32_t creation);
    ~ReliefPatch() override;

    // origin := the leaf box's minimum corner at height 0.
    void SetOrigin(const math::box& leafBox) override;
    std::int32_t GetKind() const override;
    // Rebuilds the trees: links them with the neighbours' trees, matches their edges, then
    // splits wherever the variance exceeds the threshold and the water flags ask for it.
    // The detail value is not used by relief patches.
    void Tessellate(std::uint8_t varianceThreshold, float detail) override;
    // The variance and water split flags of the height map from its heights; hasOcean.
    void ComputeVariance() override;
    void SetDirty(std::uint32_t bits) override;
    void ClearDirty(std::uint32_t bits) override;
    // While the mesh is dirty: the relief mesh from the leaves of the relief trees (vertices
    // of ModifierVertex, a triangle list), then the water mesh. A patch without trees (read
    // to be drawn) keeps the meshes it has. A mesh that would need a vertex number beyond
    // 16 bits throws common::failure and leaves the meshes as they were.
    void BuildMesh() override;
    void RebuildMesh() override;
    bool CopyEdgeHeights(const BasePatch* neighbour, int edgeSide) override;
    bool IsRelief() const override;
    void GetEdgeHeights(int edgeSide, std::vector<float>& heights) const override;
    void SetEdgeHeights(int edgeSide, const std::vector<float>& heights) override;
    void GetEdgeTriangles(int side, EdgeTriangles& edge) override;
    // Clears the tree links along the side first, then unlinks the neighbour.
    void ClearNeighbour(int side) override;
    // The water surface from the leaves of the water trees that have a corner below the sea
    // (WaterVertex at the sea level); empty when no sample lies below the sea.
    virtual void BuildWaterMesh();

    HeightMap& GetHeightMap() { return heightMap_; }
    const HeightMap& GetHeightMap() const { return heightMap_; }
    const math::vec3& GetOrigin() const { return origin_; }
    std::uint32_t GetDirty() const { return dirty_; }
    bool HasOcean() const { return hasOcean_; }
    bool HasTrees() const { return reliefRootA_ != nullptr; }
    const geometry::Mesh& GetRelief() const { return relief_; }
    const geometry::Mesh& GetWater() const { return water_; }

    // A tree triangle by the grid samples of its corners.
    struct GridTriangle {
        int Left[2];
        int Apex[2];
        int Right[2];
    };
    // The leaf triangles of the relief or water trees, tree A first; empty without trees.
    enum class Tree { Relief, Water };
    std::vector<GridTriangle> GetLeafTriangles(Tree tree) const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    void ResetTrees();
    void FreeTrees();

    std::unique_ptr<TriangleNode> reliefRootA_;
    std::unique_ptr<TriangleNode> reliefRootB_;
    std::unique_ptr<TriangleNode> waterRootA_;
    std::unique_ptr<TriangleNode> waterRootB_;
    HeightMap heightMap_;
    geometry::Mesh relief_;
    geometry::Mesh water_;
    math::vec3 origin_;
    std::uint32_t dirty_ = 0;
    bool hasOcean_ = false;
};

} // namespace map

BOOST_CLASS_EXPORT_KEY2(map::ReliefPatch, "ReliefPatch")
