/*
 * Indexes fogged map objects on a ground grid and finds those under a rectangle or along a
 * segment. A held object has one record with its rectangle and leaf span, and the record's slot
 * number is listed in each bucket of that span or else in the overflow. Place, Move and Remove
 * keep records, buckets and slot table in step; Reset sizes the grid beforehand. Queries gather
 * slots from the buckets they touch and from the overflow, test the kept rectangles, then sort and
 * remove duplicates. A false result leaves the caller to walk the whole set.
 */
#include "Common/GameComponents/Map/FoggedBuckets.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// Only widens what is there: a default rectangle is the point (0, 0), which would stay included,
// so start from a real one.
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

bool GroundRect::MeetsTrack(float x0, float z0, float x1, float z1) const {
    // The part of the segment (0..1) within each slab of the rectangle.
    float enter = 0.0f;
    float leave = 1.0f;
    // Each axis narrows the shared enter..leave interval, and the track meets the rectangle while
    // something of it is left. From x = -2 to 6 against 0..4, delta is 8 and the interval becomes
    // 0.25..0.75; the z axis must then overlap that.
    const auto clip = [&](float start, float end, float low, float high) {
        const float delta = end - start;
        // With hardly any movement on this axis the division would blow up, so the start alone
        // decides and the interval stays as it was.
        if (std::fabs(delta) <= kBucketsFlatTrack) return start >= low && start <= high;
        float a = (low - start) / delta;
        float b = (high - start) / delta;
        // A track running towards lower coordinates meets the high bound first.
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        return enter <= leave;
    };
    return clip(x0, x1, MinX, MaxX) && clip(z0, z1, MinZ, MaxZ);
}

void FoggedBuckets::Reset(const math::box& square, std::int32_t perSide) {
    const math::vec3 low = square.GetMin();
    const math::vec3 high = square.GetMax();
    minX_ = low.x;
    minZ_ = low.z;
    maxX_ = high.x;
    maxZ_ = high.z;
    perSide_ = std::max(perSide, 0);
    // The x extent sets the leaf size for both axes, so the box has to be square in plan. With no
    // leaves, 1 stands in to avoid dividing by zero, and everything placed goes to the overflow.
    leafSize_ = perSide_ > 0 ? (high.x - low.x) / static_cast<float>(perSide_) : 1.0f;
    buckets_.assign(static_cast<std::size_t>(perSide_) * static_cast<std::size_t>(perSide_),
                    SlotList());
    Clear();
}

// Slot hints stored in the objects are not reset here; FindSlot copes by checking a hint against
// the records.
void FoggedBuckets::Clear() {
    for (SlotList& bucket : buckets_)
        bucket.clear();
    overflow_.clear();
    records_.clear();
    freeSlots_.clear();
    slots_.clear();
}

std::int32_t FoggedBuckets::Column(float x) const {
    const float column = std::floor((x - minX_) / leafSize_);
    // The far edge belongs to the last leaf: with minX_ 0, leaves of 32 and 4 per side, x = 128
    // gives 4, clamped to 3. Clamping before the conversion keeps distant values within the
    // integer's range. Callers make sure perSide_ is above zero, as the bounds would otherwise be
    // reversed.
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
    // A default Span has X0 = -1, which means the overflow.
    if (!onMap) return span;
    const Span leaves{Column(rect.MinX), Row(rect.MinZ), Column(rect.MaxX), Row(rect.MaxZ)};
    // The difference is one less than the number of leaves: columns 2..5 are four and stay in
    // buckets, 2..6 are five and go to the overflow.
    if (leaves.X1 - leaves.X0 >= kBucketsMaxSpan || leaves.Z1 - leaves.Z0 >= kBucketsMaxSpan)
        return span;
    return leaves;
}

bool FoggedBuckets::QueryRange(const GroundRect& rect, Span& range) const {
    // Touching the map is enough here, while SpanOf wants the rectangle wholly on it. The negated
    // test also turns away NaN bounds before they reach Column and Row.
    if (perSide_ == 0 ||
        !(rect.MaxX >= minX_ && rect.MinX <= maxX_ && rect.MaxZ >= minZ_ && rect.MinZ <= maxZ_))
        return false;
    range = {Column(rect.MinX), Row(rect.MinZ), Column(rect.MaxX), Row(rect.MaxZ)};
    return true;
}

