// The patches of the map's leaves: where their files lie, the loaders, and when the patches
// come and go (the views' residency and the one-off temporary loads).
#include <algorithm>
#include <array>
#include <exception>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/Map/DecalCutter.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapFiles.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/PatchSides.h"
#include "Common/GameComponents/Map/ReliefPatch.h"

namespace map {

namespace {

// The leaf index as the file names carry it: four lower-case hexadecimal digits.
std::wstring PatchFileNumber(std::int32_t index) {
    return (boost::wformat(L"%04x") % index).str();
}

} // namespace

// Only the edit copy and the saved files have a patch file; other sources give an empty name. Leaf
// index 26 is 1a in hexadecimal, so its file is patch001a.dat.
std::wstring GameMap::PatchCacheFileName(const MapLeaf& leaf, std::uint8_t loadFrom) const {
    const std::wstring name = L"patch" + PatchFileNumber(GetLeafIndex(leaf)) + L".dat";
    if (loadFrom == SourceEditCopy) return std::wstring(kEditFolder) + kTempFolder + name;
    if (loadFrom == SourceSavedFiles) return kPatchesFolder + name;
    return std::wstring();
}

// Takes the same sources as PatchCacheFileName, but here the saved file's path starts with the
// edit folder too. Only the editor's load asks for it.
std::wstring GameMap::HeightMapCacheFileName(const MapLeaf& leaf, std::uint8_t loadFrom) const {
    const std::wstring name = L"hm" + PatchFileNumber(GetLeafIndex(leaf)) + L".dat";
    if (loadFrom == SourceEditCopy) return std::wstring(kEditFolder) + kTempFolder + name;
    if (loadFrom == SourceSavedFiles) return std::wstring(kEditFolder) + kHeightsFolder + name;
    return std::wstring();
}

// The kind comes from the map's settings, not from patchTypes_. The result is flat at the default
// ground level, on the first terrain layer, or on layer id 0 when the map has no layers.
std::unique_ptr<BasePatch> GameMap::CreatePatch(const MapLeaf& leaf) const {
    const MapInfo& info = MapInfo::Instance();
    std::unique_ptr<BasePatch> patch;
    if (info.NewPatchKind() == OceanKind) {
        patch = std::make_unique<OceanPatch>(1);
    } else {
        patch = std::make_unique<ReliefPatch>(1);
    }
    patch->SetOrigin(leaf.Box);
    const std::vector<TerrainLayer>& layers = terrainLayers_.GetLayers();
    patch->InitFlat(info.DefGroundLevel(), layers.empty() ? 0 : layers.front().LayerId);
    return patch;
}

// Throws when no folder is set. Ocean and newly made patches never ask for it, so they load
// without one.
const poly::PolyContext& GameMap::PatchSource(std::int32_t index) const {
    if (!sourceFolder_) throw COMMON_FAILURE(L"No map folder to read patch %i from") % index;
    return sourceFolder_;
}

// Throws for an index outside the table and for a value that is none of the three kinds.
// UnknownKind is let through, and the callers have to deal with it.
std::int32_t GameMap::GetPatchKind(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= patchTypes_.Size()) {
        throw COMMON_FAILURE(L"No patch type for patch %i") % index;
    }
    const std::int32_t kind = patchTypes_[static_cast<std::uint32_t>(index)];
    if (kind != ReliefKind && kind != OceanKind && kind != UnknownKind) {
        throw COMMON_FAILURE(L"Invalid patch type %d for patch %i") % kind % index;
    }
    return kind;
}

