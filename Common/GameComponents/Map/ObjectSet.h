#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/GameComponents/Map/MapObject.h"

namespace objects {

using MapObjectList = std::vector<map::MapObjectPtr>;

// Objects in runs by category code (0..6), each run sorted by id, and all of them again by id.
// The runs lie one after another in one vector, each with the ids beside its objects, so that a
// search reads no object and a query for a range of categories walks one stretch of memory. A
// large set leaves room behind each run, so that an object coming or going moves only the
// entries of its run that follow it (none for the newest object, whose id is the largest): the
// all-objects set of a large mission changes every tick. An object going leaves an empty slot
// with its id in its run and in the id order, found again by the binary searches: a run is
// packed once a third of it is empty, the id order when it is asked for or a third of it is
// empty, so that removals cost no shift of the whole set. The whole set in run order is put
// together when it is asked for.
class ObjectSet {
public:
    static constexpr std::int32_t kCategoryCount = 8;
    // As the first category: from the first run; as the last: to the end of the set.
    static constexpr std::int32_t kAllCategories = 9;

    // False, with nothing changed, when the object's run already holds its id, or for a
    // category that is never stored (the null object's 7, or none of 0..6).
    bool Insert(const map::MapObjectPtr& object);
    // The same as inserting each object in turn, in one sort instead of one insertion each.
    // Gives how many were inserted.
    std::size_t InsertAll(const MapObjectList& objects);
    // False when this very object is not in its run.
    bool Remove(const map::MapObject& object);
    // The null game object for an id below 1 or one that no object of the set has.
    map::MapObjectPtr GetById(std::int32_t id) const;
    bool Contains(const map::MapObject& object) const;
    void Clear();

    bool IsEmpty() const { return GetSize() == 0; }
    std::size_t GetSize() const { return byId_.size() - emptyById_; }
    // The objects in category runs, and by id (each valid until the set changes).
    const MapObjectList& GetObjects() const;
    const MapObjectList& GetObjectsById() const;
    std::int32_t GetRunStart(std::int32_t category) const;

    // A bit (1 << category) for each category whose run holds an object.
    std::uint8_t GetCategoryBits() const {
        std::uint8_t bits = 0;
        for (std::int32_t category = 0; category < kStoredCategories; ++category)
            if (live_[category] > 0) bits |= std::uint8_t(1u << category);
        return bits;
    }
    // The bits of the stored categories that lie in first..last.
    static std::uint8_t CategoryBits(std::int32_t first, std::int32_t last) {
        std::uint8_t bits = 0;
        for (std::int32_t category = 0; category < kStoredCategories; ++category)
            if (InCategories(first, last, category)) bits |= std::uint8_t(1u << category);
        return bits;
    }

    // Whether a category lies in first..last as ForEachInCategories reads the range.
    static bool InCategories(std::int32_t first, std::int32_t last, std::int32_t category) {
        return (first < 0 || first >= kCategoryCount || category >= first) &&
               (last < 0 || last >= kCategoryCount - 1 || category <= last);
    }

    // Calls visit(MapObject&) for the objects of the categories first..last (inclusive;
    // kAllCategories, or a value outside 0..7, opens that end), in run order.
    template <class Visit>
    void ForEachInCategories(std::int32_t first, std::int32_t last, Visit&& visit) const {
        for (std::int32_t category = 0; category < kStoredCategories; ++category) {
            if (!InCategories(first, last, category)) continue;
            for (std::uint32_t i = begin_[category]; i < end_[category]; ++i)
                if (slots_[i].Object) visit(*slots_[i].Object);
        }
    }

private:
    static constexpr std::int32_t kStoredCategories = kCategoryCount - 1;
    struct Slot {
        std::int32_t Id = 0;
        map::MapObjectPtr Object;
    };
    using Bounds = std::array<std::uint32_t, kStoredCategories>;

    // Where the run's free room ends: the next run's first slot, or the end of the vector.
    std::size_t RoomEnd(std::int32_t category) const {
        return category + 1 < kStoredCategories ? begin_[category + 1] : slots_.size();
    }
    // The first slot of the run whose id is not below id.
    std::size_t FindInRun(std::int32_t category, std::int32_t id) const;
    // The slot placed at `at` of the run, the later ones moved up.
    void InsertSlot(std::int32_t category, std::size_t at, Slot slot);
    // At least one free slot behind the run.
    void MakeRoom(std::int32_t category);
    // The run without its emptied slots.
    void PackRun(std::int32_t category);
    // The id order without its emptied entries.
    void PackById() const;
    void MarkChanged();

    // Run k is slots_[begin_[k], end_[k]), of which live_[k] hold objects (the others keep the id
    // of the object that left); the slots from there to RoomEnd(k) are free.
    std::vector<Slot> slots_;
    Bounds begin_{};
    Bounds end_{};
    Bounds live_{};
    // In id order; an emptied entry is null and keeps its id.
    mutable MapObjectList byId_;
    mutable std::vector<std::int32_t> byIdKeys_;
    mutable std::size_t emptyById_ = 0;
    // The runs one after another, made again after a change when asked for.
    mutable MapObjectList objects_;
    mutable bool objectsStale_ = false;
};

// Adds the object to a result list kept sorted by id; an id already in the list is not added
// again.
void InsertById(MapObjectList& list, const map::MapObjectPtr& object);

} // namespace objects
