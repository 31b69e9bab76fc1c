#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace objects {

// The order of a list read as `count` entries and then edited in place, entry by entry: each
// entry keeps a key for as long as it is listed (0..count-1 as read, then count, count+1, ... in
// the order of insertion), so that what an index over the list keeps by key need not move when
// the list's later entries shift. The index of a key and the key at an index are found in
// O(log n) through a Fenwick tree of how many entries lie in each slot (slot r: the entries
// inserted just before read entry r, then r itself; slot count: those inserted after the last);
// the tree is laid only at the first edit after a reset.
class EditedListOrder {
public:
    // The list as read: key i at index i.
    void Reset(std::size_t count);
    // The number of entries listed now.
    std::size_t Size() const { return size_; }
    // Whether the list was edited since it was read (else every key is its index).
    bool IsEdited() const { return edited_; }

    // A new key for an entry inserted at the index (0..Size()), the later entries moved up.
    std::int32_t Insert(std::size_t index);
    // The key of the entry at the index (below Size()), which leaves the list.
    std::int32_t Erase(std::size_t index);
    // The index of a listed key, and the key at an index (below Size()).
    std::size_t IndexOf(std::int32_t key) const;
    std::int32_t KeyAt(std::size_t index) const;

    // Calls visit(key, index) for every listed entry in list order.
    template <class Visit>
    void ForEachInOrder(Visit&& visit) const {
        if (!edited_) {
            for (std::size_t i = 0; i < size_; ++i)
                visit(static_cast<std::int32_t>(i), i);
            return;
        }
        std::size_t index = 0;
        for (std::size_t slot = 0; slot <= readCount_; ++slot) {
            if (!inserted_.empty()) {
                const auto found = inserted_.find(static_cast<std::int32_t>(slot));
                if (found != inserted_.end())
                    for (const std::int32_t key : found->second)
                        visit(key, index++);
            }
            if (slot < readCount_ && readListed_[slot])
                visit(static_cast<std::int32_t>(slot), index++);
        }
    }

private:
    void LayTree();
    // The entries in slots 0..slots-1.
    std::size_t EntriesBefore(std::size_t slots) const;
    void AddToSlot(std::size_t slot, std::int32_t by);
    // The slot holding the entry at the index (below Size()) and its place within the slot.
    void Find(std::size_t index, std::size_t& slot, std::size_t& within) const;
    // The key at that place, and whether it is one inserted since the list was read.
    std::int32_t KeyIn(std::size_t slot, std::size_t within, bool& inserted) const;

    std::size_t readCount_ = 0;
    std::size_t size_ = 0;
    bool edited_ = false;
    // Fenwick tree over the readCount_ + 1 slots, 1-based.
    std::vector<std::int32_t> tree_;
    std::vector<std::uint8_t> readListed_;
    // Per slot with insertions, their keys in list order; per inserted key, its slot.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> inserted_;
    std::vector<std::int32_t> insertedSlot_;
};

} // namespace objects