// Builds the patch for a full load without touching leaf.Patch; the loaders move it in once
// everything has worked. An ocean leaf is settled by its kind alone: LoadFrom is not looked at and
// no file is read.
std::unique_ptr<BasePatch> GameMap::ReadLeafPatch(MapLeaf& leaf, std::int32_t index,
                                                  ViewKind kind) {
    const std::int32_t patchKind = GetPatchKind(index);
    if (patchKind == OceanKind) {
        auto ocean = std::make_unique<OceanPatch>(1);
        ocean->SetOrigin(leaf.Box);
        return ocean;
    }
    // Play refuses an unknown kind before reading anything, while the editor goes on and learns
    // the kind from the patch it gets.
    if (patchKind == UnknownKind && kind == ViewKind::Play) {
        throw COMMON_FAILURE(L"Invalid patch type, convert map in editor");
    }
    std::unique_ptr<BasePatch> patch;
    const std::uint8_t source = leaf.LoadFrom;
    // A new leaf has no file to read. In play this source matches no branch and ends in the last
    // throw.
    if (source == SourceNew && kind == ViewKind::Editor) {
        patch = CreatePatch(leaf);
    } else if (source == SourceEditCopy ||
               (source == SourceSavedFiles && kind == ViewKind::Editor)) {
        // PatchSource throws if there is no folder, so the height map read on the next line is
        // reached only with one set.
        patch = ReadPatchFile(PatchSource(index), PatchCacheFileName(leaf, source));
        patch->LoadEditorData(sourceFolder_, HeightMapCacheFileName(leaf, source));
        patch->SetOrigin(leaf.Box);
        // An editing copy holds changes that are not in the saved files yet.
        if (source == SourceEditCopy) patch->SetModified(true);
    } else if (source == SourceSavedFiles) {
        // Play reads the patch file alone, without the height map the editor needs.
        patch = ReadPatchFile(PatchSource(index), PatchCacheFileName(leaf, source));
        patch->SetOrigin(leaf.Box);
    } else if (kind == ViewKind::Editor) {
        throw COMMON_FAILURE(L"Invalid patch LoadFrom value for patch %i") % index;
    } else {
        throw COMMON_FAILURE(L"Invalid patch LoadFrom value");
    }
    // Recorded so that the next GetPatchKind for this leaf returns the real kind.
    if (patchKind == UnknownKind) {
        patchTypes_[static_cast<std::uint32_t>(index)] =
            static_cast<unsigned char>(patch->GetKind());
    }
    return patch;
}

// Links the new patch to the patches on its four sides. Missing and empty neighbours are skipped,
// and so are temporary ones, which are dropped after a short delay while the link is a plain
// pointer.
void GameMap::LinkNeighbours(MapLeaf& leaf, BasePatch& patch) {
    const std::array<MapLeaf*, 4> around = patchTree_.GetNeighbourLeaves(leaf);
    for (int side = 0; side < 4; ++side) {
        MapLeaf* neighbour = around[static_cast<std::size_t>(side)];
        if (neighbour == nullptr || neighbour->Temporary != 0 || !neighbour->Patch) continue;
        patch.SetNeighbour(GetNeighbourOrder(side), neighbour->Patch.get());
    }
}

namespace {

// The loaders' one failure: the cause goes to the log, the failure names the leaf.
[[noreturn]] void FailPatchLoad(const wchar_t* file, int line, std::int32_t index,
                                const std::wstring& cause) {
    // The file and line passed in are the loader's, so the failure points there and not to this
    // helper.
    debug::LogLine(cause);
    throw common::failure(file, line, L"Error Loading Patch %i (%s)") % index % cause;
}

} // namespace

// Replaces whatever the leaf holds with a patch ready for editing. The new one is built in a local
// and moved in last, so a failed load never leaves a half-made patch in the leaf. State and
// ViewCount are left to CountVisibleLeaf.
void GameMap::LoadEditablePatch(MapLeaf& leaf) {
    // This also takes the leaf off temporaryLeaves_, so the timed clean-up does not come back to
    // it for the old patch.
    UnloadTemporaryPatch(leaf);
    // A patch still held goes first, so that its unlinking cannot cut the new one's links.
    leaf.ReleasePatch();
    const std::int32_t index = GetLeafIndex(leaf);
    std::unique_ptr<BasePatch> patch;
    try {
        patch = ReadLeafPatch(leaf, index, ViewKind::Editor);
        LinkNeighbours(leaf, *patch);
        patch->SetHighlightEffect(GetHighlightInstance());
        patch->Tessellate(GetTerrainLOD(), MapInfo::Instance().ReliefDetail() * 16.0f);
    } catch (const std::exception& error) {
        // If a step after the linking fails, the patch is about to be destroyed, so its links go
        // first. It is null when the read itself failed.
        if (patch) patch->ClearNeighbours();
        FailPatchLoad(HV3_WFILE, __LINE__, index, DescribeError(error));
    }
    leaf.Patch = std::move(patch);
}