bool FoggedBuckets::SpansMost(std::int64_t cells) const {
    // True above half the grid: of 8 x 8 leaves, 32 cells still pass as a query and 33 do not. The
    // 64-bit product cannot overflow.
    return 2 * cells > std::int64_t(perSide_) * perSide_;
}

void FoggedBuckets::Insert(std::int32_t slot, const Span& span) {
    if (span.IsOverflow()) {
        overflow_.push_back(slot);
        return;
    }
    for (std::int32_t row = span.Z0; row <= span.Z1; ++row)
        for (std::int32_t column = span.X0; column <= span.X1; ++column)
            Bucket(column, row).push_back(slot);
}

// The span must be the one the slot was inserted with, or entries stay behind in other buckets.
// Filling the gap from the back changes the bucket's order, which is harmless because queries sort
// their results.
void FoggedBuckets::Erase(std::int32_t slot, const Span& span) {
    const auto take = [slot](SlotList& bucket) {
        const auto at = std::find(bucket.begin(), bucket.end(), slot);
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

void FoggedBuckets::Reserve(std::size_t count) {
    records_.reserve(records_.size() + count);
    slots_.reserve(slots_.size() + count);
}

std::int32_t FoggedBuckets::FindSlot(const MapObject& object) const {
    const std::int32_t hint = object.GetFoggedSlotHint();
    // A hint may be out of date after Clear or once its slot was reused, so it counts only if the
    // record there points at this very object. A freed record holds null and never matches.
    if (hint >= 0 && static_cast<std::size_t>(hint) < records_.size() &&
        records_[static_cast<std::size_t>(hint)].Object == &object)
        return hint;
    const auto held = slots_.find(&object);
    return held == slots_.end() ? -1 : held->second;
}

void FoggedBuckets::Place(MapObject& object, const GroundRect& rect) {
    const Span span = SpanOf(rect);
    const std::int32_t held = FindSlot(object);
    if (held < 0) {
        std::int32_t slot = 0;
        // Freed slots are reused and records are never compacted, because the buckets refer to
        // records by index.
        if (freeSlots_.empty()) {
            slot = static_cast<std::int32_t>(records_.size());
            records_.emplace_back();
        } else {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        }
        // Category and id are copied at this point only. Replace leaves them alone, so an object
        // whose key changes has to be removed and placed again to sort correctly.
        records_[static_cast<std::size_t>(slot)] = {&object, object.GetCategory(), object.GetId(),
                                                    rect, span};
        Insert(slot, span);
        slots_.emplace(&object, slot);
        object.SetFoggedSlotHint(slot);
        return;
    }
    Replace(held, rect, span);
}

bool FoggedBuckets::Move(MapObject& object, const GroundRect& rect) {
    const std::int32_t held = FindSlot(object);
    if (held < 0) return false;
    Replace(held, rect, SpanOf(rect));
    return true;
}

void FoggedBuckets::Replace(std::int32_t slot, const GroundRect& rect, const Span& span) {
    Record& record = records_[static_cast<std::size_t>(slot)];
    // Stored even when the leaves stay the same, since queries test this rectangle and not just
    // the buckets.
    record.Rect = rect;
    if (record.Leaves == span) return;
    // The old span is needed to find the old entries, so Leaves is overwritten last.
    Erase(slot, record.Leaves);
    Insert(slot, span);
    record.Leaves = span;
}

void FoggedBuckets::Remove(const MapObject& object) {
    const std::int32_t slot = FindSlot(object);
    if (slot < 0) return;
    // Bucket entries go first, while the record still knows its leaves. Blanking the record then
    // keeps the object's remaining hint from matching, and only after that is the slot free for
    // reuse.
    Erase(slot, records_[static_cast<std::size_t>(slot)].Leaves);
    records_[static_cast<std::size_t>(slot)] = Record();
    freeSlots_.push_back(slot);
    slots_.erase(&object);
}

template <class Meets>
void FoggedBuckets::AppendMeeting(const SlotList& bucket, const Meets& meets,
                                  EntryList& out) const {
    for (const std::int32_t slot : bucket) {
        const Record& record = records_[static_cast<std::size_t>(slot)];
        if (meets(record.Rect)) out.push_back({record.Object, record.Category, record.Id});
    }
}

void FoggedBuckets::SortUnique(EntryList& out) {
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.Category != b.Category) return a.Category < b.Category;
        if (a.Id != b.Id) return a.Id < b.Id;
        // Comparing the objects last keeps copies of one object side by side even if two objects
        // share category and id; std::unique removes only neighbours.
        return a.Object < b.Object;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Entry& a, const Entry& b) { return a.Object == b.Object; }),
              out.end());
}

