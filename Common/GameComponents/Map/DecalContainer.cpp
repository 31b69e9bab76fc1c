/*
 * Owns the map's decals and their descs, and takes each decal from creation or file to its leaf's
 * list. Descs sit in a map and decals behind unique_ptr, so the raw pointers held by decals, leaf
 * lists and the queue stay valid as the containers grow, until Clear. Queued decals wait in one
 * list, those of visible leaves in front of cursor_, and are cut either by a view change or in
 * timed steps. Saving writes the same sequence of name and decal that loading reads.
 */
#include "Common/GameComponents/Map/DecalContainer.h"

#include <exception>

#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapFiles.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Platform/Win32/Clock.h"

namespace map {

namespace {

constexpr const wchar_t* kDecalDescExtension = L".dcd";

// Shared by Load and LoadEntry, so an unreadable header and an unreadable entry are logged in the
// same form.
void LogDecalFileError(const std::wstring& fileName, const std::exception& error) {
    debug::Log(boost::wformat(L"Error loading %s (%s)") % fileName % DescribeError(error));
}

} // namespace

DecalContainer::DecalContainer(GameMap& map) : map_(map) {}

DecalContainer::~DecalContainer() {
    Clear();
}

void DecalContainer::PreloadDescs() {
    poly::PolyContext folder;
    try {
        const poly::PolyContext root = poly::GetFileSystem();
        if (!root.IsDirectory(DecalDesc::kFolder)) return;
        folder = root.OpenDirectory(DecalDesc::kFolder, poly::PolyContext::ExistingOnly);
        for (auto it = folder.EnumerateRecursive(); it != poly::PolyContext::EnumEnd(); ++it) {
            const poly::PolyContext::EnumValue& entry = *it;
            if (entry.isDirectory || !common::HasExtension(entry.name, kDecalDescExtension)) {
                continue;
            }
            // A desc already in the table is left alone, since decals may point to it.
            if (descs_.count(entry.name) != 0) continue;
            DecalDesc desc;
            try {
                // The entry's name is both the key and the argument of Load, so GetDesc finds the
                // desc under the name it would otherwise load.
                desc.Load(entry.name);
            } catch (const std::exception&) {
                continue; // skipped without a word; GetDesc reports it if it is ever used
            }
            descs_.emplace(entry.name, std::move(desc));
        }
    } catch (const std::exception& error) {
        // A folder that cannot be walked leaves the descs to be read on first use.
        debug::Log(boost::wformat(L"Error preloading decal descs (%s)") % DescribeError(error));
    }
}

DecalDesc& DecalContainer::GetDesc(const std::wstring& name) {
    const auto found = descs_.find(name);
    if (found != descs_.end()) return found->second;
    // Loaded outside the table, so a failure leaves no entry and a later call tries the file
    // again.
    DecalDesc desc;
    try {
        desc.Load(name);
    } catch (const std::exception&) { throw COMMON_FAILURE(L"Invalid decal desc %s") % name; }
    return descs_.emplace(name, std::move(desc)).first->second;
}

// The decal is only created and owned here; it is neither queued nor put on a leaf. The desc is
// fetched first, so a bad name throws before anything is added.
Decal& DecalContainer::CreateDecal(const std::wstring& name, const math::vec3& position, float size,
                                   float rotation) {
    const DecalDesc& desc = GetDesc(name);
    added_.push_back(std::make_unique<Decal>(&desc, position, size, rotation));
    return *added_.back();
}

void DecalContainer::AddPending(Decal& decal, std::int32_t leafIndex, LeafVisibility visibility) {
    if (visibility == LeafVisibility::Visible) {
        // Inserting before cursor_ puts the decal behind the visible ones already waiting and
        // ahead of the hidden ones: with V1, H1 queued and cursor_ at H1, adding V2 gives V1, V2,
        // H1.
        pending_.insert(cursor_, {&decal, leafIndex});
        return;
    }
    const auto added = pending_.insert(pending_.end(), {&decal, leafIndex});
    // With cursor_ at the end no hidden decal was waiting, so this one becomes the first of them
    // and later visible decals go in before it.
    if (cursor_ == pending_.end()) cursor_ = added;
}

void DecalContainer::AddToLeaf(Decal& decal, std::int32_t leafIndex) {
    leaves_[leafIndex].PushBack(&decal);
}

// An index outside the tree, such as -1, counts as hidden instead of being looked up.
bool DecalContainer::IsLeafVisible(std::int32_t leafIndex) const {
    const GameMap::PatchTree& tree = map_.GetPatchTree();
    return leafIndex >= 0 && leafIndex < tree.GetLeafCount() &&
           tree.GetLeaf(leafIndex).ViewCount != 0;
}

void DecalContainer::AddLeafDecalsToCache(std::int32_t leafIndex, MapRenderCache& cache) const {
    // Looked up with find, because operator[] would add an empty list for each leaf asked about.
    const auto found = leaves_.find(leafIndex);
    if (found != leaves_.end()) cache.AddDecalsToBuckets(found->second);
}

void DecalContainer::CutOntoLeaf(Decal& decal, std::int32_t leafIndex) {
    map_.CutDecal(decal);
    AddToLeaf(decal, leafIndex);
}

void DecalContainer::CutVisiblePending() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!IsLeafVisible(it->second)) {
            ++it;
            continue;
        }
        CutOntoLeaf(*it->first, it->second);
        it = pending_.erase(it);
    }
    // What is left belongs to hidden leaves, so the visible part of the queue is empty. The reset
    // also replaces a cursor_ whose element may just have been erased.
    cursor_ = pending_.begin();
}

