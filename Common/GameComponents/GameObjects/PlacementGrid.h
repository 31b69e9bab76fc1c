#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/EditedListOrder.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// The current placement of the object may have changed (its current state was written): the
// placement grids read the object again before their next answer. A note in a journal.
void NotePlacementChanged(const GameObject& object);
// Any object's place or box may have changed unnoted (a model or desc swapped, states read): the
// placement grids read their lists afresh.
void NoteAllPlacementsChanged();
// A stamp no list had before; a list takes a new one whenever it changes.
std::uint64_t NewListStamp();

// A list of objects others fill as a whole (the players' visible enemies and zenith targets): it
// reads as a vector, and every write takes a new stamp, so that a placement grid over it knows
// when to read it again.
class StampedObjectList {
public:
    using List = std::vector<GameObjectPtr>;

    StampedObjectList() = default;
    StampedObjectList(const StampedObjectList& other) : items_(other.items_) {}
    StampedObjectList& operator=(const StampedObjectList& other) { return Assign(other.items_); }
    StampedObjectList& operator=(const List& list) { return Assign(list); }
    StampedObjectList& operator=(std::initializer_list<GameObjectPtr> list) {
        return Assign(List(list));
    }

    void clear() {
        items_.clear();
        stamp_ = NewListStamp();
    }
    void push_back(const GameObjectPtr& object) {
        items_.push_back(object);
        stamp_ = NewListStamp();
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    List::const_iterator begin() const { return items_.begin(); }
    List::const_iterator end() const { return items_.end(); }
    const GameObjectPtr& operator[](std::size_t index) const { return items_[index]; }
    operator const List&() const { return items_; }
    const List& Get() const { return items_; }
    std::uint64_t GetStamp() const { return stamp_; }

private:
    StampedObjectList& Assign(const List& list) {
        items_ = list;
        stamp_ = NewListStamp();
        return *this;
    }

    List items_;
    std::uint64_t stamp_ = NewListStamp();
};

// The objects of a list by where they stand on the ground, for the searches that walk a list
// and skip every object beyond a radius: such a search visits only the objects near enough,
// in list order, and tests each as before, so it chooses what the walk of the whole list
// chose. The grid is read again from the list when the list's stamp changed, and follows the
// objects whose placements were noted meanwhile.
class PlacementGrid {
public:
    // Whether the list's null entries are entries like the others (visited by every search) or
    // the gaps of a GappedIdList, which no search visits.
    enum class NullEntries { Visited, AreGaps };
    explicit PlacementGrid(NullEntries nulls = NullEntries::Visited) : nulls_(nulls) {}

    // Calls visit(const GameObjectPtr&) in list order for every object of the list whose
    // position on the ground (with aims: whose box's centre in the world) lies within the
    // radius of the centre, for null entries and objects at no finite place, and perhaps for a
    // few more; for every object when the query is not finite or spans most of the list.
    template <class Visit>
    void ForEachNear(const std::vector<GameObjectPtr>& list, std::uint64_t stamp,
                     const math::vec3& centre, float radius, bool aims, Visit&& visit) {
        std::vector<std::int32_t> near;
        if (!Collect(list, stamp, centre, radius, aims, near)) {
            for (const GameObjectPtr& object : list)
                if (object || nulls_ == NullEntries::Visited) visit(object);
            return;
        }
        for (const std::int32_t index : near)
            visit(list[static_cast<std::size_t>(index)]);
    }

    // The list took an object at the index (ListInserted) or lost the one that was there
    // (ListErased), and its stamp went from `before` to `after`: a grid that read the list as it
    // was at `before` follows the edit in place, rather than reading the whole list again at its
    // next answer. Its entries keep their keys (EditedListOrder), so an edit costs O(log n); an
    // erased entry stays in its bucket, skipped, until the list is read again.
    void ListInserted(const std::vector<GameObjectPtr>& list, std::size_t index,
                      std::uint64_t before, std::uint64_t after);
    void ListErased(const std::vector<GameObjectPtr>& list, std::size_t index,
                    const GameObject* erased, std::uint64_t before, std::uint64_t after);
    // The same for a list of gaps: the entry at the index was emptied, its place kept
    // (ListEmptied); the gaps at the indices, from the last to the first, were taken out
    // (ListPacked).
    void ListEmptied(const std::vector<GameObjectPtr>& list, std::size_t index,
                     const GameObject* emptied, std::uint64_t before, std::uint64_t after);
    void ListPacked(const std::vector<GameObjectPtr>& list, const std::vector<std::size_t>& gaps,
                    std::uint64_t before, std::uint64_t after);

private:
    struct Entry {
        float X = 0.0f;
        float Z = 0.0f;
        // How far the box's centre lies from the position on the ground, once aims were asked.
        float AimReach = 0.0f;
        std::int32_t Bucket = 0;
        bool Moved = false;
        bool Erased = false;
    };

    // The indices, ascending; false when the whole list is to be walked. Everything else the grid
    // keeps is by key (see order_).
    bool Collect(const std::vector<GameObjectPtr>& list, std::uint64_t stamp,
                 const math::vec3& centre, float radius, bool aims, std::vector<std::int32_t>& out);
    void Rebuild(const std::vector<GameObjectPtr>& list, std::uint64_t stamp);
    void CatchUp(const std::vector<GameObjectPtr>& list);
    void MeasureAims(const std::vector<GameObjectPtr>& list);
    // The entry's place and bucket from its object.
    void Read(Entry& entry, const GameObject* object) const;
    // The entry read again, its aim too once aims were asked, and moved out of its bucket.
    void ReadMoved(std::int32_t key, const GameObject* object);
    // Every listed object's keys, for the journal's notes.
    void IndexObjects(const std::vector<GameObjectPtr>& list);
    // The entry is skipped from now on, and its key leaves its object's keys.
    void Forget(std::int32_t key, const GameObject* object);
    // Whether an edit of the list at `before`, of that many objects, can be followed in place.
    bool FollowsEdit(std::uint64_t before, std::size_t count) const;
    std::int32_t BucketOf(float x, float z) const;
    std::int32_t Column(float x) const;
    std::int32_t Row(float z) const;

    NullEntries nulls_;
    std::uint64_t stamp_ = 0;
    std::uint64_t generation_ = 0;
    std::size_t journalRead_ = 0;
    // List edits followed in place since the list was read.
    std::size_t edits_ = 0;
    // The list's entries by key, erased ones included, and where each key lies in the list.
    std::vector<Entry> entries_;
    EditedListOrder order_;
    // The buckets as read: the keys of bucket b are bucketed_[starts_[b] .. starts_[b + 1]); the
    // last bucket holds the objects at no finite place (and null ones).
    std::vector<std::int32_t> starts_;
    std::vector<std::int32_t> bucketed_;
    // Entries moved since, wherever their buckets are now; erased ones among them are skipped.
    std::vector<std::int32_t> moved_;
    std::size_t erasedMoved_ = 0;
    // The keys of an object, made when the journal is first read: the first, then each links to
    // the next.
    bool objectsIndexed_ = false;
    std::unordered_map<const GameObject*, std::int32_t> firstKey_;
    std::vector<std::int32_t> sameObject_;
    float minX_ = 0.0f;
    float minZ_ = 0.0f;
    float size_ = 1.0f;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    bool aimsMeasured_ = false;
    float aimReach_ = 0.0f;
};

} // namespace objects
