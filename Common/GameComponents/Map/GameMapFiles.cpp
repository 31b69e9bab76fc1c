// The files of a map folder: "map.dat" with the map's parameters and record, the decals, the
// grass, the minimap picture and the two files of every relief patch.
#include <exception>
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Progress.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapFiles.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"

namespace map {

namespace {

// The stored vertical extents of the patch tree's leaves: "Boxes", one (centre, half height)
// per leaf in leaf order. Reading stops at whichever of the two runs ends first.
class MapLeafBoxesRecord {
public:
    explicit MapLeafBoxesRecord(GameMap::PatchTree& tree) : tree_(tree) {}

    // One function serves both directions: saving fills the vector before it goes to the archive,
    // loading copies it into the leaves afterwards. A leaf reaching from 10 to 30 is stored as
    // (20, 10).
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<math::vec2> boxes;
        std::vector<MapLeaf>& leaves = tree_.GetLeaves();
        if constexpr (!Archive::is_loading::value) {
            boxes.reserve(leaves.size());
            for (const MapLeaf& leaf : leaves)
                boxes.emplace_back(leaf.Box.Origin.y, leaf.Box.Size.y);
        }
        ar& boost::serialization::make_nvp("Boxes", boxes);
        if constexpr (Archive::is_loading::value) {
            const std::size_t n = std::min(boxes.size(), leaves.size());
            for (std::size_t i = 0; i < n; ++i) {
                leaves[i].Box.Origin.y = boxes[i].x;
                leaves[i].Box.Size.y = boxes[i].y;
            }
            // The leaves were changed directly, so the tree has to be told to take over their new
            // boxes.
            tree_.SyncLeafBoxes();
        }
    }

private:
    GameMap::PatchTree& tree_;
};

// "Distance": the map's distance modifier, a block of floats under "Data".
class MapDistanceRecord {
public:
    // Holds a reference, so loading writes straight into the map's own array.
    explicit MapDistanceRecord(common::SimpleArray<float>& data) : data_(data) {}

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Data", data_);
    }

private:
    common::SimpleArray<float>& data_;
};

// A patch's files go into sub-folders a map folder may not have yet (a map never saved by
// this program, an editing copy of a folder without "edit/temp/").
void MakeParentFolder(const poly::PolyContext& folder, const std::wstring& path) {
    // "Patches/patch00012.dat" yields "Patches/" with its slash; a plain file name has no folder
    // to create.
    const std::size_t slash = path.find_last_of(L'/');
    if (slash != std::wstring::npos) {
        folder.OpenDirectory(path.substr(0, slash + 1), poly::PolyContext::CreateMissing);
    }
}

// Both files of a relief patch.
void WriteReliefFiles(const poly::PolyContext& folder, const std::wstring& patchFile,
                      const std::wstring& heightFile, BasePatch& patch) {
    // Both folders are made before either file is written. Errors are not caught here: they reach
    // the caller, which decides whether the patch counts as saved.
    MakeParentFolder(folder, patchFile);
    MakeParentFolder(folder, heightFile);
    WritePatchFile(folder, patchFile, patch);
    patch.SaveEditorData(folder, heightFile);
}

void LogMapFileError(const std::wstring& fileName, const std::exception& error) {
    debug::Log(boost::wformat(L"Error loading %s (%s)") % fileName % DescribeError(error));
}

} // namespace

// Reads or writes the map's record in map.dat. The order of the fields is the file format, so a
// field moved or added here makes existing files unreadable. The patch tree must already be built
// when loading, because the stored boxes go into its existing leaves.
template <class Archive>
void GameMap::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("TerrainLOD", terrainLOD_);
    ar& make_nvp("Version", version_);
    ar& make_nvp("Layers", terrainLayers_);
    MapLeafBoxesRecord boxes(patchTree_);
    ar& make_nvp("QuadTree", boxes);
    ar& make_nvp("WaterDesc", water_);
    ar& make_nvp("Prepared", prepared_);
    MapDistanceRecord distance(distance_);
    ar& make_nvp("Distance", distance);
    ar& make_nvp("PatchTypes", patchTypes_);
    ar& make_nvp("WindDesc", wind_);
    if constexpr (Archive::is_loading::value) {
        const std::uint32_t leaves = static_cast<std::uint32_t>(patchTree_.GetLeafCount());
        // The array is indexed by leaf number when saving, so its size must match the tree. An
        // empty one is accepted, and Load then fills it with UnknownKind.
        if (!patchTypes_.Empty() && patchTypes_.Size() != leaves) {
            throw COMMON_FAILURE(L"%s: PatchTypes of %u leaves in a map of %u leaves") %
                kMapFileName % patchTypes_.Size() % leaves;
        }
    }
}

