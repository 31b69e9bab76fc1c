/*
 * Keeps objects sorted by id in two parallel vectors. A removal only empties the entry and leaves
 * its id in place, so the binary search still works until Pack closes the gaps. SearchedIdList
 * adds a stamp that changes with the list, and reports insertions, removals and packing to its
 * grid with the old and new stamp.
 */
#include "Common/GameComponents/GameObjects/GappedIdList.h"

#include <algorithm>

namespace objects {

std::size_t GappedIdList::Insert(const GameObjectPtr& object) {
    const std::int32_t id = object->Id;
    // Objects mostly come in rising ids: such a one goes to the end without a search.
    const auto place = ids_.empty() || ids_.back() < id
                           ? ids_.end()
                           : std::lower_bound(ids_.begin(), ids_.end(), id);
    // The id of an emptied entry still counts as taken, which is why SearchedIdList packs before
    // it inserts.
    if (place != ids_.end() && *place == id) return kNone;
    const auto index = static_cast<std::size_t>(place - ids_.begin());
    ids_.insert(place, id);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), object);
    return index;
}

std::size_t GappedIdList::Empty(const GameObject& object) {
    const auto place = std::lower_bound(ids_.begin(), ids_.end(), object.Id);
    if (place == ids_.end() || *place != object.Id) return kNone;
    const auto index = static_cast<std::size_t>(place - ids_.begin());
    // Another object with the same id does not empty the entry.
    if (entries_[index].get() != &object) return kNone;
    entries_[index].reset();
    ++gaps_;
    return index;
}

const std::vector<std::size_t>& GappedIdList::Pack() {
    packed_.clear();
    if (gaps_ == 0) return packed_;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i]) {
            packed_.push_back(i);
            continue;
        }
        ids_[kept] = ids_[i];
        entries_[kept++] = std::move(entries_[i]);
    }
    entries_.resize(kept);
    ids_.resize(kept);
    gaps_ = 0;
    // Reported from the back: with entries A, gap, C, gap the result is 3, 1, so erasing at one
    // index does not shift those still to come.
    std::reverse(packed_.begin(), packed_.end());
    return packed_;
}

std::vector<GameObjectPtr> GappedIdList::Take() {
    // Packing first keeps null entries out of the result and resets the gap count.
    Pack();
    std::vector<GameObjectPtr> taken;
    taken.swap(entries_);
    ids_.clear();
    return taken;
}

bool SearchedIdList::Insert(const GameObjectPtr& object) {
    if (items_.GapCount() > 0) Pack();
    const std::size_t index = items_.Insert(object);
    if (index == GappedIdList::kNone) return false;
    const std::uint64_t before = stamp_;
    stamp_ = NewListStamp();
    grid_.ListInserted(items_.Entries(), index, before, stamp_);
    return true;
}

bool SearchedIdList::Erase(const GameObject& object) {
    const std::size_t index = items_.Empty(object);
    if (index == GappedIdList::kNone) return false;
    const std::uint64_t before = stamp_;
    stamp_ = NewListStamp();
    grid_.ListEmptied(items_.Entries(), index, &object, before, stamp_);
    if (items_.WorthPacking()) Pack();
    return true;
}

void SearchedIdList::Pack() const {
    const std::uint64_t before = stamp_;
    const std::vector<std::size_t>& gaps = items_.Pack();
    // Nothing moved, so the stamp stays as it is.
    if (gaps.empty()) return;
    stamp_ = NewListStamp();
    grid_.ListPacked(items_.Entries(), gaps, before, stamp_);
}

std::vector<GameObjectPtr> SearchedIdList::Take() {
    stamp_ = NewListStamp();
    return items_.Take();
}

} // namespace objects
