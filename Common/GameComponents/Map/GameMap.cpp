/*
 * Manages the life of a game map: its process-wide instance, building its trees, clearing it, and
 * moving its path grid through archives. BuildTrees takes its dimensions from MapInfo, which must
 * be set up by then, and sizes the fogged buckets to match the object leaves. The zone queries
 * rely on the leaf indices of the object tree built there. Clear takes everything down in an order
 * that drops pointers and users before the things they refer to.
 */
#include "Common/GameComponents/Map/GameMap.h"

#include <cmath>
#include <exception>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/MapFiles.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/TerrainEffects.h"

namespace map {

// The process's map is the one the war-fog effects read, until it goes.
GameMap& GameMap::Instance() {
    GameMap& map = common::Singleton<GameMap>::Instance();
    // A source that is already set is kept. The check runs on each call, so the map steps in again
    // once the source is null.
    if (render::GetWarFogSource() == nullptr) render::SetWarFogSource(&map.visibility_);
    return map;
}

GameMap::GameMap() = default;

// Members go in reverse order; the leaves' patches with the patch tree, before the layers
// their terrain maps refer to.
GameMap::~GameMap() {
    ReleaseRenderResources();
    // Only this map's own registration is withdrawn; it would otherwise point at a destroyed
    // member.
    if (render::GetWarFogSource() == &visibility_) render::SetWarFogSource(nullptr);
}

void GameMap::Clear() {
    prepared_ = false;
    ClearFlags(MapLoaded);
    ClearCaches();
    visibility_.Clear();
    residentLeaves_ = LeafPointers();
    visibleLeaves_ = LeafPointers();
    // Must run before patchTree_.Clear(), as DeletePatch still works on the leaves themselves.
    for (MapLeaf* leaf : temporaryLeaves_)
        DeletePatch(*leaf);
    temporaryLeaves_ = LeafPointers();
    patchTree_.Clear();
    objectTree_.Clear();
    objectLeafKinds_.clear();
    // Zero leaves per side means no buckets. The grid gets its size back in BuildTrees.
    foggedBuckets_.Reset(math::box(), 0);
    refreshCursor_ = nullptr;
    ReleaseRenderResources();
    noise_.Release();
    terrainLayers_.Clear();
    ClearObjects();
    distance_.Resize(0);
    patchTypes_.Resize(0);
    decals_.Clear();
    grass_.Clear();
    grassFileUnreadable_ = false;
    water_ = render::WaterSettings();
    grid_.Clear();
    splines_.Clear();
    zones_.Clear();
    for (poly::PolyContext* folder : {&sourceFolder_, &targetFolder_}) {
        // The copies are deleted through the folder, so this has to happen before the folder is
        // replaced by an empty one.
        if (*folder) ClearEditCopies(*folder);
        *folder = poly::PolyContext();
    }
    wind_ = WindDesc();
}

// The editing copies of the patches go with the map they belong to. Removal errors are
// ignored by the folder; nothing here may keep Clear from finishing.
void GameMap::ClearEditCopies(const poly::PolyContext& folder) {
    try {
        const std::wstring temp = std::wstring(kEditFolder) + kTempFolder;
        if (!folder.IsDirectory(temp)) return;
        folder.OpenDirectory(temp, false).ClearDirectory(poly::PolyContext::Depth::ThisFolder);
    } catch (const std::exception&) {}
}

math::box GameMap::GetQuadTreeBox() const {
    const MapInfo& info = MapInfo::Instance();
    const math::box& bounds = info.Bounds();
    math::box box = bounds;
    // Origin is the middle height and Size half the extent: levels 10 and 20 give 15 and 5,
    // covering 10..20. The absolute value allows either level to be the higher.
    box.Origin.y = (info.SeaLevel() + info.DefGroundLevel()) / 2.0f;
    box.Size.y = std::fabs(info.SeaLevel() - info.DefGroundLevel()) / 2.0f;
    return box;
}

std::int32_t GameMap::GetObjectLeafCount() {
    // One leaf per 32 units of map size, fractions cut off: 256 gives 8 and 250 gives 7.
    return static_cast<std::int32_t>(MapInfo::Instance().MapSize() * 0.03125f);
}

const Zone* GameMap::FindZone(const std::wstring& name) const {
    return zones_.GetZone(zones_.GetZoneId(name));
}

const Zone* GameMap::FindZoneAt(const math::vec3& point) {
    const ObjectLeaf* leaf = objectTree_.FindLeaf(point.x, point.z);
    return leaf != nullptr ? zones_.GetLeafZone(objectTree_.GetLeafIndex(*leaf)) : nullptr;
}

bool GameMap::ForEachZoneLeaf(const Zone* zone,
                              const std::function<void(const objects::ObjectSet&)>& visit) {
    if (zone == nullptr) return false;
    const std::int32_t leafCount = objectTree_.GetLeafCount();
    const auto inTree = [leafCount](std::int32_t index) { return index >= 0 && index < leafCount; };
    // Fogged objects are found by the leaf under their position, for the zone's leaves only.
    std::map<std::int32_t, objects::ObjectSet> fogged;
    // Makes an empty set for each valid leaf of the zone, so the find below also tells whether an
    // object stands in the zone at all.
    for (const std::int32_t index : zone->Leaves)
        if (inTree(index)) fogged[index];
    for (const MapObjectPtr& object : foggedObjects_.GetObjects()) {
        const math::vec3 position = object->GetPosition();
        const auto leaf = fogged.find(FindObjectLeafIndex(position.x, position.z));
        if (leaf != fogged.end()) leaf->second.Insert(object);
    }
    // Grouping is finished by now, so foggedObjects_ is not being walked while visit runs. A leaf
    // brings two calls, first its own objects and then the fogged ones, and either set may be
    // empty.
    for (const std::int32_t index : zone->Leaves) {
        if (!inTree(index)) continue;
        visit(objectTree_.GetLeaf(index).Objects);
        visit(fogged[index]);
    }
    return true;
}

void GameMap::BuildTrees() {
    const math::box box = GetQuadTreeBox();
    patchTree_.Build(box, MapInfo::Instance().PatchSize(), MapLeaf(SourceSavedFiles));
    ObjectLeaf objectPrototype;
    objectTree_.Build(box, GetObjectLeafSize(), objectPrototype);
    // Kept parallel to the tree's leaves, one entry for each, so it is resized whenever the tree
    // is built.
    objectLeafKinds_.assign(objectTree_.GetLeaves().size(), 0);
    refreshCursor_ = objectTree_.GetLeaves().empty() ? nullptr : &objectTree_.GetLeaf(0);
    // One bucket per object leaf.
    foggedBuckets_.Reset(box, GetObjectLeafCount());
    // Reset has just emptied the buckets, while foggedObjects_ kept its objects, so they are
    // entered anew.
    RebucketFoggedObjects();
}

void GameMap::BuildNoiseTexture() {
    noise_.Build(MapInfo::Instance());
}

void GameMap::DeletePatch(MapLeaf& leaf) {
    // Only the patch goes; the leaf stays in its tree and merely stops being temporary.
    leaf.ReleasePatch();
    leaf.Temporary = 0;
}

template <class Archive>
void GameMap::SavePathsTo(Archive& ar) {
    ar << boost::serialization::make_nvp("Paths", grid_);
    // Comes after the transfer, so the paths stay pending if the archive throws.
    ClearFlags(MapPathsPending);
}

template <class Archive>
void GameMap::LoadPathsFrom(Archive& ar) {
    ar >> boost::serialization::make_nvp("Paths", grid_);
    // Loading settles the same flag as saving does, again only once the grid has been read.
    ClearFlags(MapPathsPending);
}

void GameMap::SavePaths(poly::BinaryOArchive& ar) {
    SavePathsTo(ar);
}
void GameMap::SavePaths(poly::XmlOArchive& ar) {
    SavePathsTo(ar);
}
void GameMap::LoadPaths(poly::BinaryIArchive& ar) {
    LoadPathsFrom(ar);
}
void GameMap::LoadPaths(poly::XmlIArchive& ar) {
    LoadPathsFrom(ar);
}

} // namespace map