// Visibility is asked again here, because the view may have changed since the decal was queued.
// The budget is checked after a cut, so a step that runs with a non-empty queue finishes at least
// one decal however small the budget is.
void DecalContainer::ProcessPending(MapRenderCache* cache) {
    if (suspended_) return;
    platform::Clock& clock = platform::GetClock();
    const std::int64_t frequency = clock.PerformanceFrequency();
    const std::int64_t start = clock.PerformanceCounter();
    bool added = false;
    while (!pending_.empty()) {
        const PendingList::iterator first = pending_.begin();
        Decal& decal = *first->first;
        const std::int32_t leafIndex = first->second;
        if (IsLeafVisible(leafIndex)) {
            CutOntoLeaf(decal, leafIndex);
            if (cache != nullptr) cache->AddDecalNow(decal);
            added = true;
        } else if (added) {
            break; // stays queued, uncut: the next step starts with it
        } else {
            // Not handed to the cache, as no view sees the leaf; the decal is drawn later through
            // its leaf's list. added stays false, so further hidden decals may follow in the same
            // step while time remains.
            CutOntoLeaf(decal, leafIndex);
        }
        // cursor_ has to step off the element before the erase, which would leave it dangling.
        if (cursor_ == first) ++cursor_;
        pending_.erase(first);
        // A counter without a frequency cannot measure the budget: one decal a step.
        if (frequency <= 0) break;
        const auto ticks = static_cast<double>(clock.PerformanceCounter() - start);
        // With a frequency of 10,000,000 and 25,000 ticks passed, 0.0025 s exceeds the default
        // 0.002 s and the step ends.
        if (ticks / static_cast<double>(frequency) > static_cast<double>(budget_)) break;
    }
    // One unlock closes all the AddDecalNow calls of the step; it is skipped when none was made.
    if (added && cache != nullptr) cache->UnlockDecalBuffers();
}