// Replaces the current map with the one in the folder. Parameters come first because the trees are
// built before the record is read, and the record needs their leaves. The MapLoaded flag is set
// last, so a load that throws does not reach it.
void GameMap::Load(poly::PolyContext folder, const std::wstring&, bool) {
    Clear();
    rewriteAll_ = false;
    sourceFolder_ = folder;
    targetFolder_ = folder;
    {
        poly::BinaryInputArchive in(folder, kMapFileName);
        poly::BinaryIArchive& ar = in.GetArchive();
        ReadParameters(ar, MapInfo::Instance());
        BuildTrees();
        ar >> boost::serialization::make_nvp("Map", *this);
        // Data left over after the record means the file was not understood as written, and the
        // load fails instead of going on.
        in.RequireEnd();
    }
    if (patchTypes_.Empty()) {
        // Kinds not known yet: each is learnt from its patch file.
        patchTypes_.Resize(static_cast<std::uint32_t>(patchTree_.GetLeafCount()));
        for (unsigned char& kind : patchTypes_)
            kind = UnknownKind;
    }
    decals_.PreloadDescs();
    decals_.Load(folder, DecalContainer::kFileName);
    LoadGrass();
    // Has to follow the reading of the record, which brings in the vertical extents of the leaves.
    patchTree_.ComputeHeights();
    visibility_.Resize();
    try {
        // Resources created before a failure are released here, and the error still goes to the
        // caller.
        CreateRenderResources();
    } catch (...) {
        ReleaseRenderResources();
        throw;
    }
    BuildNoiseTexture();
    SetFlags(MapLoaded);
}

// A missing file simply means a map without grass. An unreadable one sets a flag that SaveGrass
// checks, so that the empty container is not written over it.
void GameMap::LoadGrass() {
    grass_.Clear();
    grassFileUnreadable_ = false;
    try {
        if (!sourceFolder_.IsFile(kGrassFileName)) return;
        poly::BinaryInputArchive in(sourceFolder_, kGrassFileName);
        in.GetArchive() >> boost::serialization::make_nvp("Grass", grass_);
        in.RequireEnd();
    } catch (const std::exception& error) {
        // The map loads without grass; the file stays as it is for whoever can mend it.
        LogMapFileError(sourceFolder_.GetFullPath(kGrassFileName), error);
        // Reading may have stopped halfway, so whatever was taken in by then is thrown away.
        grass_.Clear();
        grassFileUnreadable_ = true;
    }
}

// Saves the map into another folder and then adopts it as the source. The source must not switch
// earlier: Save still reads unloaded patches and the minimap from the old folder.
void GameMap::SaveAs(const poly::PolyContext& folder) {
    targetFolder_ = folder;
    folder.OpenDirectory(kPatchesFolder, poly::PolyContext::CreateMissing);
    folder.OpenDirectory(std::wstring(kEditFolder) + kTempFolder, poly::PolyContext::CreateMissing);
    folder.OpenDirectory(std::wstring(kEditFolder) + kHeightsFolder,
                         poly::PolyContext::CreateMissing);
    Save(SaveTarget::NewFolder, PatchRewrite::Changed);
    sourceFolder_ = targetFolder_;
}

