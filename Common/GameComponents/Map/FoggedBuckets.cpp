#include "Common/GameComponents/Map/FoggedBuckets.h"

#include <algorithm>
#include <cmath>

namespace map {

namespace {

// Rectangles wider or deeper than this many leaves go to the overflow: a few wide objects
// there cost less than one entry in each of dozens of buckets.
constexpr std::int32_t kBucketsMaxSpan = 4;
// Below this the ground track of a segment is taken as a point.
constexpr float kBucketsFlatTrack = 1.0e-6f;

} // namespace

GroundRect GroundRect::Of(const math::box& box) {
    const math::vec3 low = box.GetMin();
    const math::vec3 high = box.GetMax();
    return {low.x, low.z, high.x, high.z};
}

void GroundRect::Include(float x, float z, float half) {
    MinX = std::min(MinX, x - half);
    MinZ = std::min(MinZ, z - half);
    MaxX = std::max(MaxX, x + half);
    MaxZ = std::max(MaxZ, z + half);
}

void GroundRect::Grow(float margin) {
    MinX -= margin;
    MinZ -= margin;
    MaxX += margin;
    MaxZ += margin;
}

bool GroundRect::Overlaps(const GroundRect& other) const {
    return MinX <= other.MaxX && other.MinX <= MaxX && MinZ <= other.MaxZ && other.MinZ <= MaxZ;
}

void FoggedBuckets::Reset(const math::box& square, std::int32_t perSide) {
    const math::vec3 low = square.GetMin();
    const math::vec3 high = square.GetMax();
    minX_ = low.x;
    minZ_ = low.z;
    maxX_ = high.x;
    maxZ_ = high.z;
    perSide_ = std::max(perSide, 0);
    leafSize_ = perSide_ > 0 ? (high.x - low.x) / static_cast<float>(perSide_) : 1.0f;
    buckets_.assign(static_cast<std::size_t>(perSide_) * static_cast<std::size_t>(perSide_),
                    EntryList());
    overflow_.clear();
    places_.clear();
}

void FoggedBuckets::Clear() {
    for (EntryList& bucket : buckets_)
        bucket.clear();
    overflow_.clear();
    places_.clear();
}

std::int32_t FoggedBuckets::Column(float x) const {
    const float column = std::floor((x - minX_) / leafSize_);
    return static_cast<std::int32_t>(std::clamp(column, 0.0f, static_cast<float>(perSide_ - 1)));
}

std::int32_t FoggedBuckets::Row(float z) const {
    const float row = std::floor((z - minZ_) / leafSize_);
    return static_cast<std::int32_t>(std::clamp(row, 0.0f, static_cast<float>(perSide_ - 1)));
}

FoggedBuckets::Span FoggedBuckets::SpanOf(const GroundRect& rect) const {
    Span span;
    // Written so that a rectangle with a NaN bound is not on the map either.
    const bool onMap = perSide_ > 0 && rect.MinX >= minX_ && rect.MaxX <= maxX_ &&
                       rect.MinZ >= minZ_ && rect.MaxZ <= maxZ_;
    if (!onMap) return span;
    const Span leaves{Column(rect.MinX), Row(rect.MinZ), Column(rect.MaxX), Row(rect.MaxZ)};
    if (leaves.X1 - leaves.X0 >= kBucketsMaxSpan || leaves.Z1 - leaves.Z0 >= kBucketsMaxSpan)
        return span;
    return leaves;
}

bool FoggedBuckets::QueryRange(const GroundRect& rect, Span& range) const {
    if (perSide_ == 0 ||
        !(rect.MaxX >= minX_ && rect.MinX <= maxX_ && rect.MaxZ >= minZ_ && rect.MinZ <= maxZ_))
        return false;
    range = {Column(rect.MinX), Row(rect.MinZ), Column(rect.MaxX), Row(rect.MaxZ)};
    return true;
}

bool FoggedBuckets::SpansMost(const Span& range) const {
    const std::int64_t cells =
        std::int64_t(range.X1 - range.X0 + 1) * std::int64_t(range.Z1 - range.Z0 + 1);
    return 2 * cells > std::int64_t(perSide_) * perSide_;
}

void FoggedBuckets::Insert(MapObject& object, const Span& span) {
    const Entry entry{&object, object.GetCategory(), object.GetId()};
    if (span.IsOverflow()) {
        overflow_.push_back(entry);
        return;
    }
    for (std::int32_t row = span.Z0; row <= span.Z1; ++row)
        for (std::int32_t column = span.X0; column <= span.X1; ++column)
            Bucket(column, row).push_back(entry);
}

void FoggedBuckets::Erase(const MapObject& object, const Span& span) {
    const auto take = [&object](EntryList& bucket) {
        const auto at = std::find_if(bucket.begin(), bucket.end(),
                                     [&object](const Entry& e) { return e.Object == &object; });
        if (at == bucket.end()) return;
        *at = bucket.back();
        bucket.pop_back();
    };
    if (span.IsOverflow()) {
        take(overflow_);
        return;
    }
    for (std::int32_t row = span.Z0; row <= span.Z1; ++row)
        for (std::int32_t column = span.X0; column <= span.X1; ++column)
            take(Bucket(column, row));
}

void FoggedBuckets::Place(MapObject& object, const GroundRect& rect) {
    const Span span = SpanOf(rect);
    const auto held = places_.find(&object);
    if (held == places_.end()) {
        Insert(object, span);
        places_.emplace(&object, span);
        return;
    }
    Span& old = held->second;
    if (old.X0 == span.X0 && old.Z0 == span.Z0 && old.X1 == span.X1 && old.Z1 == span.Z1) return;
    Erase(object, old);
    Insert(object, span);
    old = span;
}

bool FoggedBuckets::Move(MapObject& object, const GroundRect& rect) {
    if (!Contains(object)) return false;
    Place(object, rect);
    return true;
}

void FoggedBuckets::Remove(const MapObject& object) {
    const auto held = places_.find(&object);
    if (held == places_.end()) return;
    Erase(object, held->second);
    places_.erase(held);
}

void FoggedBuckets::AppendBucket(const EntryList& bucket, EntryList& out) {
    out.insert(out.end(), bucket.begin(), bucket.end());
}

void FoggedBuckets::SortUnique(EntryList& out) {
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.Category != b.Category) return a.Category < b.Category;
        if (a.Id != b.Id) return a.Id < b.Id;
        return a.Object < b.Object;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Entry& a, const Entry& b) { return a.Object == b.Object; }),
              out.end());
}

