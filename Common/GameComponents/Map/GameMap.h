#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/BaseComponents/Containers/SimpleArray.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/CellCover.h"
#include "Common/GameComponents/Map/DecalContainer.h"
#include "Common/GameComponents/Map/FoggedBuckets.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapLeaf.h"
#include "Common/GameComponents/Map/MapObject.h"
#include "Common/GameComponents/Map/NoiseTexture.h"
#include "Common/GameComponents/Map/ObjectLeaf.h"
#include "Common/GameComponents/Map/ObjectSet.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/QuadTree.h"
#include "Common/GameComponents/Map/RayQuery.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/ViewCache.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "Common/GameComponents/Map/WindDesc.h"
#include "Common/GameComponents/Map/Zone.h"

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

class LayerAlphaBlendEffectInstance;
class MapCamera;
class MapRenderCache;
class TerrainDeferLightEffectInstance;
class TerrainShadeEffectInstance;

// Where Save writes: back into the map's own folder, or into a new one (SaveAs).
enum class SaveTarget : bool { InPlace, NewFolder };
// Which patches Save rewrites: the changed ones and those not saved yet, or every one.
enum class PatchRewrite : bool { Changed, All };
// Which view update needs a patch: the play view, or the editor's (with the editing data).
enum class ViewKind : bool { Play, Editor };

