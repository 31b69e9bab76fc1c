#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GeometryStamp.h"
#include "Common/GameComponents/Map/HeightMap.h"
#include "Common/GameComponents/Map/Modifier.h"
#include "Common/GameComponents/Map/TerrainMap.h"
#include "Common/GameComponents/Map/TriangleNode.h"

namespace map {

class LayerHighlightEffectInstance;
class ReliefPatchEditorDataSerializer;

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

    // One run of a surf mesh: the geometry of one surf object's strip.
    struct SurfSubset {
        std::int32_t Id = -1;
        std::uint16_t VertexCount = 0;
        std::uint16_t IndexCount = 0;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };
    // The shore surf of one texture on this patch. Archive form: "Texture", "Mesh"; the
    // subsets belong to the editing data.
    struct SurfData {
        boost::intrusive_ptr<render::Texture> Texture;
        geometry::Mesh Mesh;
        std::vector<SurfSubset> Subsets;

        SurfData();
        SurfData(const SurfData& other);
        SurfData& operator=(const SurfData& other);
        ~SurfData();

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // As read from a record: no heights, no trees.
    ReliefPatch();
    // A new patch: the height map sized from the map parameters. The argument is the map's
    // creation argument and is not used.
    explicit ReliefPatch(std::int32_t creation);
    ~ReliefPatch() override;

    // origin := the leaf box's minimum corner at height 0.
    void SetOrigin(const math::box& leafBox) override;
    // Drops invalid modifiers, then reads the editing data when the height map is still empty.
    // Any error becomes common::failure "Missing editor data (...). Load map unavailable".
    void LoadEditorData(const poly::PolyContext& folder, const std::wstring& fileName) override;
    void SaveEditorData(const poly::PolyContext& folder, const std::wstring& fileName) override;
    std::int32_t GetTerrainInfo(const math::vec3& point) const override;
    // Down the relief trees to the leaf triangle under (x, z); without trees, or when none
    // takes the point, from the relief mesh (each with its log line).
    bool GetBaseHeight(const math::vec3& point, float& height) const override;
    // The tree descent alone: 0 without trees or triangle.
    float GetTriangleHeight(float x, float z) const override;
    // The bilinear height of the precomputed grid; false without one.
    bool GetPrecomputedHeight(const math::vec3& point, float& height) const override;
    // The base height, raised to the modifiers' unless they are stale (dirty bit 8).
    bool GetGroundHeight(const math::vec3& point, float& height) const override;
    // The highest modifier surface over (x, z).
    bool GetSplineHeight(const math::vec3& point, float& height) const override;
    void GetHeightRange(float& minHeight, float& maxHeight) const override;
    // Flat ground at the height painted with the base layer, grey colours.
    void InitFlat(float height, std::int32_t baseLayerId) override;
    bool PaintLayer(const math::box& area, LayerBrush& brush,
                    const UndoSnapshot* snapshot) override;
    bool PaintColors(const math::box& area, ColorBrush& brush,
                     const UndoSnapshot* snapshot) override;
    void ClearTerrainMap() override;
    void PurgeUnusedLayers() override;
    bool OptimizeLayers() override;
    void RebuildLayerEffects() override;
    bool RemoveLayer(std::int32_t layerId) override;
    std::int32_t GetLayerDataCount() const override;
    void GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count) const override;
    std::shared_ptr<UndoSnapshot> GetUndoSnapshot(std::int32_t kind, std::int32_t layerId) override;