// Writes the patches first and the map's own files after them. A patch in memory that cannot be
// written is noted and the rest carry on, with one error naming them at the end. An exception
// while saving a patch from files is not collected and ends the save at once.
void GameMap::Save(SaveTarget target, PatchRewrite rewrite) {
    common::Progress& progress = common::Progress::Instance();
    const std::int32_t count = patchTree_.GetLeafCount();
    progress.Start(std::wstring());
    progress.SetRange(0.0, static_cast<double>(count) + 1.0);
    progress.Reset();
    progress.SetPos(0.0);
    progress.SetText(L"Saving map");

    if (!targetFolder_) throw COMMON_FAILURE(L"The map has no folder to be saved into");
    // A map made in memory has no folder of its own yet.
    const bool legacy = sourceFolder_ && sourceFolder_.IsDirectory(kLegacyHeightsFolder);
    // The pending request for a full rewrite is taken into force and cleared, so it applies to
    // this one save.
    const bool force = rewrite == PatchRewrite::All || rewriteAll_;
    rewriteAll_ = false;
    std::wstring failed;
    // Moves the progress bar about 16 times at most: 64 leaves give a step of 5. The added 1 keeps
    // the step from being 0, and the remainder below from dividing by it, when there are fewer
    // than 16 leaves.
    const std::int32_t step = count / 16 + 1;
    for (std::int32_t index = 0; index < count; ++index) {
        if ((index + 1) % step == 0) progress.SetPos(static_cast<double>(index + 1));
        if (!SaveLeaf(patchTree_.GetLeaf(index), index, target, legacy, force)) {
            failed += (failed.empty() ? L"" : L", ") + std::to_wstring(index);
        }
    }
    // Must come after the leaves, since saving them can change their patch kinds and vertical
    // extents, both of which go into map.dat.
    SaveData(target);
    progress.SetPos(static_cast<double>(count));
    progress.Start(std::wstring());
    // Thrown only now, so the other patches and the map's data are already written. The text lists
    // the leaf numbers, such as "3, 17".
    if (!failed.empty()) throw COMMON_FAILURE(L"Error saving map: patches %s not saved") % failed;
}

// Saves one leaf, either from the patch held in memory or, if there is none, through
// SaveLeafFromFiles. It returns false when writing the patch in memory failed. In both cases the
// new height range comes back in low and high and is put into the leaf's box at the end.
bool GameMap::SaveLeaf(MapLeaf& leaf, std::int32_t index, SaveTarget target, bool legacy,
                       bool force) {
    float low = leaf.Box.Origin.y - leaf.Box.Size.y;
    float high = leaf.Box.Origin.y + leaf.Box.Size.y;
    bool changed = false;
    bool saved = true;
    // A leaf whose State equals its LoadFrom has its data in files, and a temporary patch is not
    // saved from memory either.
    const bool inMemory = leaf.Temporary == 0 && leaf.State != leaf.LoadFrom && leaf.Patch;
    if (inMemory) {
        BasePatch& patch = *leaf.Patch;
        patchTypes_[static_cast<std::uint32_t>(index)] =
            static_cast<unsigned char>(patch.GetKind());
        // Nothing to write: the patch is unchanged, stays in the same folder, and already has its
        // saved files. A new patch or one held as an edit copy has to be written even when
        // unmodified.
        if (!patch.IsModified() && target == SaveTarget::InPlace && leaf.LoadFrom != SourceNew &&
            leaf.LoadFrom != SourceEditCopy && !force) {
            return true;
        }
        if (patch.GetKind() != ReliefKind) {
            // Kinds other than relief have no files, so those of an earlier relief patch are
            // removed.
            RemovePatchFiles(leaf);
        } else {
            patch.PurgeUnusedLayers();
            // Dropping the old heights makes PrecomputeHeights below start without them.
            if (force) patch.ReleasePrecomputedHeights();
            // The decks of the bridges over the leaf count as its ground.
            BridgeHeights bridges(*this, leaf.Box);
            changed = patch.PrecomputeHeights(bridges, low, high);
            try {
                SavePatch(leaf, SourceSavedFiles);
                leaf.LoadFrom = SourceSavedFiles;
                leaf.State = SourceSavedFiles;
                leaf.Temporary = 0;
            } catch (const std::exception& error) {
                // The patch stays modified in memory for the next attempt.
                debug::Log(boost::wformat(L"Error saving patch %i (%s)") % index %
                           DescribeError(error));
                saved = false;
            }
        }
        if (saved) {
            // The patch is still in memory after saving, so the state set for a leaf living in its
            // files is replaced here. After a failure this is skipped and the patch keeps its
            // modified mark.
            leaf.State = StateResident;
            leaf.Temporary = 0;
            patch.SetModified(false);
        }
    } else {
        SaveLeafFromFiles(leaf, index, target, legacy, force, low, high, changed);
    }
    if (changed) {
        // Back from limits to centre and half height: 10 and 30 become 20 and 10. The tree counts
        // its nodes from the root, so the leaf number is shifted by the first leaf before the
        // change is passed on.
        leaf.Box.Origin.y = (low + high) / 2.0f;
        leaf.Box.Size.y = (high - low) / 2.0f;
        patchTree_.PropagateHeight(patchTree_.GetFirstLeaf() + index);
    }
    return saved;
}

