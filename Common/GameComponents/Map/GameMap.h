#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/BaseComponents/Containers/SimpleArray.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapLeaf.h"
#include "Common/GameComponents/Map/NoiseTexture.h"
#include "Common/GameComponents/Map/ObjectLeaf.h"
#include "Common/GameComponents/Map/QuadTree.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/WindDesc.h"

namespace poly {
class BinaryIArchive;
class BinaryOArchive;
class XmlIArchive;
class XmlOArchive;
} // namespace poly

namespace math {
class BaseCamera;
}

namespace map {

// The map's flag word.
enum MapFlags : std::uint32_t {
    MapStaticListsStale = 0x1,  // the views' static object lists must be rebuilt
    MapDynamicListsStale = 0x2, // the views' dynamic object lists must be rebuilt
    MapForceEditorUpdate = 0x4, // the next editor view update runs in full
    MapRenderCacheStale = 0x10,
    MapGrassCacheStale = 0x20,
    MapObjectsAdded = 0x10000000,
    MapObjectsRemoved = 0x20000000,
    MapPathsPending = 0x40000000, // the cell grid was neither saved nor loaded yet
    MapLoaded = 0x80000000,
};

// Which sources GetHeight takes a height from; combined by or.
enum HeightSource : std::int32_t {
    HeightBase = 1,   // the patch's base height (editing patches)
    HeightSpline = 2, // roads, rails and other spline surfaces
    HeightSea = 4,    // the sea level
    HeightBridge = 8, // bridge decks
};

// The one map of a mission: terrain, cell grid, splines and the index of the objects placed
// on it. Created with the mission, cleared when the mission is reset, destroyed at exit.
class GameMap {
public:
    using PatchTree = quadtree::QuadTree<MapLeaf>;
    using ObjectTree = quadtree::QuadTree<ObjectLeaf>;
    using LeafPointers = std::vector<MapLeaf*>;

    static GameMap& Instance();

    GameMap();
    ~GameMap();
    GameMap(const GameMap&) = delete;
    GameMap& operator=(const GameMap&) = delete;

    // Empties the map; the map parameters keep their values.
    void Clear();

    // Both quad trees over the map square from the map parameters: the patch tree in leaves
    // of PatchSize whose patches come from the saved files, the object tree in leaves of
    // GetObjectLeafSize.
    void BuildTrees();
    // The box both trees start from: the map square, and vertically the span between the sea
    // level and the default ground level (the leaves' real heights replace it later).
    math::box GetQuadTreeBox() const;
    static float GetObjectLeafSize() { return 32.0f; }
    // Object leaves per map side.
    static std::int32_t GetObjectLeafCount();
    void BuildNoiseTexture();

    // Deletes the leaf's patch and clears its temporary mark.
    void DeletePatch(MapLeaf& leaf);

    // The cell grid under "Paths" of a mission archive; either clears MapPathsPending.
    void SavePaths(poly::BinaryOArchive& ar);
    void SavePaths(poly::XmlOArchive& ar);
    void LoadPaths(poly::BinaryIArchive& ar);
    void LoadPaths(poly::XmlIArchive& ar);