// Asked before a modified patch leaving the editor's views is written to its editing copy.
class UnloadApprover {
public:
    virtual ~UnloadApprover() = default;
    // False postpones the unload.
    virtual bool ApproveUnload(const MapLeaf& leaf) = 0;
};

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
    using ObjectList = objects::MapObjectList;
    // As a first or last category of the object queries: that end of the set.
    static constexpr std::int32_t kAllCategories = objects::ObjectSet::kAllCategories;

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
    // The noise texture for the map parameters, made by every load: its draws of the runtime
    // library's generator come before whatever draws from it after the load.
    void BuildNoiseTexture();

    // Deletes the leaf's patch and clears its temporary mark.
    void DeletePatch(MapLeaf& leaf);

    // ---- Map files (GameMapFiles.cpp) ----
    // Reads "map.dat", the decals and the grass of the folder, then builds the noise texture;
    // patches are read when their leaves are first needed. The name and the flag are not used (kept
    // for the exported signature). Errors of "map.dat" pass to the caller with the map cleared.
    void Load(poly::PolyContext folder, const std::wstring& name = std::wstring(),
              bool unused = false);
    // Writes every patch that needs it and then the map files into the target folder.
    // Patches kept in memory that cannot be written stay modified and make Save fail at the
    // end, naming their leaves, after everything else was written.
    void Save(SaveTarget target, PatchRewrite rewrite);
    // The whole map into another folder, which becomes the map's folder.
    void SaveAs(const poly::PolyContext& folder);
    // "map.dat", "decals.dat", "grass.dat"; into a new folder also "minimap.dds".
    void SaveData(SaveTarget target);
    // One leaf's patch files of a LoadFrom (3 or 4) into the target folder.
    void SavePatch(MapLeaf& leaf, std::uint8_t loadFrom);
    // SavePatch, then the leaf's LoadFrom and State := loadFrom and no temporary mark; false,
    // changing nothing, when it failed.
    bool TrySavePatch(MapLeaf& leaf, std::uint8_t loadFrom);
    // Set: the next Save rewrites every patch.
    void SetRewriteAll() { rewriteAll_ = true; }

    // ---- Patches of leaves (GameMapPatches.cpp) ----
    // Loaders: the patch with its editing data (editor view), for play, or for a one-off
    // operation outside the views. Failures are common::failure "Error Loading Patch %i (%s)"
    // and leave the leaf without a patch.
    void LoadEditablePatch(MapLeaf& leaf);
    void LoadPatch(MapLeaf& leaf);
    // False, loading nothing, when the leaf is resident, pending or temporary already.
    bool LoadTemporaryPatch(MapLeaf& leaf);
    void UnloadTemporaryPatch(MapLeaf& leaf);
    // A flat patch of the map's new-patch kind over the leaf; the leaf is not changed.
    std::unique_ptr<BasePatch> CreatePatch(const MapLeaf& leaf) const;
    // The leaf's files of a LoadFrom (3: "edit/temp/", 4: "patches/" and "edit/heights/");
    // empty for any other.
    std::wstring PatchCacheFileName(const MapLeaf& leaf, std::uint8_t loadFrom) const;
    std::wstring HeightMapCacheFileName(const MapLeaf& leaf, std::uint8_t loadFrom) const;

    // ---- Residency (GameMapPatches.cpp) ----
    // A view update found the leaf visible: counts the view, revives a pending leaf or loads
    // its patch. True when the leaf became resident or was revived.
    bool CountVisibleLeaf(MapLeaf& leaf, ViewKind kind);
    // A view no longer sees the leaf.
    static void UncountVisibleLeaf(MapLeaf& leaf);
    // The play unload pass: resident leaves no view sees become pending, pending ones unload
    // after the unload delay; temporary patches go after 10 s.
    void UpdatePatches();
    // The editor's pass: each resident leaf through TryUnloadPatch.
    void UnloadPatches(UnloadApprover* approver);
    // True when the leaf left the resident list (its patch unloaded, modified ones written to
    // the editing copy first).
    bool TryUnloadPatch(MapLeaf& leaf, UnloadApprover* approver);
    void ReleaseDeletedPatches(float now);
    static constexpr float kTemporaryPatchDelay = 10.0f;
    common::Timer& GetPatchClock() { return patchClock_; }

    // ---- View caches ----
    // The camera's cache index (given one when it has none), its cache made on first use.
    std::int32_t AddCache(MapCamera& camera);
    // Throws common::failure "Cache[%d] not found".
    ViewCache& GetCache(std::int32_t index);
    // Every view stops counting its leaves and lets go of its objects, its batch and its debug
    // shapes; the caches go.
    void ClearCaches();
    // The camera's view goes as ClearCaches lets each go, when the table holds one for this
    // camera; false otherwise. Whoever owns a camera removes its view before the camera goes.
    bool RemoveCache(const MapCamera& camera);

    // ---- View updates (GameMapView.cpp) ----
    // When the cache's camera moved (or, in the editor, a full update is forced): the leaves
    // in its frustum are counted and their patches loaded (editable ones for the editor), the
    // object leaves in its shadow frustum are listed with those that entered or left, the
    // footprint is recomputed and decals of visible leaves are cut. Then the render cache and
    // the view's object lists are rebuilt as the map flags ask. True when a full update ran.
    // Patch loading errors pass to the caller.
    bool UpdateView(ViewCache& cache);
    bool UpdateEditorView(ViewCache& cache);
    // ---- Drawing (GameMapRender.cpp) ----
    // The render cache gathers the relief, modifiers, water and surf of every visible leaf's
    // patch, the leaves' decals and their grass; clears both stale flags. Without render
    // resources (no renderer) only the flags are cleared.
    void RebuildRenderCache();
    // The grass of every visible leaf again; the grass of leaves out of view goes.
    void RebuildGrassCache();
    // The war-fog texture, and new terrain effect instances and render cache (the water look
    // from the map's settings), which are made on their first use: a map only loaded and
    // saved never makes them. The instances and the cache need the process renderer: without
    // one the map has the texture alone. Called by Load.
    void CreateRenderResources();
    // Drops the war-fog texture, the render cache and the terrain effect instances.
    void ReleaseRenderResources();
    // Queues one frame of the view: every visible patch's layers (and with deferred lighting
    // its deferred-light pass), then the cache's water, modifiers, decals, grass and surf by
    // their recorded ranges, the view's instancing batches and its debug shapes. The
    // renderer's frame draws what was queued, the debug lines last.
    void RenderView(ViewCache& cache);
    // Null until CreateRenderResources asked for them; each is made on its first use (these
    // calls, a view update or draw, a patch loader). The const form shows the cache only once
    // made.
    MapRenderCache* GetRenderCache();
    const MapRenderCache* GetRenderCache() const { return renderCache_.get(); }
    TerrainShadeEffectInstance* GetTerrainShadeInstance();
    TerrainDeferLightEffectInstance* GetTerrainDeferLightInstance();
    LayerAlphaBlendEffectInstance* GetLayerBlendInstance();
    // What the patch loaders give every patch for its highlight overlay: the render cache's
    // highlight instance, or none.
    render::EffectInstance* GetHighlightInstance();
    // The point the cache's camera looks at (PickCameraTarget) becomes the cache's target.
    void PickCameraTarget(ViewCache& cache);

    // ---- Decals and grass ----
    DecalContainer& GetDecals() { return decals_; }
    GrassMapContainer& GetGrass() { return grass_; }
    // Puts the decal on the list of the leaf under its centre, if any.
    void RegisterDecal(Decal& decal);
    // Queues the decal to be cut on the leaf under its centre, if any: ahead of the decals of
    // unseen leaves when a view sees that leaf.
    void QueueDecal(Decal& decal);
    // Fills the decal's mesh with the terrain under its rectangle, loading the patches it
    // needs for a while.
    void CutDecal(Decal& decal);
    // A ground decal at the point, unless its cell is steep or holds four decals already (the
    // cell counts it anyway) or no leaf lies under it; decals larger than 1 clear the grass
    // within half their size. Errors of the decal's desc pass to the caller.
    void AddDecal(const std::wstring& name, const math::vec3& point, float size, float rotation);
    // A broken-rails obstacle on the first rail segment starting within radius of the point,
    // on a cell with rails; true when there was such a segment, whether or not an obstacle was
    // placed (one near already, or failing to be made).
    bool BreakRails(const math::vec3& point, float radius);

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
    // Traces a shot or a line of sight from from to to: the terrain of the cell grid first, then
    // the objects, the nearest hit winning. On a hit, to becomes the hit point. object comes in
    // as the shooter (skipped with its holder, its allies but houses, and with PassThrough the
    // trees within 15 m of it) and goes out as the object hit, the null object when none; part
    // is the part hit, -1 for none. Ruins never stop a ray.
    bool Raycast(const math::vec3& from, math::vec3& to, MapObjectPtr& object, int& part,
                 NearTrees nearTrees);
    // The objects of the leaves along the query's segment, then the fogged objects along it,
    // each hit nearer than the query's best shortening the segment.
    void RaycastObjects(RayQuery& query);

    // The object index. Objects created or dying during play are queued by AddObject and
    // RemoveObject; the loaded ones are registered, and each object unregisters itself when it
    // leaves the map and re-indexes itself (MoveObject) when it applies a moved state.
    void AddObject(const MapObjectPtr& object);
    void RemoveObject(const MapObjectPtr& object);
    // Once per tick, after every object applied its changes and before the visibility is
    // applied: the queued objects enter or leave the index. An object ends indexed, once and
    // without the removed flag, when it was added and is neither dying nor dead nor inside a
    // container (flying ones aside); every other queued object leaves the index without being
    // deactivated again (death did that, and a boarded soldier stays active in his vehicle).
    // The cells under objects that count in them follow; both queues end empty, their map flags
    // clear and the views' object lists stale.
    void ApplyObjectQueues();
    // Empties the all-objects set, then registers the objects as RegisterObject would in
    // order (the sets filled in one sort each).
    void RegisterObjects(const ObjectList& objects);
    template <class Iterator>
    void RegisterObjects(Iterator first, Iterator last) {
        RegisterObjects(ObjectList(first, last));
    }
    void RegisterObject(const MapObjectPtr& object);
    // Deactivates the object and takes it out of the index.
    void UnregisterObject(MapObject& object);
    // From the leaves of the current state's box into those of the next state's box.
    void MoveObject(MapObject& object);
    // The object's box or bounding sphere changed where it stands (a unit placing its sphere
    // as it enters the game): an indexed fogged object is found by them from now on. Every
    // other change of an indexed object's place goes through MoveObject.
    void RefreshObjectPlace(MapObject& object);
    // The null game object for an id no indexed object has.
    MapObjectPtr GetObject(std::int32_t id) const;
    // Objects of the categories first..last (inclusive) whose boxes meet the sphere, or whose
    // oriented boxes meet the box; out is emptied first and kept sorted by id.
    void FindObjects(const math::vec3& centre, float radius, ObjectList& out, std::int32_t first,
                     std::int32_t last);
    void FindObjectsInBox(const math::box& box, ObjectList& out, std::int32_t first,
                          std::int32_t last);
    // Objects the exclusion test keeps whose own boxes meet the sphere, of every category.
    using ObjectExclusion = bool (*)(const MapObject& object);
    void FindObjectsTouchingSphere(const math::vec3& centre, float radius, ObjectList& out,
                                   ObjectExclusion excluded);
    // What a new object placed in the sphere may stand in the way of: the objects whose own
    // boxes meet it, projectiles, effects and the special objects (categories 1 and 2) aside.
    void CollectObjectsNear(const math::vec3& centre, float radius, ObjectList& out);
    // Units whose bounding spheres meet the sphere.
    void FindObjectsInSphere(const math::vec3& centre, float radius, ObjectList& out);
    // The same, of the units the test accepts.
    using UnitTest = std::function<bool(const MapObject& unit)>;
    void CollectUnits(const math::vec3& centre, float radius, ObjectList& out,
                      const UnitTest& test);
    // The objects other than the unit whose owners share its non-zero alliance, horizontally
    // closer than the radius to the centre.
    std::int32_t CountAlliedUnits(const math::vec3& centre, float radius, const MapObject& unit);
    // What a moving unit may run into: objects of category 2 (supplies, mines, ruins,
    // trenches), and unless the unit is infantry also 4, 5 and 6 (houses, stands, trees), whose
    // world boxes meet the sphere. out is emptied first and kept sorted by id.
    void FindCollidableObjectsInSphere(const math::vec3& centre, float radius, ObjectList& out,
                                       bool infantry);
    // No bounds check: callers pass indices of the object tree.
    ObjectLeaf& GetObjectLeaf(std::int32_t index) { return objectTree_.GetLeaf(index); }
    // The object leaf holding (x, z), bounds included; -1 off the map.
    std::int32_t FindObjectLeafIndex(float x, float z);
    // Refreshes the height of the next five object leaves, round the tree.
    void RefreshObjectLeaves();
    // After an editable patch was loaded: the objects on it settle and publish their state.
    void RefreshObjectsOnLeaf(const MapLeaf& leaf);
    // After a play patch was loaded: pending drawn placements of units and category-2 objects
    // are finished.
    void FinishObjectsOnLeaf(const MapLeaf& leaf);
    // Box query over all categories of the objects the cell-cover filter admits.
    void FindObjectsFiltered(const ObjectCoverFilter& filter, ObjectList& out);

    // Grid cells from the objects over them: the cells under and one around a world box
    // recomputed from the objects there (a moving object seen at its next placement); the
    // cells under a bridge (an object of leaf id 3) from its decks.
    void UpdateCellsFromObjects(const math::box& box, const MapObject* moving = nullptr);
    void UpdateBridge(const MapObject& object);
    void UpdateBridgeCells(const math::box& box);
    // The deck that covers the square of half size half around (x, z) best, when it covers
    // more than 1.2 half^2 of it.
    bool SampleBridge(float x, float z, float half, BridgeDeck& out);
    // The deck height of the nearest bridge under (x, z): its first, else its second path
    // surface.
    bool GetBridgeHeight(const math::vec3& point, float& height);

    // The bridges over a box as a source of heights for patches that precompute theirs.
    class BridgeHeights : public PrecomputeFunctor {
    public:
        BridgeHeights(GameMap& map, const math::box& box);
        // The highest deck over (x, z); false when no bridge is held or none is hit.
        bool GetHeight(float& height, float x, float z) override;

    private:
        ObjectList bridges_;
    };

    const objects::ObjectSet& GetAllObjects() const { return allObjects_; }
    const objects::ObjectSet& GetFoggedObjects() const { return foggedObjects_; }
    const FoggedBuckets& GetFoggedBuckets() const { return foggedBuckets_; }
    const ObjectList& GetAddedObjects() const { return addedObjects_; }
    const ObjectList& GetRemovedObjects() const { return removedObjects_; }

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
    VisibilityMap& GetVisibilityMap() { return visibility_; }
    // The texture of what the player's side sees, which the war-fog effects darken by.
    const render::TexturePtr& GetWarFogTexture() const { return visibility_.GetTexture(); }
    ZoneContainer& GetZones() { return zones_; }
    // The zone of that name (compared exactly); null when none has it.
    const Zone* FindZone(const std::wstring& name) const;
    // The zone owning the object leaf under (x, z); null off the map or in no zone.
    const Zone* FindZoneAt(const math::vec3& point);
    // Hands the objects standing in each object leaf the zone lists to the visitor, in the
    // zone's order: the leaf's own set, then a set of the fogged objects (kept out of the
    // leaves: units among them) whose position lies in the leaf. A leaf index outside the
    // object tree (a zone of another map, a damaged file) is skipped. False, visiting nothing,
    // for no zone.
    bool ForEachZoneLeaf(const Zone* zone,
                         const std::function<void(const objects::ObjectSet&)>& visit);
    render::WaterSettings& GetWaterSettings() { return water_; }
    WindDesc& GetWind() { return wind_; }
    const poly::PolyContext& GetSourceFolder() const { return sourceFolder_; }
    const poly::PolyContext& GetTargetFolder() const { return targetFolder_; }
    void SetSourceFolder(const poly::PolyContext& folder) { sourceFolder_ = folder; }
    void SetTargetFolder(const poly::PolyContext& folder) { targetFolder_ = folder; }
    // The tessellation level handed to the relief patches: the low byte of the stored value.
    std::uint8_t GetTerrainLOD() const { return static_cast<std::uint8_t>(terrainLOD_); }
    bool IsPrepared() const { return prepared_; }
    float GetUnloadDelay() const { return unloadDelay_; }
    common::SimpleArray<float>& GetDistance() { return distance_; }
    common::SimpleArray<unsigned char>& GetPatchTypes() { return patchTypes_; }
    std::int32_t GetVersion() const { return version_; }
    // The last Load found a "grass.dat" it could not read: saving must not replace it.
    bool IsGrassFileUnreadable() const { return grassFileUnreadable_; }