// The result says whether the archive can still be read on, not whether a decal was kept: a record
// with an unreadable desc is dropped and still gives true.
template <class Archive>
bool DecalContainer::LoadEntry(Archive& ar, const std::wstring& fileName, std::wstring& descName) {
    const DecalDesc* desc = nullptr;
    try {
        ar >> descName;
    } catch (const std::exception& error) {
        LogDecalFileError(fileName, error);
        return false;
    }
    try {
        desc = &GetDesc(descName);
    } catch (const common::exception& error) {
        // The record is still read, into a decal that is dropped, so the next ones load.
        debug::LogLine(error.GetText());
    }
    auto decal = std::make_unique<Decal>(desc);
    try {
        ar >> boost::serialization::make_nvp("Decal", *decal);
    } catch (const std::exception& error) {
        LogDecalFileError(fileName, error);
        return false;
    }
    if (desc == nullptr) return true;
    // The container takes ownership before the map is given the decal, so the reference passed on
    // already has its final address.
    loaded_.push_back(std::move(decal));
    // A decal saved before it was ever cut is cut once its leaf is seen, as when placed.
    Decal& read = *loaded_.back();
    if (read.Mesh.GetVertexBuffer().GetSize() == 0) {
        map_.QueueDecal(read);
    } else {
        map_.RegisterDecal(read);
    }
    return true;
}

// Adds to the decals already held; it does not clear them first. If the second of three entries
// cannot be read, the first stays, the third is not tried and the file is marked unreadable.
void DecalContainer::Load(const poly::PolyContext& folder, const std::wstring& name) {
    fileUnreadable_ = false;
    if (!folder.IsFile(name)) return;
    const std::wstring fileName = folder.GetFullPath(name);
    try {
        poly::BinaryInputArchive in(folder, name);
        poly::BinaryIArchive& ar = in.GetArchive();
        std::int32_t count = 0;
        ar >> boost::serialization::make_nvp("Count", count);
        std::wstring descName;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!LoadEntry(ar, fileName, descName)) {
                fileUnreadable_ = true;
                return;
            }
        }
        // A throw here also marks the file unreadable, though every counted decal has been read
        // and is kept.
        in.RequireEnd();
    } catch (const std::exception& error) {
        LogDecalFileError(fileName, error);
        fileUnreadable_ = true;
    }
}

// Does not look at fileUnreadable_ itself; the caller has to ask IsFileUnreadable before saving
// over the file.
void DecalContainer::Save(const poly::PolyContext& folder, const std::wstring& name) const {
    if (loaded_.empty() && added_.empty()) {
        try {
            RemoveFileIfExists(folder, name);
        } catch (const std::exception&) {
            // An obsolete file that stays is read as no decals' worth of harm.
        }
        return;
    }
    poly::BinaryOutputArchive out(folder, name);
    poly::BinaryOArchive& ar = out.GetArchive();
    // Two loaded and three placed decals give a count of 5, and the loop below writes them in that
    // order.
    const std::int32_t count = static_cast<std::int32_t>(loaded_.size() + added_.size());
    ar << boost::serialization::make_nvp("Count", count);
    for (const auto* decals : {&loaded_, &added_}) {
        for (const std::unique_ptr<Decal>& decal : *decals) {
            // The desc is never null here: LoadEntry drops decals without one, and CreateDecal
            // throws before making one.
            const std::wstring& descName = decal->GetDesc()->Name;
            ar << descName;
            ar << boost::serialization::make_nvp("Decal", static_cast<const Decal&>(*decal));
        }
    }
    // Reached only when every record was written; an earlier exception goes to the caller without
    // this call.
    out.Close();
}

// Ends the life of every reference and pointer given out by GetDesc, CreateDecal and the leaf
// lists. Decals outlive their descs for a moment here, which holds only as long as the Decal
// destructor does not use its desc.
void DecalContainer::Clear() {
    descs_.clear();
    leaves_.clear();
    pending_.clear();
    // The element cursor_ pointed to may be gone, and an empty queue needs it at the end for the
    // next AddPending.
    cursor_ = pending_.end();
    loaded_.clear();
    added_.clear();
    suspended_ = true;
    fileUnreadable_ = false;
}

} // namespace map
