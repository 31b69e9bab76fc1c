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
};

// The fogged objects by place: one bucket per object leaf square, holding the objects whose
// ground rectangles reach into it, and one overflow bucket for rectangles not wholly on the map
// or wider than a few leaves. Fogged objects move, come and go all the time, so they stay out
// of the object leaves, whose vertical extents they would keep stretching; the buckets ignore
// heights, so a shell high above the ground is found like a unit on it.
//
// The map's fogged-object set holds the references; the buckets only point at its objects.
class FoggedBuckets {
public:
    // An object as the buckets keep it: with the key of its place in the fogged set.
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

    // Puts the object under the rectangle, out of the buckets it was in before.
    void Place(MapObject& object, const GroundRect& rect);
    // Places the object when it is held already; false, changing nothing, when it is not.
    bool Move(MapObject& object, const GroundRect& rect);
    void Remove(const MapObject& object);
    bool Contains(const MapObject& object) const { return places_.count(&object) != 0; }
    std::size_t GetSize() const { return places_.size(); }

    // The objects of the buckets under the rectangle and of the overflow, each once, in the
    // fogged set's order (by category, then id). False, collecting nothing, when the rectangle
    // spans so much of the map that a walk of the whole set costs less.
    bool CollectUnder(const GroundRect& rect, EntryList& out) const;
    // The same for the buckets under the ground track of a segment, within the margin.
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
    };

    Span SpanOf(const GroundRect& rect) const;
    std::int32_t Column(float x) const;
    std::int32_t Row(float z) const;
    EntryList& Bucket(std::int32_t column, std::int32_t row) {
        return buckets_[static_cast<std::size_t>(row * perSide_ + column)];
    }
    const EntryList& Bucket(std::int32_t column, std::int32_t row) const {
        return buckets_[static_cast<std::size_t>(row * perSide_ + column)];
    }
    void Insert(MapObject& object, const Span& span);
    void Erase(const MapObject& object, const Span& span);
    // The query's clamped leaf range; false when it misses the map.
    bool QueryRange(const GroundRect& rect, Span& range) const;
    bool SpansMost(const Span& range) const;
    static void AppendBucket(const EntryList& bucket, EntryList& out);
    static void SortUnique(EntryList& out);

    float minX_ = 0.0f;
    float minZ_ = 0.0f;
    float maxX_ = 0.0f;
    float maxZ_ = 0.0f;
    float leafSize_ = 1.0f;
    std::int32_t perSide_ = 0;
    std::vector<EntryList> buckets_;
    EntryList overflow_;
    std::unordered_map<const MapObject*, Span> places_;
};

} // namespace map