// The play counterpart of LoadEditablePatch. It neither links neighbours nor tessellates, so a
// failure has no links to undo.
void GameMap::LoadPatch(MapLeaf& leaf) {
    UnloadTemporaryPatch(leaf);
    leaf.ReleasePatch();
    const std::int32_t index = GetLeafIndex(leaf);
    std::unique_ptr<BasePatch> patch;
    try {
        patch = ReadLeafPatch(leaf, index, ViewKind::Play);
        patch->SetHighlightEffect(GetHighlightInstance());
    } catch (const std::exception& error) {
        FailPatchLoad(HV3_WFILE, __LINE__, index, DescribeError(error));
    }
    leaf.Patch = std::move(patch);
}

// Unlike ReadLeafPatch it knows no view kind: a new leaf and an unknown kind are accepted in play
// as well. No height map is read, and an editing copy is not marked as modified.
std::unique_ptr<BasePatch> GameMap::ReadTemporaryPatch(MapLeaf& leaf, std::int32_t index) {
    const std::int32_t patchKind = GetPatchKind(index);
    if (patchKind == OceanKind) {
        auto ocean = std::make_unique<OceanPatch>(1);
        ocean->SetOrigin(leaf.Box);
        return ocean;
    }
    std::unique_ptr<BasePatch> patch;
    if (leaf.LoadFrom == SourceNew) {
        patch = CreatePatch(leaf);
        patch->Tessellate(GetTerrainLOD(), MapInfo::Instance().ReliefDetail() * 16.0f);
    } else if (leaf.LoadFrom == SourceEditCopy || leaf.LoadFrom == SourceSavedFiles) {
        // Only as far as the terrain triangles: enough to cut onto.
        const ReducedPatchRead reduced;
        patch = ReadPatchFile(PatchSource(index), PatchCacheFileName(leaf, leaf.LoadFrom));
        patch->SetOrigin(leaf.Box);
    } else {
        throw COMMON_FAILURE(L"Invalid patch LoadFrom value for patch %i") % index;
    }
    if (patchKind == UnknownKind) {
        patchTypes_[static_cast<std::uint32_t>(index)] =
            static_cast<unsigned char>(patch->GetKind());
    }
    return patch;
}

// Gives a leaf a short-lived patch without making it resident: State stays as it was, so a view
// that sees the leaf later still does a full load. Returns false, with nothing loaded, when the
// leaf is resident, waiting to unload or already temporary.
bool GameMap::LoadTemporaryPatch(MapLeaf& leaf) {
    if (leaf.State == StateResident || leaf.State == StateUnloadPending || leaf.Temporary != 0) {
        return false;
    }
    const std::int32_t index = GetLeafIndex(leaf);
    std::unique_ptr<BasePatch> patch;
    try {
        patch = ReadTemporaryPatch(leaf, index);
    } catch (const std::exception& error) {
        FailPatchLoad(HV3_WFILE, __LINE__, index, DescribeError(error));
    }
    leaf.Patch = std::move(patch);
    leaf.Temporary = 1;
    // The clock is only read here; UpdatePatches and UnloadPatches advance it. A repeated call
    // returns before this line, so the delay runs from the first load.
    leaf.TemporaryStamp = patchClock_.GetGameTime();
    temporaryLeaves_.push_back(&leaf);
    return true;
}

void GameMap::UnloadTemporaryPatch(MapLeaf& leaf) {
    if (leaf.Temporary == 0) return;
    temporaryLeaves_.erase(std::remove(temporaryLeaves_.begin(), temporaryLeaves_.end(), &leaf),
                           temporaryLeaves_.end());
    DeletePatch(leaf);
}