// Brings the files of a leaf without a patch in memory up to date in the target folder. Depending
// on LoadFrom the patch is built anew, read from the edit copy or read from the saved files. low,
// high and changed report a new height range to SaveLeaf.
void GameMap::SaveLeafFromFiles(MapLeaf& leaf, std::int32_t index, SaveTarget target, bool legacy,
                                bool force, float& low, float& high, bool& changed) {
    // A reference into the array, so a kind learnt below is stored in map.dat by the later
    // SaveData.
    unsigned char& kind = patchTypes_[static_cast<std::uint32_t>(index)];
    if (kind == OceanKind) {
        RemovePatchFiles(leaf);
        MarkSavedFromFiles(leaf);
        return;
    }
    if (kind != ReliefKind && kind != UnknownKind) return;
    const std::uint8_t source = leaf.LoadFrom;
    // A new folder has none of the files yet, so even patches that are already saved must be
    // written again.
    const bool rewrite = target == SaveTarget::NewFolder || force;
    std::unique_ptr<BasePatch> patch;
    // No file exists for a new leaf, so the patch is created and given its mesh here before its
    // heights are computed.
    if (source == SourceNew) {
        patch = CreatePatch(leaf);
        if (kind == UnknownKind) kind = static_cast<unsigned char>(patch->GetKind());
        patch->Tessellate(GetTerrainLOD(), MapInfo::Instance().ReliefDetail() * 16.0f);
        patch->BuildMesh();
    } else if (source == SourceEditCopy || source == SourceSavedFiles) {
        // Saved files already in place stay untouched, unless their kind is still to learn.
        if (source == SourceSavedFiles && !rewrite && kind == ReliefKind) return;
        const bool edit = source == SourceEditCopy;
        const std::wstring number = (boost::wformat(L"%05d") % index).str();
        // Maps with the legacy folder use other names: leaf 12 is read from "Temp/patch00012.dat"
        // as an edit copy and from "Patches/patch00012.dat" otherwise. This concerns reading
        // alone; the files written below get the current names.
        const std::wstring patchFile =
            legacy ? (edit ? L"Temp/patch" : L"Patches/patch") + number + L".dat"
                   : PatchCacheFileName(leaf, source);
        const std::wstring heightFile = legacy
                                            ? (edit ? L"Temp/hm" : L"Heights/hm") + number + L".dat"
                                            : HeightMapCacheFileName(leaf, source);
        patch = ReadPatchFile(PatchSource(index), patchFile);
        if (kind == UnknownKind) kind = static_cast<unsigned char>(patch->GetKind());
        if (source == SourceSavedFiles && !rewrite) {
            // Read only to learn the kind.
            if (kind == OceanKind) RemovePatchFiles(leaf);
            MarkSavedFromFiles(leaf);
            return;
        }
        if (kind == ReliefKind) {
            // The patch file alone is not enough to write the patch again: the editor data comes
            // from the second file, and the patch is placed at its leaf before it is tessellated.
            patch->LoadEditorData(sourceFolder_, heightFile);
            patch->SetOrigin(leaf.Box);
            patch->Tessellate(GetTerrainLOD(), MapInfo::Instance().ReliefDetail() * 16.0f);
            patch->PurgeUnusedLayers();
            if (force) patch->ReleasePrecomputedHeights();
        }
    } else {
        return;
    }
    // Tested again because the kind may have become known only through the patch just built or
    // read.
    if (kind == OceanKind) {
        RemovePatchFiles(leaf);
    } else {
        // The decks of the bridges over the leaf count as its ground.
        BridgeHeights bridges(*this, leaf.Box);
        changed = patch->PrecomputeHeights(bridges, low, high);
        // Whatever the source was, the result is written under the names of saved files, which is
        // what the mark below then states.
        WriteReliefFiles(targetFolder_, PatchCacheFileName(leaf, SourceSavedFiles),
                         HeightMapCacheFileName(leaf, SourceSavedFiles), *patch);
    }
    MarkSavedFromFiles(leaf);
}

void GameMap::MarkSavedFromFiles(MapLeaf& leaf) {
    // A patch loaded for a moment was not written; it goes now rather than outlive its mark.
    UnloadTemporaryPatch(leaf);
    // Equal values tell SaveLeaf that the leaf has no patch of its own in memory.
    leaf.LoadFrom = leaf.State = SourceSavedFiles;
}

