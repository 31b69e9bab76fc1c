#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace poly {
class PolyContext;
class BinaryIArchive;
class BinaryOArchive;
} // namespace poly

namespace render {
class EffectInstance;
} // namespace render

namespace geometry {
class Mesh;
struct ClipPolygon;
template <class Vertex>
class CutHelper;
} // namespace geometry

namespace map {

class MapInfo;
class MapRenderCache;
class TriangleNode;
class TriangleCollector;
class TriangleSink;
class HeightBrush;
class LayerBrush;
class ColorBrush;
class UndoSnapshot;
class LayerStrokeRecorder;
class PrecomputeFunctor;
class GrassBrush;
class GrassPatchContainer;
class SurfObject;
struct ModifierVertex;

// The kind codes of GetKind and of the map's per-leaf patch-type table.
enum PatchKind : std::int32_t {
    ReliefKind = 0,
    OceanKind = 1,
    UnknownKind = 3, // the patch file must be read to learn it
};

// Which surfaces a ray or segment query considers.
enum class IntersectMode : std::int32_t {
    Nearest = 0,    // ground, modifiers and water: the nearest hit
    GroundOnly = 1, // no modifiers, no water
    NoWater = 2,    // ground and modifiers
    WaterOnly = 3,
};

enum class TerrainRequest : bool { Skip, Want };
enum class ModifierTriangles : bool { Skip, Include };
enum class MergedSources : bool { Keep, Remove };

// The edges of a triangle of a binary triangle tree: left (apex - left corner), base (the
// hypotenuse), right (apex - right corner).
enum EdgeKind : std::int32_t {
    LeftEdge = 1,
    BaseEdge = 2,
    RightEdge = 3,
};

// The triangles of a patch's relief and water trees that lie along one side, and which of
// their edges does.
struct EdgeTriangles {
    TriangleNode* Relief = nullptr;
    std::int32_t ReliefEdge = 0;
    TriangleNode* Water = nullptr;
    std::int32_t WaterEdge = 0;
};

// What a caller keeps of the patches it walks: ClearContextSets empties both sets.
struct PatchContextSets {
    std::set<std::int32_t> First;
    std::set<std::int32_t> Second;
};

// Thrown by the height queries that every kind of patch must answer itself, should the base
// ever be asked: a programming error, deliberately outside the program's error family so that
// no handler of ordinary failures swallows it.
class PatchCallError {
public:
    explicit PatchCallError(std::wstring text) : text_(std::move(text)) {}
    const std::wstring& GetText() const { return text_; }

private:
    std::wstring text_;
};

// The terrain patch of one map leaf, reached by the map, the map files, the render cache, the
// cutters and the editor through these operations whatever its kind. Every operation has a
// base answer meaning "nothing here", so any of them may be asked of any kind.
//
// Neighbour slots: 0 the +z edge, 1 -z, 2 -x, 3 +x. Edge-height sides: 0 +z, 1 +x, 2 -z, 3 -x.
//
// Archive form: no fields of its own; the kinds write this part under "BasePatch".
//
// Abstract: only the kinds are made. The destructor is its one pure slot (defined all the
// same, as every kind's destructor runs it).
class BasePatch {
public:
    virtual ~BasePatch() = 0;

