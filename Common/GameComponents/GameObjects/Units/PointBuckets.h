#pragma once
#include <cstdint>
#include <vector>

namespace objects {

// Numbered points on a plane sorted once into square buckets, about one point a bucket, for
// lookups of those within a rectangle. Nothing moves after the sort: a path search reads the
// units around once and asks about them for every step.
class PointBuckets {
public:
    struct Point {
        double X = 0.0;
        double Y = 0.0;
        std::uint32_t Index = 0;
    };

    // A point not finite is visited by every lookup. Buckets are no smaller than the least
    // size: about the lookups' size keeps them from visiting many buckets.
    void Sort(const std::vector<Point>& points, double leastSize = 0.0);

    // Calls visit(index) for every point within the rectangle and perhaps a few more near it,
    // in no order and perhaps more than once; for every point when the rectangle is not
    // finite.
    template <class Visit>
    void ForEachWithin(double minX, double minY, double maxX, double maxY, Visit&& visit) const {
        for (const std::uint32_t index : everywhere_)
            visit(index);
        if (entries_.empty()) return;
        std::int32_t columns[2] = {0, columns_ - 1};
        std::int32_t rows[2] = {0, rows_ - 1};
        if (Finite(minX, minY, maxX, maxY) &&
            (!Span(minX, maxX, 0, columns_, columns) || !Span(minY, maxY, 1, rows_, rows)))
            return;
        for (std::int32_t row = rows[0]; row <= rows[1]; ++row) {
            const std::size_t first = std::size_t(row) * std::size_t(columns_);
            for (std::uint32_t at = starts_[first + std::size_t(columns[0])],
                               end = starts_[first + std::size_t(columns[1]) + 1];
                 at < end; ++at)
                visit(entries_[at]);
        }
    }

private:
    static bool Finite(double minX, double minY, double maxX, double maxY);
    // The buckets [first, last] along one axis that the finite range [low, high] meets; false
    // when none.
    bool Span(double low, double high, int axis, std::int32_t count,
              std::int32_t (&span)[2]) const {
        // The buckets hold exactly the points between the least and the greatest.
        if (high < low_[axis] || low > high_[axis] || high < low) return false;
        span[0] = BucketOf(low, axis, count);
        span[1] = BucketOf(high, axis, count);
        return true;
    }
    // Never less for a greater coordinate: the sort and the lookups share it.
    std::int32_t BucketOf(double at, int axis, std::int32_t count) const {
        const double bucket = (at - low_[axis]) * perSize_;
        if (!(bucket >= 0.0)) return 0;
        return bucket >= double(count - 1) ? count - 1 : static_cast<std::int32_t>(bucket);
    }

    double perSize_ = 1.0;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    // The least and greatest coordinates of the finite points, along x and y.
    double low_[2] = {0.0, 0.0};
    double high_[2] = {0.0, 0.0};
    // Bucket b (row by row) holds entries_[starts_[b], starts_[b + 1]).
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> entries_;
    std::vector<std::uint32_t> everywhere_;
};

} // namespace objects