private:
    friend class boost::serialization::access;
    // The "Map" record of "map.dat".
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    void LoadGrass();
    void SaveGrass(SaveTarget target);
    void SaveDecals(SaveTarget target);
    void CopyMinimap();
    // Save's per-leaf work; false when a patch in memory could not be written.
    bool SaveLeaf(MapLeaf& leaf, std::int32_t index, SaveTarget target, bool legacy, bool force);
    void SaveLeafFromFiles(MapLeaf& leaf, std::int32_t index, SaveTarget target, bool legacy,
                           bool force, float& low, float& high, bool& changed);
    // The patch of the leaf read for play or editing, before it is stored.
    std::unique_ptr<BasePatch> ReadLeafPatch(MapLeaf& leaf, std::int32_t index, ViewKind kind);
    std::unique_ptr<BasePatch> ReadTemporaryPatch(MapLeaf& leaf, std::int32_t index);
    std::int32_t GetPatchKind(std::int32_t index) const;
    // The folder patch files are read from; a map made in memory has none (common::failure).
    const poly::PolyContext& PatchSource(std::int32_t index) const;
    void LinkNeighbours(MapLeaf& leaf, BasePatch& patch);
    void RemovePatchFiles(const MapLeaf& leaf);
    void MarkSavedFromFiles(MapLeaf& leaf);
    bool UpdateCachedView(ViewCache& cache, ViewKind kind);
    // The view stops counting its leaves and lets go of everything it holds.
    static void ReleaseCache(ViewCache& cache);
    // Steps of a full view update: the leaves in the frustum, then the object leaves.
    bool CountFrustumLeaves(ViewCache& cache, ViewKind kind);
    void ListObjectLeaves(ViewCache& cache);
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
    void ClearObjects();
    // One cell's cover from the objects in its box (a height range around centreY); true when
    // its transparency changed.
    bool UpdateCellCover(std::int32_t column, std::int32_t row, float centreY, float halfHeight,
                         const MapObject* moving);
    // The deck of a bridge a ray meets; the nearest bridge of the object leaves a ray meets.
    static bool BridgeDeckHeight(const MapObject& bridge, const math::ray& r, float& height);
    const MapObject* FindBridge(const math::ray& r);
    bool IsRayObstacle(const RayQuery& query, const MapObject& object) const;
    // Into the leaves of its current box, without touching the cells (as registration does).
    void AddToObjectLeaves(const MapObjectPtr& object);
    void RemoveFromObjectLeaves(MapObject& object);
    // Into the leaves the world box covers, without touching the cells.
    void InsertIntoObjectLeaves(const MapObjectPtr& object, const math::box& worldBox);
    void NoteObjectLeafKinds(const ObjectLeaf& leaf);
    bool ObjectLeafHolds(const ObjectLeaf& leaf, std::uint8_t categoryBits) const;
    // Out of the leaves or the fogged set, and out of the all-objects set.
    void TakeOutOfIndex(MapObject& object);
    // Every object of the fogged set into the buckets of its current place.
    void RebucketFoggedObjects();
    // The fogged objects that may lie under a ground rectangle, or along a segment, in the
    // fogged set's order; the whole set when that is cheaper.
    void CollectFoggedUnder(const GroundRect& rect, FoggedBuckets::EntryList& out) const;
    void CollectFoggedAlong(const math::vec3& from, const math::vec3& to,
                            FoggedBuckets::EntryList& out) const;
    void CollectAllFogged(FoggedBuckets::EntryList& out) const;
    // Queries over the leaves the tree gives and then the fogged objects under the rectangle.
    template <class Test>
    void CollectObjects(const ObjectTree::LeafList& leaves, const GroundRect& rect,
                        std::int32_t first, std::int32_t last, const Test& test,
                        ObjectList& out) const;

    ObjectLeaf* refreshCursor_ = nullptr;
    poly::PolyContext sourceFolder_;
    poly::PolyContext targetFolder_;
    TerrainLayerContainer terrainLayers_;
    PatchTree patchTree_;
    ObjectTree objectTree_;
    // Per object leaf, the categories its set holds (ObjectSet::GetCategoryBits), written by the
    // calls that change the sets: a query for some categories passes over the leaves that hold
    // none of them without reading their records.
    std::vector<std::uint8_t> objectLeafKinds_;
    LeafPointers temporaryLeaves_;
    LeafPointers residentLeaves_;
    LeafPointers visibleLeaves_;
    objects::ObjectSet allObjects_;
    objects::ObjectSet foggedObjects_;
    // The fogged set's objects again, by place.
    FoggedBuckets foggedBuckets_;
    ObjectList addedObjects_;
    ObjectList removedObjects_;
    NoiseTexture noise_;
    GridMap grid_;
    std::int32_t terrainLOD_ = 0;
    bool prepared_ = false;
    float unloadDelay_ = 60.0f;
    common::Timer patchClock_{true};
    std::unique_ptr<TerrainShadeEffectInstance> terrainShade_;
    std::unique_ptr<TerrainDeferLightEffectInstance> terrainDeferLight_;
    std::unique_ptr<LayerAlphaBlendEffectInstance> layerBlend_;
    render::WaterSettings water_;
    WindDesc wind_;
    std::unique_ptr<MapRenderCache> renderCache_;
    // Whether CreateRenderResources asked for the terrain instances and the render cache,
    // which wait for their first use.
    bool renderResourcesWanted_ = false;
    GameSplineContainer splines_;
    VisibilityMap visibility_{grid_};
    ZoneContainer zones_;
    common::SimpleArray<float> distance_;
    common::SimpleArray<unsigned char> patchTypes_;
    std::int32_t version_ = 0;
    std::uint32_t flags_ = MapPathsPending;
    bool rewriteAll_ = false;
    bool grassFileUnreadable_ = false;
    std::map<std::int32_t, ViewCache> caches_;
    std::int32_t nextCacheIndex_ = 0;
    DecalContainer decals_{*this};
    GrassMapContainer grass_;
};

} // namespace map