    // Editing (ReliefPatchEditing.cpp). The height brush visits the samples under the area,
    // border included; a non-finite height leaves its sample. Undo kinds: 0 heights, 1 one
    // layer, 2 and 3 the colours; any other kind saves an empty string and restores nothing.
    // A string that cannot be restored (truncated, of another kind or for other map
    // parameters) throws the archive's error or common::failure and leaves the patch as it was.
    bool ApplyHeightBrush(const math::box& area, HeightBrush& brush) override;
    bool MergeLayers(std::int32_t targetLayerId, const std::vector<std::int32_t>& sourceIds,
                     MergedSources sources, LayerStrokeRecorder* recorder) override;
    void SaveUndoData(std::int32_t kind, std::string& data, std::int32_t layerId) override;
    void RestoreUndoData(std::int32_t kind, const std::string& data) override;
    void Resample(const MapInfo& newParameters) override;
    // Grass within a third of the radius vector's horizontal length: planted on the
    // presentation generator inside this patch at ground + 0.2, erased or tinted.
    bool PlantGrass(const math::vec3& centre, const math::vec3& radiusVector, GrassBrush& brush,
                    GrassPatchContainer& grass) override;
    // The relief mesh under the polygon, clipped to the patch square, into output; output is
    // left alone when nothing of the polygon lies over the patch (ReliefPatchSurf.cpp).
    void CutRelief(const geometry::ClipPolygon& polygon, geometry::Mesh& output) override;
    // Surf meshes by texture, merged up to 10000 vertices and triangles, one run (subset) per
    // surf object (ReliefPatchSurf.cpp).
    bool AddSurf(const SurfObject& surf) override;
    bool RebuildSurf(const std::vector<const SurfObject*>& surfs,
                     const math::box& patchBox) override;
    bool RemoveSurf(const SurfObject& surf) override;
    geometry::CutHelper<ModifierVertex>* GetCutHelper() override;
    // Once per save: the grid of ground heights, one sample per metre, raised to the
    // provider's and the modifiers' surfaces; widens the range. False when it exists already.
    bool PrecomputeHeights(PrecomputeFunctor& provider, float& minHeight,
                           float& maxHeight) override;
    void ReleasePrecomputedHeights() override;
    // The relief mesh, then every modifier mesh.
    void GatherTriangles(TriangleSink& sink) override;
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