bool FoggedBuckets::CollectUnder(const GroundRect& rect, EntryList& out) const {
    out.clear();
    const auto meets = [&rect](const GroundRect& held) { return held.Overlaps(rect); };
    Span range;
    const bool onMap = QueryRange(rect, range);
    if (onMap) {
        // Decided before anything is appended, so a false result comes with an empty list.
        if (SpansMost(std::int64_t(range.X1 - range.X0 + 1) * (range.Z1 - range.Z0 + 1)))
            return false;
        for (std::int32_t row = range.Z0; row <= range.Z1; ++row)
            for (std::int32_t column = range.X0; column <= range.X1; ++column)
                AppendMeeting(Bucket(column, row), meets, out);
    }
    // Searched even if the query misses the map, because objects lying partly or wholly outside it
    // are held here.
    AppendMeeting(overflow_, meets, out);
    SortUnique(out);
    return true;
}

bool FoggedBuckets::TrackColumns(const math::vec3& from, const math::vec3& to, float margin,
                                 const GroundRect& track, std::int32_t row, Span& columns) const {
    // The track's x over the row's band of z, both widened by the margin.
    float low = track.MinX;
    float high = track.MaxX;
    const float dz = to.z - from.z;
    if (std::fabs(dz) > kBucketsFlatTrack) {
        // With minZ_ 0, leaves of 32 and margin 2, row 1 covers z 30..66. A track from (0, 0) to
        // (100, 100) has x 30..66 there, widened to 28..68, which gives columns 0..2.
        const float bandLow = minZ_ + static_cast<float>(row) * leafSize_ - margin;
        const float bandHigh = bandLow + leafSize_ + 2.0f * margin;
        const auto xAt = [&](float z) {
            // Clamping keeps x between the segment's ends where the band reaches beyond them.
            const float t = std::clamp((z - from.z) / dz, 0.0f, 1.0f);
            return from.x + t * (to.x - from.x);
        };
        const float a = xAt(bandLow);
        const float b = xAt(bandHigh);
        low = std::min(a, b) - margin;
        high = std::max(a, b) + margin;
    }
    // Column would otherwise clamp a stretch outside the map onto an edge leaf.
    if (high < minX_ || low > maxX_) return false;
    columns = {Column(low), row, Column(high), row};
    return true;
}

bool FoggedBuckets::CollectAlong(const math::vec3& from, const math::vec3& to, float margin,
                                 EntryList& out) const {
    out.clear();
    GroundRect track{std::min(from.x, to.x), std::min(from.z, to.z), std::max(from.x, to.x),
                     std::max(from.z, to.z)};
    track.Grow(margin);
    const auto meets = [&](const GroundRect& held) {
        // Growing the held rectangle lets a track with width be tested as a plain line.
        GroundRect reach = held;
        reach.Grow(margin);
        return reach.MeetsTrack(from.x, from.z, to.x, to.z);
    };
    Span range;
    if (QueryRange(track, range)) {
        // Cells are counted in a pass of their own, so giving up leaves the list empty. Only
        // leaves near the track count, so a long diagonal can pass though its bounding rectangle
        // covers the whole map.
        std::int64_t cells = 0;
        Span columns;
        for (std::int32_t row = range.Z0; row <= range.Z1; ++row)
            if (TrackColumns(from, to, margin, track, row, columns))
                cells += columns.X1 - columns.X0 + 1;
        if (SpansMost(cells)) return false;
        for (std::int32_t row = range.Z0; row <= range.Z1; ++row) {
            if (!TrackColumns(from, to, margin, track, row, columns)) continue;
            for (std::int32_t column = columns.X0; column <= columns.X1; ++column)
                AppendMeeting(Bucket(column, row), meets, out);
        }
    }
    AppendMeeting(overflow_, meets, out);
    SortUnique(out);
    return true;
}

} // namespace map