    virtual void LoadEditorData(const poly::PolyContext& folder, const std::wstring& fileName);
    virtual void SaveEditorData(const poly::PolyContext& folder, const std::wstring& fileName);
    // The terrain word of a point: type bits 0..27, passability bit 30.
    virtual std::int32_t GetTerrainInfo(const math::vec3& point) const;
    virtual void SetOrigin(const math::box& leafBox);
    virtual std::int32_t GetKind() const;
    // Links this side to patch and patch's opposite side back to this one. The previous
    // neighbour keeps its back-link: callers clear a side before relinking it.
    virtual void SetNeighbour(int side, BasePatch* patch);
    virtual void SampleGround(float x, float z, float radius, float& minHeight, float& maxHeight,
                              math::vec3& normal, float& waterDepth, std::int32_t& terrain,
                              TerrainRequest request) const;
    virtual void RenderLayers();
    virtual void RenderWithEffect(render::EffectInstance* effect);
    virtual void RenderLayerHighlight(std::int32_t layerId);
    virtual void RenderPasses(std::uint32_t passFlags);
    virtual bool IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                                   IntersectMode mode) const;
    virtual bool IntersectSegmentInBox(const math::box& box, const math::vec3& start,
                                       const math::vec3& end, math::vec3& point,
                                       IntersectMode mode) const;
    virtual bool IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode) const;
    virtual bool IntersectSegment(const math::vec3& start, const math::vec3& end, math::vec3& point,
                                  IntersectMode mode) const;
    virtual float GetWaterLevel(float x, float z) const;
    virtual bool GetBaseHeight(const math::vec3& point, float& height) const;
    virtual float GetTriangleHeight(float x, float z) const;
    virtual bool GetPrecomputedHeight(const math::vec3& point, float& height) const;
    virtual bool GetGroundHeight(const math::vec3& point, float& height) const;
    virtual bool GetSplineHeight(const math::vec3& point, float& height) const;
    virtual void GetHeightRange(float& minHeight, float& maxHeight) const;
    virtual void CollectTriangles(TriangleCollector& collector, ModifierTriangles modifiers);
    virtual void AddToRenderCache(MapRenderCache& cache);
    virtual void AddSurfToRenderCache(MapRenderCache& cache);
    virtual void InitFlat(float height, std::int32_t baseLayerId);
    virtual bool ApplyHeightBrush(const math::box& area, HeightBrush& brush);
    virtual bool PaintLayer(const math::box& area, LayerBrush& brush, const UndoSnapshot* snapshot);
    virtual bool PaintColors(const math::box& area, ColorBrush& brush,
                             const UndoSnapshot* snapshot);
    virtual void Tessellate(std::uint8_t varianceThreshold, float detail);
    virtual void ComputeVariance();
    virtual void SetDirty(std::uint32_t bits);
    virtual void BuildMesh();
    virtual void RebuildMesh();
    virtual bool CopyEdgeHeights(const BasePatch* neighbour, int edgeSide);
    virtual bool IsRelief() const;
    virtual void ClearContextSets(PatchContextSets& context);
    virtual void ClearTerrainMap();
    virtual void PurgeUnusedLayers();
    virtual bool OptimizeLayers();
    virtual void SetHighlightEffect(render::EffectInstance* effect);
    virtual void RebuildLayerEffects();
    virtual bool RemoveLayer(std::int32_t layerId);
    virtual bool MergeLayers(std::int32_t targetLayerId, const std::vector<std::int32_t>& sourceIds,
                             MergedSources sources, LayerStrokeRecorder* recorder);
    virtual geometry::CutHelper<ModifierVertex>* GetCutHelper();
    virtual bool PrecomputeHeights(PrecomputeFunctor& provider, float& minHeight, float& maxHeight);
    virtual void CutRelief(const geometry::ClipPolygon& polygon, geometry::Mesh& output);
    virtual void ReleasePrecomputedHeights();
    virtual void DrawPrecomputedHeights();
    virtual std::int32_t GetLayerDataCount() const;
    virtual void GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count) const;
    virtual void GatherTriangles(TriangleSink& sink);
    virtual void SaveUndoData(std::int32_t kind, std::string& data, std::int32_t layerId);
    virtual std::shared_ptr<UndoSnapshot> GetUndoSnapshot(std::int32_t kind, std::int32_t layerId);
    virtual void RestoreUndoData(std::int32_t kind, const std::string& data);
    virtual void Resample(const MapInfo& newParameters);
    virtual bool PlantGrass(const math::vec3& centre, const math::vec3& radiusVector,
                            GrassBrush& brush, GrassPatchContainer& grass);
    virtual void DropOntoGround(std::vector<std::vector<math::vec3>>& polylines);
    virtual void ClearDirty(std::uint32_t bits);
    virtual bool AddSurf(const SurfObject& surf);
    virtual bool RebuildSurf(const std::vector<const SurfObject*>& surfs,
                             const math::box& patchBox);
    virtual bool RemoveSurf(const SurfObject& surf);
    virtual void GetEdgeHeights(int edgeSide, std::vector<float>& heights) const;
    virtual void SetEdgeHeights(int edgeSide, const std::vector<float>& heights);
    // The tree triangles along a neighbour slot. The base has no trees: null nodes, and the
    // edge kinds of the slot (left for 0 and 1, right for 2 and 3; unchanged for any other).
    virtual void GetEdgeTriangles(int side, EdgeTriangles& edge);
    // Unlinks this side both ways (the neighbour's own ClearNeighbour runs for its side).
    virtual void ClearNeighbour(int side);
    virtual void ClearNeighbours();

    BasePatch* GetNeighbour(int side) const { return neighbours_[side]; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

protected:
    BasePatch();
    BasePatch(const BasePatch&) = delete;
    BasePatch& operator=(const BasePatch&) = delete;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    bool modified_ = false;
    BasePatch* neighbours_[4] = {};
};

// A "Patch" record: one patch by pointer under its kind's export key. Reading gives the patch
// or the archive's (or the patch's) error, never a half-read patch.
std::unique_ptr<BasePatch> ReadPatch(poly::BinaryIArchive& ar);
void WritePatch(poly::BinaryOArchive& ar, const BasePatch& patch);
// A patch file of a folder. A patch that does not fit the map parameters (or any other failure
// of its own) is a common::failure naming the file; the archive's errors pass as they are.
std::unique_ptr<BasePatch> ReadPatchFile(const poly::PolyContext& folder,
                                         const std::wstring& fileName);
// Writes the file whole or leaves the previous one in place.
void WritePatchFile(const poly::PolyContext& folder, const std::wstring& fileName,
                    const BasePatch& patch);

} // namespace map

BOOST_SERIALIZATION_ASSUME_ABSTRACT(map::BasePatch)