// Counts one more view on the leaf and returns true when the leaf becomes resident through it,
// which tells CountFrustumLeaves that something changed. A load failure is passed on to the
// caller.
bool GameMap::CountVisibleLeaf(MapLeaf& leaf, ViewKind kind) {
    if (leaf.ViewCount < 255) ++leaf.ViewCount;
    // Seen again before its unload: the leaf becomes resident without reading a file, and without
    // a second entry in residentLeaves_.
    if (leaf.State == StateUnloadPending) {
        leaf.State = StateResident;
        leaf.Temporary = 0;
        return true;
    }
    // An unloaded leaf has State equal to LoadFrom. A different value here means it is resident
    // already, unless its patch is only temporary and must be replaced by a full one.
    if (leaf.Temporary == 0 && leaf.State != leaf.LoadFrom) return false;
    try {
        if (kind == ViewKind::Editor) {
            LoadEditablePatch(leaf);
        } else {
            LoadPatch(leaf);
        }
    } catch (...) {
        // The view lists a leaf only after this call succeeds, so nobody would later take this
        // count back and the leaf could never unload.
        --leaf.ViewCount;
        throw;
    }
    leaf.State = StateResident;
    leaf.Temporary = 0;
    residentLeaves_.push_back(&leaf);
    // The objects standing on the leaf settle once its patch answers height queries, which it
    // does only as a resident leaf.
    if (kind == ViewKind::Editor) {
        RefreshObjectsOnLeaf(leaf);
    } else {
        FinishObjectsOnLeaf(leaf);
    }
    return true;
}

// Only lowers the count. The patch stays until a later UpdatePatches or UnloadPatches finds the
// count at zero.
void GameMap::UncountVisibleLeaf(MapLeaf& leaf) {
    if (leaf.ViewCount > 0) --leaf.ViewCount;
}

// Unloads in two steps: one pass marks an unseen leaf as pending, a later one releases it. With an
// unloadDelay_ of 5, a leaf marked at time 100 goes in the first pass at 105 or after. Saving
// modified patches belongs to the UnloadPatches path.
void GameMap::UpdatePatches() {
    patchClock_.Update();
    const float now = patchClock_.GetGameTime();
    for (auto it = residentLeaves_.begin(); it != residentLeaves_.end();) {
        MapLeaf& leaf = **it;
        if (leaf.ViewCount == 0 && leaf.State == StateResident) {
            leaf.State = StateUnloadPending;
            leaf.UnloadStamp = now;
        } else if (leaf.ViewCount == 0 && leaf.State == StateUnloadPending &&
                   now >= leaf.UnloadStamp + unloadDelay_) {
            if (leaf.Patch) {
                leaf.ReleasePatch();
                // State must return to LoadFrom, or CountVisibleLeaf would take the leaf for
                // resident and not load it again.
                leaf.State = leaf.LoadFrom;
                leaf.Temporary = 0;
            }
            it = residentLeaves_.erase(it);
            continue;
        }
        ++it;
    }
    ReleaseDeletedPatches(now);
    RefreshObjectLeaves();
}

// Runs the same two steps as UpdatePatches, but through TryUnloadPatch, which can save a modified
// patch first or keep it.
void GameMap::UnloadPatches(UnloadApprover* approver) {
    patchClock_.Update();
    for (auto it = residentLeaves_.begin(); it != residentLeaves_.end();) {
        if (TryUnloadPatch(**it, approver)) {
            it = residentLeaves_.erase(it);
        } else {
            ++it;
        }
    }
    ReleaseDeletedPatches(patchClock_.GetGameTime());
    RefreshObjectLeaves();
}

// Returns true when the leaf should leave residentLeaves_; the caller does the erasing. A leaf
// found resident is only marked pending here.
bool GameMap::TryUnloadPatch(MapLeaf& leaf, UnloadApprover* approver) {
    const float now = patchClock_.GetGameTime();
    if (leaf.ViewCount > 0) return false;
    if (leaf.State == StateResident) {
        leaf.State = StateUnloadPending;
        leaf.UnloadStamp = now;
        return false;
    }
    if (leaf.State != StateUnloadPending || now < leaf.UnloadStamp + unloadDelay_) return false;
    if (!leaf.Patch) return true;
    if (leaf.Patch->IsModified()) {
        if (approver != nullptr && !approver->ApproveUnload(leaf)) {
            // A refusal restarts the delay, so the approver is not asked again on every pass.
            leaf.UnloadStamp = now;
            return false;
        }
        // Kept pending when the editing copy cannot be written; the next pass tries again.
        if (!TrySavePatch(leaf, SourceEditCopy)) return false;
    } else {
        leaf.State = leaf.LoadFrom;
        leaf.Temporary = 0;
    }
    leaf.ReleasePatch();
    return true;
}