// Removes the saved files and the edit copies alike, so no old relief data remains for a leaf that
// no longer has relief. Files that do not exist are passed over.
void GameMap::RemovePatchFiles(const MapLeaf& leaf) {
    for (const std::uint8_t source : {SourceSavedFiles, SourceEditCopy}) {
        RemoveFileIfExists(targetFolder_, PatchCacheFileName(leaf, source));
        RemoveFileIfExists(targetFolder_, HeightMapCacheFileName(leaf, source));
    }
}

// Writes map.dat, then the decals and the grass. The inner block ends the archive's life before
// the other files are begun. A save in place needs no minimap copy, as the picture is already
// there.
void GameMap::SaveData(SaveTarget target) {
    {
        poly::BinaryOutputArchive out(targetFolder_, kMapFileName);
        poly::BinaryOArchive& ar = out.GetArchive();
        WriteParameters(ar, MapInfo::Instance());
        ar << boost::serialization::make_nvp("Map", *this);
        out.Close();
    }
    SaveDecals(target);
    SaveGrass(target);
    if (target == SaveTarget::NewFolder) CopyMinimap();
}

namespace {

// A file the map could not read is neither replaced nor removed: a save in place leaves it,
// a save into a new folder takes it along unchanged.
void KeepUnreadableMapFile(const poly::PolyContext& source, const poly::PolyContext& target,
                           SaveTarget mode, const wchar_t* name) {
    if (mode == SaveTarget::NewFolder && source.IsFile(name)) {
        poly::CopyFile(source, name, name, target);
    }
}

} // namespace

void GameMap::SaveDecals(SaveTarget target) {
    // Decals that could not be read are missing from the container, and saving it would replace
    // the user's file with that incomplete content.
    if (decals_.IsFileUnreadable()) {
        KeepUnreadableMapFile(sourceFolder_, targetFolder_, target, DecalContainer::kFileName);
        return;
    }
    decals_.Save(targetFolder_, DecalContainer::kFileName);
}

void GameMap::SaveGrass(SaveTarget target) {
    if (grassFileUnreadable_) {
        KeepUnreadableMapFile(sourceFolder_, targetFolder_, target, kGrassFileName);
        return;
    }
    poly::BinaryOutputArchive out(targetFolder_, kGrassFileName);
    out.GetArchive() << boost::serialization::make_nvp(
        "Grass", static_cast<const GrassMapContainer&>(grass_));
    out.Close();
}

// The picture is not essential: a failed copy is logged and the save goes on.
void GameMap::CopyMinimap() {
    try {
        if (sourceFolder_ && sourceFolder_.IsFile(kMinimapFileName)) {
            poly::CopyFile(sourceFolder_, kMinimapFileName, kMinimapFileName, targetFolder_);
        }
    } catch (const std::exception&) { debug::LogLine(L"Error copying minimap on save as"); }
}

// Writes the patch in memory under the names belonging to loadFrom, so the leaf must hold a patch.
// A patch without relief has its patch file under that name removed instead. The leaf's marks are
// left to the caller.
void GameMap::SavePatch(MapLeaf& leaf, std::uint8_t loadFrom) {
    BasePatch& patch = *leaf.Patch;
    if (patch.GetKind() != ReliefKind) {
        RemoveFileIfExists(targetFolder_, PatchCacheFileName(leaf, loadFrom));
        return;
    }
    WriteReliefFiles(targetFolder_, PatchCacheFileName(leaf, loadFrom),
                     HeightMapCacheFileName(leaf, loadFrom), patch);
}

// Turns a failed write into false and leaves the leaf's marks as they were, so it still counts as
// unsaved. On success State and LoadFrom become equal, which marks the leaf as living in its
// files.
bool GameMap::TrySavePatch(MapLeaf& leaf, std::uint8_t loadFrom) {
    try {
        SavePatch(leaf, loadFrom);
    } catch (const std::exception&) { return false; }
    leaf.LoadFrom = loadFrom;
    leaf.State = loadFrom;
    leaf.Temporary = 0;
    return true;
}

} // namespace map

// The template's body is in this source file, so other sources can link only to the versions
// instantiated here. A further archive type needs its own line.
template void map::GameMap::serialize<poly::BinaryIArchive>(poly::BinaryIArchive&, unsigned int);
template void map::GameMap::serialize<poly::BinaryOArchive>(poly::BinaryOArchive&, unsigned int);