bool FoggedBuckets::CollectUnder(const GroundRect& rect, EntryList& out) const {
    out.clear();
    Span range;
    const bool onMap = QueryRange(rect, range);
    if (onMap && SpansMost(range)) return false;
    if (onMap) {
        for (std::int32_t row = range.Z0; row <= range.Z1; ++row)
            for (std::int32_t column = range.X0; column <= range.X1; ++column)
                AppendBucket(Bucket(column, row), out);
    }
    AppendBucket(overflow_, out);
    SortUnique(out);
    return true;
}

bool FoggedBuckets::CollectAlong(const math::vec3& from, const math::vec3& to, float margin,
                                 EntryList& out) const {
    out.clear();
    GroundRect track{std::min(from.x, to.x), std::min(from.z, to.z), std::max(from.x, to.x),
                     std::max(from.z, to.z)};
    track.Grow(margin);
    Span range;
    if (QueryRange(track, range)) {
        // Per row, the columns the track crosses within the margin: the track's x over the
        // row's band of z widened by the margin.
        std::vector<Span> rows;
        std::int64_t cells = 0;
        const float dz = to.z - from.z;
        for (std::int32_t row = range.Z0; row <= range.Z1; ++row) {
            float low = track.MinX;
            float high = track.MaxX;
            if (std::fabs(dz) > kBucketsFlatTrack) {
                const float bandLow = minZ_ + static_cast<float>(row) * leafSize_ - margin;
                const float bandHigh = bandLow + leafSize_ + 2.0f * margin;
                const auto xAt = [&](float z) {
                    const float t = std::clamp((z - from.z) / dz, 0.0f, 1.0f);
                    return from.x + t * (to.x - from.x);
                };
                const float a = xAt(bandLow);
                const float b = xAt(bandHigh);
                low = std::min(a, b) - margin;
                high = std::max(a, b) + margin;
            }
            if (high < minX_ || low > maxX_) continue;
            rows.push_back({Column(low), row, Column(high), row});
            cells += rows.back().X1 - rows.back().X0 + 1;
        }
        if (2 * cells > std::int64_t(perSide_) * perSide_) return false;
        for (const Span& span : rows)
            for (std::int32_t column = span.X0; column <= span.X1; ++column)
                AppendBucket(Bucket(column, span.Z0), out);
    }
    AppendBucket(overflow_, out);
    SortUnique(out);
    return true;
}

} // namespace map
