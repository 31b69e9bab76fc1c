/*
 * Maps between list positions and stable keys while a list is edited. Until the first edit a key
 * equals its index and no tables exist; Insert and Erase then lay the tree and update it together
 * with the per-slot key lists and the size. Lookups by index descend the tree to a slot and pick
 * the key there, while lookups by key sum the slots before it.
 */
#include "Common/GameComponents/GameObjects/EditedListOrder.h"

#include <algorithm>

namespace objects {

void EditedListOrder::Reset(std::size_t count) {
    readCount_ = count;
    size_ = count;
    edited_ = false;
    tree_.clear();
    readListed_.clear();
    inserted_.clear();
    insertedSlot_.clear();
}

// Linear build: each node passes its finished sum to its parent. Three read entries give nodes 1,
// 2, 1, 3, the last slot being empty.
void EditedListOrder::LayTree() {
    edited_ = true;
    readListed_.assign(readCount_, 1);
    const std::size_t slots = readCount_ + 1;
    tree_.assign(slots + 1, 0);
    for (std::size_t i = 1; i <= slots; ++i) {
        if (i <= readCount_) tree_[i] += 1;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= slots) tree_[parent] += tree_[i];
    }
}

std::size_t EditedListOrder::EntriesBefore(std::size_t slots) const {
    std::int64_t sum = 0;
    // Clears the lowest set bit each round: for 3 slots it adds nodes 3 and 2.
    for (std::size_t i = slots; i > 0; i &= i - 1)
        sum += tree_[i];
    return static_cast<std::size_t>(sum);
}

void EditedListOrder::AddToSlot(std::size_t slot, std::int32_t by) {
    for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += by;
}

void EditedListOrder::Find(std::size_t index, std::size_t& slot, std::size_t& within) const {
    // The most slots whose entries all lie before the index.
    std::size_t position = 0;
    std::size_t rest = index;
    std::size_t step = 1;
    while (step * 2 < tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        const std::size_t next = position + step;
        // Equality moves on too, so emptied slots are skipped: with read entry 1 of 3 erased,
        // index 1 lands in slot 2.
        if (next < tree_.size() && static_cast<std::size_t>(tree_[next]) <= rest) {
            position = next;
            rest -= static_cast<std::size_t>(tree_[next]);
        }
    }
    slot = position;
    within = rest;
}

std::int32_t EditedListOrder::Insert(std::size_t index) {
    if (!edited_) LayTree();
    std::size_t slot = readCount_;
    std::size_t within = 0;
    if (index < size_) {
        Find(index, slot, within);
    } else {
        // Appending bypasses Find, which for an index equal to the size would run past the last
        // slot.
        const auto last = inserted_.find(static_cast<std::int32_t>(readCount_));
        within = last != inserted_.end() ? last->second.size() : 0;
    }
    // Before the entry now at the index: among the slot's insertions, or last of them, just
    // before its read entry.
    const auto key = static_cast<std::int32_t>(readCount_ + insertedSlot_.size());
    std::vector<std::int32_t>& keys = inserted_[static_cast<std::int32_t>(slot)];
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(within), key);
    // Erase leaves this record in place, so its size keeps growing and no key is reused before a
    // reset.
    insertedSlot_.push_back(static_cast<std::int32_t>(slot));
    AddToSlot(slot, 1);
    ++size_;
    return key;
}

std::int32_t EditedListOrder::KeyIn(std::size_t slot, std::size_t within, bool& inserted) const {
    const auto found = inserted_.find(static_cast<std::int32_t>(slot));
    inserted = found != inserted_.end() && within < found->second.size();
    return inserted ? found->second[within] : static_cast<std::int32_t>(slot);
}

std::int32_t EditedListOrder::KeyAt(std::size_t index) const {
    if (!edited_) return static_cast<std::int32_t>(index);
    std::size_t slot = 0;
    std::size_t within = 0;
    Find(index, slot, within);
    bool inserted = false;
    return KeyIn(slot, within, inserted);
}

std::int32_t EditedListOrder::Erase(std::size_t index) {
    if (!edited_) LayTree();
    std::size_t slot = 0;
    std::size_t within = 0;
    Find(index, slot, within);
    bool inserted = false;
    const std::int32_t key = KeyIn(slot, within, inserted);
    if (inserted) {
        std::vector<std::int32_t>& keys = inserted_[static_cast<std::int32_t>(slot)];
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(within));
        // The reference into the map is dead after this.
        if (keys.empty()) inserted_.erase(static_cast<std::int32_t>(slot));
    } else {
        // The slot itself stays, so entries inserted before the erased one keep their place and
        // key.
        readListed_[slot] = 0;
    }
    AddToSlot(slot, -1);
    --size_;
    return key;
}

std::size_t EditedListOrder::IndexOf(std::int32_t key) const {
    if (!edited_) return static_cast<std::size_t>(key);
    const auto at = static_cast<std::size_t>(key);
    // A read entry comes last in its slot.
    if (at < readCount_) return EntriesBefore(at + 1) - 1;
    // With three read entries, an insertion at index 1 gets key 3 in slot 1; one entry lies before
    // that slot, so the index is 1 again.
    const auto slot = static_cast<std::size_t>(insertedSlot_[at - readCount_]);
    const std::vector<std::int32_t>& keys = inserted_.at(static_cast<std::int32_t>(slot));
    return EntriesBefore(slot) +
           static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

} // namespace objects