    // Height and terrain queries. A point is on the map when its (x, z) lies in the patch
    // tree's root square (on the edge or within EPSILON of it).
    bool IsInside(const math::vec3& point) const;
    // The highest of the sources in flags (HeightSource) at a leaf with a resident patch;
    // false, out unchanged, elsewhere or when no source gave a height.
    bool GetHeight(const math::vec3& point, float& height, std::int32_t flags);
    // True when a resident patch answered; otherwise the cell grid's or the sea's height.
    bool GetGroundHeight(const math::vec3& point, float& height);
    // The ground raised to the sea surface; on the grid true only under water.
    bool GetSurfaceHeight(const math::vec3& point, float& height);
    // The grid cell's height with its indices clamped into the grid (which must be present).
    float GetCellHeight(const math::vec3& point);
    // False outside the grid (which must be present).
    bool TryGetCellHeight(const math::vec3& point, float& height);
    // The clamped cell's normal, its height into height.
    math::vec3 GetCellHeightNormal(const math::vec3& point, float& height);
    // The terrain type 0..15 of the grid cell; 0 off the map or without a grid.
    std::int32_t GetTerrainType(const math::vec3& point);
    // The nearest terrain hit of resident patches; false when none, or off the map.
    bool IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode);
    bool IntersectSeaLevel(const math::ray& r, math::vec3& point) const;
    // The point the camera looks at: its line of sight on the resident terrain, else on the
    // plane of the default ground level; (0, 0, 0) when it looks away from both.
    math::vec3 PickCameraTarget(const math::BaseCamera& camera);

    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t bits) { flags_ |= bits; }
    void ClearFlags(std::uint32_t bits) { flags_ &= ~bits; }

    PatchTree& GetPatchTree() { return patchTree_; }
    ObjectTree& GetObjectTree() { return objectTree_; }
    std::int32_t GetLeafIndex(const MapLeaf& leaf) const { return patchTree_.GetLeafIndex(leaf); }
    LeafPointers& GetTemporaryLeaves() { return temporaryLeaves_; }
    LeafPointers& GetResidentLeaves() { return residentLeaves_; }
    LeafPointers& GetVisibleLeaves() { return visibleLeaves_; }
    // The paint layers of the map, which every patch's terrain map refers to by id.
    TerrainLayerContainer& GetTerrainLayers() { return terrainLayers_; }
    const NoiseTexture& GetNoiseTexture() const { return noise_; }
    GridMap& GetGridMap() { return grid_; }
    GameSplineContainer& GetSplines() { return splines_; }
    render::WaterSettings& GetWaterSettings() { return water_; }
    WindDesc& GetWind() { return wind_; }
    const poly::PolyContext& GetSourceFolder() const { return sourceFolder_; }
    const poly::PolyContext& GetTargetFolder() const { return targetFolder_; }
    void SetSourceFolder(const poly::PolyContext& folder) { sourceFolder_ = folder; }
    void SetTargetFolder(const poly::PolyContext& folder) { targetFolder_ = folder; }
    std::uint8_t GetTerrainLOD() const { return terrainLOD_; }
    bool IsPrepared() const { return prepared_; }
    float GetUnloadDelay() const { return unloadDelay_; }
    common::SimpleArray<float>& GetDistance() { return distance_; }
    common::SimpleArray<unsigned char>& GetPatchTypes() { return patchTypes_; }
    std::int32_t GetVersion() const { return version_; }

private:
    template <class Archive>
    void SavePathsTo(Archive& ar);
    template <class Archive>
    void LoadPathsFrom(Archive& ar);
    // The leaf under (x, z) when it holds a resident patch.
    MapLeaf* FindResidentLeaf(const math::vec3& point);
    // A resident patch's own answer: precomputed heights first, then its ground raised to a
    // higher bridge deck.
    bool GetPatchGroundHeight(const MapLeaf& leaf, const math::vec3& point, float& height);
    static void ClearEditCopies(const poly::PolyContext& folder);

    ObjectLeaf* refreshCursor_ = nullptr;
    poly::PolyContext sourceFolder_;
    poly::PolyContext targetFolder_;
    TerrainLayerContainer terrainLayers_;
    PatchTree patchTree_;
    ObjectTree objectTree_;
    LeafPointers temporaryLeaves_;
    LeafPointers residentLeaves_;
    LeafPointers visibleLeaves_;
    NoiseTexture noise_;
    GridMap grid_;
    std::uint8_t terrainLOD_ = 0;
    bool prepared_ = false;
    float unloadDelay_ = 60.0f;
    common::Timer patchClock_{true};
    render::WaterSettings water_;
    WindDesc wind_;
    GameSplineContainer splines_;
    common::SimpleArray<float> distance_;
    common::SimpleArray<unsigned char> patchTypes_;
    std::int32_t version_ = 0;
    std::uint32_t flags_ = MapPathsPending;
};

} // namespace map
