#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/MapObject.h"

namespace map {

// A rectangle of the ground plane, bounds included.
struct GroundRect {
    float MinX = 0.0f;
    float MinZ = 0.0f;
    float MaxX = 0.0f;
    float MaxZ = 0.0f;

    static GroundRect Of(const math::box& box);
    // Grown to take in the square of half size half around (x, z).
    void Include(float x, float z, float half);
    void Grow(float margin);
    bool Overlaps(const GroundRect& other) const;
    // The ground track of the segment from (x0, z0) to (x1, z1) meets the rectangle.
    bool MeetsTrack(float x0, float z0, float x1, float z1) const;
};

// The fogged objects by place: one bucket per object leaf square, holding the objects whose
// ground rectangles reach into it, and one overflow bucket for rectangles not wholly on the map
// or wider than a few leaves. Fogged objects move, come and go all the time, so they stay out
// of the object leaves, whose vertical extents they would keep stretching; the buckets ignore
// heights, so a shell high above the ground is found like a unit on it. Each object's
// rectangle is kept too, so that a query passes on only the objects that may meet it, however
// crowded the buckets.
//
// The map's fogged-object set holds the references; the buckets only point at its objects.
class FoggedBuckets {
public:
    // An object found: with the key of its place in the fogged set.
    struct Entry {
        MapObject* Object;
        std::int32_t Category;
        std::int32_t Id;
    };
    using EntryList = std::vector<Entry>;

    // Buckets for a square cut into perSide x perSide leaves, all empty.
    void Reset(const math::box& square, std::int32_t perSide);
    // No objects; the buckets stay.
    void Clear();

    // Room for count more objects, so that placing a whole list moves nothing.
    void Reserve(std::size_t count);
    // Puts the object under the rectangle, out of the buckets it was in before.
    void Place(MapObject& object, const GroundRect& rect);
    // Places the object when it is held already; false, changing nothing, when it is not.
    bool Move(MapObject& object, const GroundRect& rect);
    void Remove(const MapObject& object);
    bool Contains(const MapObject& object) const { return FindSlot(object) >= 0; }
    std::size_t GetSize() const { return slots_.size(); }

    // The objects whose rectangles meet the rectangle, each once, in the fogged set's order (by
    // category, then id). False, collecting nothing, when the rectangle spans so much of the
    // map that a walk of the whole set costs less.
    bool CollectUnder(const GroundRect& rect, EntryList& out) const;
    // The same for the objects whose rectangles, grown by the margin, meet a segment's ground
    // track.
    bool CollectAlong(const math::vec3& from, const math::vec3& to, float margin,
                      EntryList& out) const;

private:
    // Leaf columns and rows x0..x1, z0..z1; x0 < 0 for the overflow.
    struct Span {
        std::int32_t X0 = -1;
        std::int32_t Z0 = 0;
        std::int32_t X1 = -1;
        std::int32_t Z1 = 0;
        bool IsOverflow() const { return X0 < 0; }
        bool operator==(const Span& o) const {
            return X0 == o.X0 && Z0 == o.Z0 && X1 == o.X1 && Z1 == o.Z1;
        }
    };
    // One held object; the buckets list record slots.
    struct Record {
        MapObject* Object = nullptr;
        std::int32_t Category = 0;
        std::int32_t Id = 0;
        GroundRect Rect;
        Span Leaves;
    };
    using SlotList = std::vector<std::int32_t>;

    // The object's slot, -1 when it is not held: its hint when that holds, else the table.
    std::int32_t FindSlot(const MapObject& object) const;
    Span SpanOf(const GroundRect& rect) const;
    std::int32_t Column(float x) const;
    std::int32_t Row(float z) const;
    SlotList& Bucket(std::int32_t column, std::int32_t row) {
        return buckets_[static_cast<std::size_t>(row * perSide_ + column)];
    }
    const SlotList& Bucket(std::int32_t column, std::int32_t row) const {
        return buckets_[static_cast<std::size_t>(row * perSide_ + column)];
    }
    void Insert(std::int32_t slot, const Span& span);
    void Erase(std::int32_t slot, const Span& span);
    // A held slot under a new rectangle, moved between buckets only when its leaves change.
    void Replace(std::int32_t slot, const GroundRect& rect, const Span& span);
    // The query's clamped leaf range; false when it misses the map.
    bool QueryRange(const GroundRect& rect, Span& range) const;
    bool SpansMost(std::int64_t cells) const;
    // The leaf columns the segment's track crosses in a row, within the margin; false when it
    // crosses none.
    bool TrackColumns(const math::vec3& from, const math::vec3& to, float margin,
                      const GroundRect& track, std::int32_t row, Span& columns) const;
    template <class Meets>
    void AppendMeeting(const SlotList& bucket, const Meets& meets, EntryList& out) const;
    static void SortUnique(EntryList& out);

    float minX_ = 0.0f;
    float minZ_ = 0.0f;
    float maxX_ = 0.0f;
    float maxZ_ = 0.0f;
    float leafSize_ = 1.0f;
    std::int32_t perSide_ = 0;
    std::vector<SlotList> buckets_;
    SlotList overflow_;
    std::vector<Record> records_;
    SlotList freeSlots_;
    std::unordered_map<const MapObject*, std::int32_t> slots_;
};

} // namespace map
