#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Containers/PodVector.h"
#include "Common/GameComponents/Map/Decal.h"

namespace poly {
class PolyContext;
}

namespace map {

class GameMap;
class MapRenderCache;

// Whether the leaf of a decal queued for cutting is seen by a view.
enum class LeafVisibility : bool { Hidden, Visible };

// The map's ground decals: their descs by name, the decals read from the map folder, the
// decals placed while running, the list of decals per leaf that the render cache draws from,
// and the queue of decals still to be cut onto the terrain.
//
// "decals.dat": "Count", then per decal its desc name (a bare wide string) and the decal. The
// placed decals are saved after the ones read, so that a mission saved after a battle keeps its
// craters: read back, they are among the read ones.
class DecalContainer {
public:
    static constexpr const wchar_t* kFileName = L"decals.dat";
    // Two milliseconds of a frame.
    static constexpr float kDefaultPendingBudget = 0.002f;
    using DecalList = common::PodVector<Decal*>;
    using PendingList = std::list<std::pair<Decal*, std::int32_t>>;

    // The map whose leaves the decals lie on and whose terrain they are cut from.
    explicit DecalContainer(GameMap& map);
    ~DecalContainer();
    DecalContainer(const DecalContainer&) = delete;
    DecalContainer& operator=(const DecalContainer&) = delete;

    // Every ".dcd" file below "Decals/" into the desc table; unreadable ones are skipped.
    void PreloadDescs();
    // The desc of the name, read on first use. An unreadable one throws common::failure
    // "Invalid decal desc %s" and leaves no entry.
    DecalDesc& GetDesc(const std::wstring& name);
    // A new placed decal, owned here; throws what GetDesc throws.
    Decal& CreateDecal(const std::wstring& name, const math::vec3& position, float size,
                       float rotation);
    // Queues a decal for cutting; decals of visible leaves go ahead of the others.
    void AddPending(Decal& decal, std::int32_t leafIndex, LeafVisibility visibility);
    void AddToLeaf(Decal& decal, std::int32_t leafIndex);
    // The leaf's list, made empty on first use.
    DecalList& LeafDecals(std::int32_t leafIndex) { return leaves_[leafIndex]; }
    // Cuts every queued decal whose leaf a view sees now and puts it on its leaf; the others
    // stay queued in order.
    void CutVisiblePending();
    // One budgeted step over the queue, on view updates that cut nothing else: decals of
    // visible leaves first, each cut, put on its leaf and handed to the render cache (when
    // there is one) at once; the step ends after the first decal that overruns the budget, at
    // the first decal of a hidden leaf once a visible one was cut, or with the queue. A step
    // that meets a hidden leaf first still cuts it. Nothing while suspended.
    void ProcessPending(MapRenderCache* cache);
    // The time one step may take, in seconds, read through the platform's performance counter.
    void SetPendingBudget(float seconds) { budget_ = seconds; }
    float GetPendingBudget() const { return budget_; }
    // Lets the steps run, until the next Clear suspends them again. Nothing in the tool calls
    // it: there, queued decals are cut only when a view change finds their leaf visible.
    void ResumePending() { suspended_ = false; }
    // The leaf's decals into the render cache's priority buckets; nothing for a leaf without a
    // list.
    void AddLeafDecalsToCache(std::int32_t leafIndex, MapRenderCache& cache) const;

    // Reads the decals of the folder's file onto their leaves; one saved uncut (an empty mesh)
    // is queued to be cut. A missing file gives none. An entry whose desc cannot be read is
    // logged and dropped; any other error ends loading with a log line, keeps the decals read
    // before it and marks the file unreadable (see IsFileUnreadable).
    void Load(const poly::PolyContext& folder, const std::wstring& name);
    // Writes the loaded decals, then the placed ones; without any, removes the file (a failed
    // removal is ignored). Write errors pass to the caller and leave the previous file in
    // place.
    void Save(const poly::PolyContext& folder, const std::wstring& name) const;
    // Forgets descs, leaf lists and the queue, deletes every decal, suspends cutting steps (the
    // budget stays).
    void Clear();

    // The last Load found a file it could not read whole: saving must not replace it.
    bool IsFileUnreadable() const { return fileUnreadable_; }
    bool IsSuspended() const { return suspended_; }
    const std::vector<std::unique_ptr<Decal>>& GetLoaded() const { return loaded_; }
    const std::vector<std::unique_ptr<Decal>>& GetAdded() const { return added_; }
    const PendingList& GetPending() const { return pending_; }
    const std::map<std::wstring, DecalDesc>& GetDescs() const { return descs_; }

private:
    bool IsLeafVisible(std::int32_t leafIndex) const;
    // Cuts the queued decal and puts it on its leaf.
    void CutOntoLeaf(Decal& decal, std::int32_t leafIndex);
    // Reads one entry; false when loading must end. descName: the room its desc name is read
    // into, kept from entry to entry.
    template <class Archive>
    bool LoadEntry(Archive& ar, const std::wstring& fileName, std::wstring& descName);

    GameMap& map_;
    std::map<std::int32_t, DecalList> leaves_;
    std::map<std::wstring, DecalDesc> descs_;
    std::vector<std::unique_ptr<Decal>> loaded_;
    std::vector<std::unique_ptr<Decal>> added_;
    PendingList pending_;
    // Everything before it was queued for a visible leaf.
    PendingList::iterator cursor_ = pending_.end();
    // Seconds a ProcessPending step may take.
    float budget_ = kDefaultPendingBudget;
    bool suspended_ = true;
    bool fileUnreadable_ = false;
};

} // namespace map