void GameMap::ReleaseDeletedPatches(float now) {
    for (auto it = temporaryLeaves_.begin(); it != temporaryLeaves_.end();) {
        MapLeaf& leaf = **it;
        if (leaf.Temporary != 0 && now < leaf.TemporaryStamp + kTemporaryPatchDelay) {
            ++it;
            continue;
        }
        // A cleared flag means the leaf is no longer temporary, so only its list entry goes and
        // its patch is left alone.
        if (leaf.Temporary != 0) DeletePatch(leaf);
        it = temporaryLeaves_.erase(it);
    }
}

// Gives the camera an id if it has none and makes its view. Adding a camera whose id is already
// known leaves the existing view as it is.
std::int32_t GameMap::AddCache(MapCamera& camera) {
    if (camera.GetId() < 0) camera.SetId(nextCacheIndex_);
    // Made in its place: the view's batches stay where they were made.
    const auto inserted = caches_.try_emplace(camera.GetId());
    if (inserted.second) {
        inserted.first->second.Camera = &camera;
        inserted.first->second.DebugShapes.CreateResources();
        // Its first update runs in full.
        camera.MarkChanged();
    }
    // The counter advances on every call, so ids can have gaps: starting at 3, a new camera gets
    // 3, adding it again moves the counter to 5, and the next new camera gets 5.
    ++nextCacheIndex_;
    return camera.GetId();
}

ViewCache& GameMap::GetCache(std::int32_t index) {
    const auto found = caches_.find(index);
    if (found == caches_.end()) throw COMMON_FAILURE(L"Cache[%d] not found") % index;
    return found->second;
}

void GameMap::ReleaseCache(ViewCache& cache) {
    for (MapLeaf* leaf : cache.VisibleLeaves)
        UncountVisibleLeaf(*leaf);
    // Emptied so that a second release cannot uncount the same leaves again.
    cache.VisibleLeaves.clear();
    // Objects may outlive the map's views; none of them is in view any more.
    cache.Release();
}

// Each view is released before the erase; otherwise its leaves would keep their counts and never
// unload.
void GameMap::ClearCaches() {
    for (auto& entry : caches_)
        ReleaseCache(entry.second);
    caches_.clear();
}

// The camera's address must match as well as its id, so a camera with the same id cannot remove
// another one's view.
bool GameMap::RemoveCache(const MapCamera& camera) {
    const auto found = caches_.find(camera.GetId());
    if (found == caches_.end() || found->second.Camera != &camera) return false;
    ReleaseCache(found->second);
    caches_.erase(found);
    return true;
}

void GameMap::RegisterDecal(Decal& decal) {
    MapLeaf* leaf = patchTree_.FindLeaf(decal.Position.x, decal.Position.z);
    if (leaf != nullptr) decals_.AddToLeaf(decal, GetLeafIndex(*leaf));
}

// The visibility is the leaf's at this moment. A decal outside the tree is dropped.
void GameMap::QueueDecal(Decal& decal) {
    const MapLeaf* leaf = patchTree_.FindLeaf(decal.Position.x, decal.Position.z);
    if (leaf == nullptr) return;
    decals_.AddPending(decal, GetLeafIndex(*leaf),
                       leaf->ViewCount != 0 ? LeafVisibility::Visible : LeafVisibility::Hidden);
}

// Gathers the triangles of every leaf under the decal's box into one cutter, so a decal across a
// border is cut as a whole in Finish.
void GameMap::CutDecal(Decal& decal) {
    DecalCutter cutter(decal);
    PatchTree::LeafList leaves;
    patchTree_.QueryOrientedBox(decal.GetLocalBox(), decal.GetTransform(), leaves);
    for (MapLeaf* leaf : leaves) {
        if (!leaf->Patch) {
            try {
                LoadTemporaryPatch(*leaf);
            } catch (const common::exception&) {
                continue; // logged by the loader; the decal lies on the other leaves
            }
        }
        // Tested again because LoadTemporaryPatch can return false and leave the leaf without a
        // patch.
        if (leaf->Patch) leaf->Patch->GatherTriangles(cutter);
    }
    cutter.Finish();
}

} // namespace map
