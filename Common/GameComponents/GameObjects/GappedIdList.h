#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/PlacementGrid.h"

namespace objects {

// A list of objects sorted by id from which an object leaves in a binary search: its entry is
// emptied (the object let go of at once) and keeps the id beside it, rather than the list's tail
// moving down. The gaps go in one pass (Pack), which the owner calls before reading the list
// whole or inserting, and once a quarter of it is empty. A placement grid over the entries
// follows both steps (PlacementGrid::ListEmptied, ListPacked) and skips the gaps.
class GappedIdList {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The entries in id order; an emptied one is null.
    const std::vector<GameObjectPtr>& Entries() const { return entries_; }
    std::size_t GapCount() const { return gaps_; }
    bool WorthPacking() const { return gaps_ > entries_.size() / 4 + 16; }

    // Inserts the object at its place, unless an object of its id is listed: its index, or kNone.
    // The list must hold no gap.
    std::size_t Insert(const GameObjectPtr& object);
    // Empties the object's entry: its index, or kNone when the object is not listed.
    std::size_t Empty(const GameObject& object);
    // Takes the gaps out: their indices as they were, from the last to the first.
    const std::vector<std::size_t>& Pack();
    // The listed objects, the list left empty.
    std::vector<GameObjectPtr> Take();

private:
    std::vector<GameObjectPtr> entries_;
    std::vector<std::int32_t> ids_;
    std::size_t gaps_ = 0;
    std::vector<std::size_t> packed_;
};

// A gapped list with the stamp of its every change and the placement grid that follows it: the
// players' object and known-mine lists. Read whole, it is packed first (so that the reference
// stays valid until the list changes); searched near a place, it is not.
class SearchedIdList {
public:
    const std::vector<GameObjectPtr>& Get() const {
        if (items_.GapCount() > 0) Pack();
        return items_.Entries();
    }
    // As InsertById and EraseById.
    bool Insert(const GameObjectPtr& object);
    bool Erase(const GameObject& object);
    std::vector<GameObjectPtr> Take();

    template <class Visit>
    void ForEachNear(const math::vec3& centre, float radius, Visit&& visit) const {
        grid_.ForEachNear(items_.Entries(), stamp_, centre, radius, false, visit);
    }

private:
    void Pack() const;

    mutable GappedIdList items_;
    // New with every change of the list.
    mutable std::uint64_t stamp_ = NewListStamp();
    mutable PlacementGrid grid_{PlacementGrid::NullEntries::AreGaps};
};

} // namespace objects
