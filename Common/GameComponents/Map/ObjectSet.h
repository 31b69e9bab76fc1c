#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/GameComponents/Map/MapObject.h"

namespace objects {

using MapObjectList = std::vector<map::MapObjectPtr>;

// Objects in runs by category code (0..6), each run sorted by id, and all of them again by id.
// A category's run is one contiguous block, so a query for a range of categories walks one
// stretch of the vector.
class ObjectSet {
public:
    static constexpr std::int32_t kCategoryCount = 8;
    // As the first category: from the first run; as the last: to the end of the set.
    static constexpr std::int32_t kAllCategories = 9;

    // False, with nothing changed, when the object's run already holds its id, or for a
    // category that is never stored (the null object's 7, or none of 0..6).
    bool Insert(const map::MapObjectPtr& object);
    // The same as inserting each object in turn, in one sort instead of one vector insertion
    // each (which moves every later run's entries: quadratic over a loaded mission's mixed
    // categories). Gives how many were inserted.
    std::size_t InsertAll(const MapObjectList& objects);
    // False when this very object is not in its run.
    bool Remove(const map::MapObject& object);
    // The null game object for an id below 1 or one that no object of the set has.
    map::MapObjectPtr GetById(std::int32_t id) const;
    bool Contains(const map::MapObject& object) const;
    void Clear();

    bool IsEmpty() const { return objects_.empty(); }
    std::size_t GetSize() const { return objects_.size(); }
    // The objects in category runs, and by id.
    const MapObjectList& GetObjects() const { return objects_; }
    const MapObjectList& GetObjectsById() const { return byId_; }
    std::int32_t GetRunStart(std::int32_t category) const { return runStart_[category]; }

    // Whether a category lies in first..last as ForEachInCategories reads the range.
    static bool InCategories(std::int32_t first, std::int32_t last, std::int32_t category) {
        return (first < 0 || first >= kCategoryCount || category >= first) &&
               (last < 0 || last >= kCategoryCount - 1 || category <= last);
    }

    // Calls visit(MapObject&) for the objects of the categories first..last (inclusive;
    // kAllCategories, or a value outside 0..7, opens that end).
    template <class Visit>
    void ForEachInCategories(std::int32_t first, std::int32_t last, Visit&& visit) const {
        const std::size_t begin = RunBegin(first);
        const std::size_t end = RunEnd(last);
        for (std::size_t i = begin; i < end; ++i)
            visit(*objects_[i]);
    }

private:
    std::size_t RunBegin(std::int32_t category) const;
    std::size_t RunEnd(std::int32_t category) const;
    // Index in objects_ of the first entry of the run whose id is not below id.
    std::size_t FindInRun(std::int32_t category, std::int32_t id) const;

    MapObjectList objects_;
    MapObjectList byId_;
    std::array<std::int32_t, kCategoryCount> runStart_{};
};

// Adds the object to a result list kept sorted by id; an id already in the list is not added
// again.
void InsertById(MapObjectList& list, const map::MapObjectPtr& object);

} // namespace objects
