/*
 * Sorts numbered points into a grid of square buckets kept in flat arrays, so that a lookup can
 * read just the buckets near a place. Sort measures the finite points, fixes the bucket size,
 * counts the points of each bucket, turns the counts into offsets and then fills the entries.
 * Points without a finite place go to a separate list.
 */
#include "Common/GameComponents/GameObjects/Units/PointBuckets.h"

#include <algorithm>
#include <cmath>

namespace objects {

namespace {

// Buckets along an axis at most: beyond, the buckets grow instead.
constexpr std::int32_t kPointBucketsMostPerAxis = 1024;

bool PointBucketsFinite(const PointBuckets::Point& point) {
    return std::isfinite(point.X) && std::isfinite(point.Y);
}

} // namespace

void PointBuckets::Sort(const std::vector<Point>& points, double leastSize) {
    starts_.clear();
    entries_.clear();
    everywhere_.clear();
    columns_ = rows_ = 0;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    std::size_t finite = 0;
    for (const Point& point : points) {
        if (!PointBucketsFinite(point)) {
            everywhere_.push_back(point.Index);
            continue;
        }
        minX = finite == 0 ? point.X : std::min(minX, point.X);
        minY = finite == 0 ? point.Y : std::min(minY, point.Y);
        maxX = finite == 0 ? point.X : std::max(maxX, point.X);
        maxY = finite == 0 ? point.Y : std::max(maxY, point.Y);
        ++finite;
    }
    // The grid then has no columns or rows and starts_ stays empty, though everywhere_ may hold
    // indices.
    if (finite == 0) return;
    // About four buckets a point, square ones over the larger side: a lookup's rectangle
    // then spans little more than itself.
    const auto perAxis = static_cast<std::int32_t>(std::min<double>(
        kPointBucketsMostPerAxis, 2.0 * std::ceil(std::sqrt(static_cast<double>(finite)))));
    const double extent = std::max(maxX - minX, maxY - minY);
    // The smaller ratio wins, so buckets are no narrower than a positive leastSize: ten points
    // give 8 per axis, and over an extent of 40 with leastSize 10 the buckets are 10 wide, not 5.
    perSize_ = std::min(perAxis / extent, 1.0 / leastSize);
    if (!(perSize_ > 0.0) || !std::isfinite(perSize_)) perSize_ = 1.0;
    low_[0] = minX;
    low_[1] = minY;
    high_[0] = maxX;
    high_[1] = maxY;
    columns_ = BucketOf(maxX, 0, perAxis) + 1;
    rows_ = BucketOf(maxY, 1, perAxis) + 1;

    starts_.assign(std::size_t(columns_) * std::size_t(rows_) + 1, 0);
    // A point of the same number in the same bucket as the one before it adds nothing (the
    // points along a path).
    constexpr std::uint32_t kRepeated = ~std::uint32_t(0);
    std::vector<std::uint32_t> bucketOf;
    bucketOf.reserve(finite);
    std::uint32_t lastBucket = kRepeated;
    std::uint32_t lastIndex = 0;
    for (const Point& point : points) {
        if (!PointBucketsFinite(point)) continue;
        const std::uint32_t bucket =
            std::uint32_t(BucketOf(point.Y, 1, rows_)) * std::uint32_t(columns_) +
            std::uint32_t(BucketOf(point.X, 0, columns_));
        const bool repeated = bucket == lastBucket && point.Index == lastIndex;
        lastBucket = bucket;
        lastIndex = point.Index;
        bucketOf.push_back(repeated ? kRepeated : bucket);
        // Counted one slot up, so that after the summing bucket b runs from starts_[b] to
        // starts_[b + 1]: counts 2, 0, 3 become 0, 2, 2, 5.
        if (!repeated) ++starts_[bucket + 1];
    }
    for (std::size_t b = 1; b < starts_.size(); ++b)
        starts_[b] += starts_[b - 1];
    entries_.resize(starts_.back());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    std::size_t at = 0;
    for (const Point& point : points) {
        if (!PointBucketsFinite(point)) continue;
        // bucketOf holds finite points only, so this loop must skip the same points as the
        // counting loop.
        const std::uint32_t bucket = bucketOf[at++];
        if (bucket != kRepeated) entries_[next[bucket]++] = point.Index;
    }
}

bool PointBuckets::Finite(double minX, double minY, double maxX, double maxY) {
    return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
}

} // namespace objects