    // Ray and segment queries. Ground hits come from the relief mesh and, unless the mode is
    // GroundOnly, the modifiers (a modifier hit wins unless it lies farther); water hits from
    // the sea plane over the patch when it has water. Bad input (a mode out of range, a ray
    // without direction, a segment without length, a coordinate that is not finite) hits
    // nothing. A miss leaves the point as it was.
    bool IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode) const override;
    // IntersectRay, kept only when the hit lies no farther than the segment's end.
    bool IntersectSegment(const math::vec3& start, const math::vec3& end, math::vec3& point,
                          IntersectMode mode) const override;
    // The segment from the ray's origin along its direction by |(centre - origin) . direction|
    // plus the sum of the squared half extents, through IntersectSegmentInBox.
    bool IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                           IntersectMode mode) const override;
    // With precomputed heights and a mode that counts modifiers, the ground is found by a walk
    // over the precomputed grid, two triangles per cell under the segment; else as
    // IntersectSegment. The water hit must lie in the box's x-z extent. In the Nearest mode a
    // ground hit below the sea level without a water hit is no hit.
    bool IntersectSegmentInBox(const math::box& box, const math::vec3& start, const math::vec3& end,
                               math::vec3& point, IntersectMode mode) const override;
    // The ground heights at the centre and four corners of the square of half width radius
    // (0 where the ground query fails): their range, the normal of the four triangles around
    // the centre, the water depth at their mid height, and the terrain word at the centre.
    void SampleGround(float x, float z, float radius, float& minHeight, float& maxHeight,
                      math::vec3& normal, float& waterDepth, std::int32_t& terrain,
                      TerrainRequest request) const override;
    // The leaf triangles of the relief trees in the collector's volume (branches outside it
    // are not descended), then, when asked, the modifier triangles in it. A patch without
    // trees hands no relief triangles.
    void CollectTriangles(TriangleCollector& collector, ModifierTriangles modifiers) override;
    // Every point 0.2 above the ground under it; where the ground query fails, 0.2 above its
    // own height.
    void DropOntoGround(std::vector<std::vector<math::vec3>>& polylines) override;

    // Drawing (ReliefPatchDrawing.cpp). The cache takes the water (when the patch has some),
    // the relief (its render mesh and range kept for the patch's own draws), the modifiers
    // with the colour map laid from the patch's origin, and the surf.
    void AddToRenderCache(MapRenderCache& cache) override;
    void AddSurfToRenderCache(MapRenderCache& cache) override;
    // Queues the relief's range with the instance; nothing before the cache took the relief.
    void RenderWithEffect(render::EffectInstance* effect) override;
    // One draw per layer blend of the terrain map, then the map's terrain shading.
    void RenderLayers() override;
    // The layer's mask over the relief, when the layer is used here.
    void RenderLayerHighlight(std::int32_t layerId) override;
    // Pass bits with 0x1: 0x10 the layers, 0x20 the highlight overlay, 0x40 the normals of
    // the relief and modifiers as red debug lines.
    void RenderPasses(std::uint32_t passFlags) override;
    // Not owned: the render cache's.
    void SetHighlightEffect(render::EffectInstance* effect) override;
    // A white debug line down to -100 from 0.1 above every precomputed sample.
    void DrawPrecomputedHeights() override;
    const render::RenderMeshPtr& GetRenderProxy() const { return renderProxy_; }
    const geometry::MeshSubset& GetDrawParams() const { return drawParams_; }
    render::EffectInstance* GetHighlightEffect() const { return highlightEffect_; }

    HeightMap& GetHeightMap() { return heightMap_; }
    TerrainMap& GetTerrainMap() { return terrainMap_; }
    const TerrainMap& GetTerrainMap() const { return terrainMap_; }
    ModifierContainer& GetModifiers() { return modifiers_; }
    const ModifierContainer& GetModifiers() const { return modifiers_; }
    common::SimpleArray<float>& GetPrecomputed() { return precomputed_; }
    const common::SimpleArray<float>& GetPrecomputed() const { return precomputed_; }
    std::vector<SurfData>& GetSurf() { return surf_; }
    const std::vector<SurfData>& GetSurf() const { return surf_; }
    // Whoever takes a mesh to write may change it: it counts as changed.
    geometry::Mesh& ReliefMesh() {
        geometryStamp_ = NewGeometryStamp();
        return relief_;
    }
    geometry::Mesh& WaterMesh() {
        geometryStamp_ = NewGeometryStamp();
        return water_;
    }
    // Names the present relief and water meshes: a new one whenever either may have changed.
    std::uint64_t GetGeometryStamp() const { return geometryStamp_; }
    void SetHasOcean(bool hasOcean) { hasOcean_ = hasOcean; }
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
    friend class ReliefPatchEditorDataSerializer;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    bool DescendTrees(float x, float z, float& height) const;
    // The ground hit of a query along r (mesh and modifiers), no farther than the parameter
    // maxParam along r's direction.
    bool MeshGroundHit(const math::ray& r, IntersectMode mode, float maxParam,
                       math::vec3& hit) const;
    // The water hit of a ray over the patch square.
    bool WaterHitOverPatch(const math::ray& r, math::vec3& hit) const;
    // The first hit of the segment, clipped to the box, on the precomputed grid.
    bool WalkPrecomputedGrid(const math::box& box, math::vec3 start, math::vec3 end,
                             math::vec3& hit) const;
    void ResetTrees();
    void FreeTrees();

    render::EffectInstance* highlightEffect_ = nullptr;
    std::unique_ptr<LayerHighlightEffectInstance> layerHighlight_;
    render::RenderMeshPtr renderProxy_;
    geometry::MeshSubset drawParams_;
    std::unique_ptr<TriangleNode> reliefRootA_;
    std::unique_ptr<TriangleNode> reliefRootB_;
    std::unique_ptr<TriangleNode> waterRootA_;
    std::unique_ptr<TriangleNode> waterRootB_;
    HeightMap heightMap_;
    geometry::Mesh relief_;
    geometry::Mesh water_;
    std::uint64_t geometryStamp_ = NewGeometryStamp();
    math::vec3 origin_;
    std::uint32_t dirty_ = 0;
    bool hasOcean_ = false;
    ModifierContainer modifiers_;
    TerrainMap terrainMap_;
    common::SimpleArray<float> precomputed_;
    std::vector<SurfData> surf_;
};

// The editing data of one relief patch, as its own record ("EditorData"): "HeightMap",
// "SurfMeshCount", then one "SurfMeshMapping" (the subsets) per surf mesh. Reading gives the
// first surf meshes their mappings in order, removes surf meshes beyond the count and skips
// mappings beyond the surf meshes. Binary archives only.
class ReliefPatchEditorDataSerializer {
public:
    explicit ReliefPatchEditorDataSerializer(ReliefPatch& patch) : patch_(patch) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ReliefPatch& patch_;
};

// The process-wide switch of the full patch read: while off, a relief patch reads its record
// only as far as its modifiers (enough to cut decals onto it). On at start.
bool IsFullPatchRead();
// Turns the full read off for its life.
class ReducedPatchRead {
public:
    ReducedPatchRead();
    ~ReducedPatchRead();
    ReducedPatchRead(const ReducedPatchRead&) = delete;
    ReducedPatchRead& operator=(const ReducedPatchRead&) = delete;
};

} // namespace map

BOOST_CLASS_EXPORT_KEY2(map::ReliefPatch, "ReliefPatch")
