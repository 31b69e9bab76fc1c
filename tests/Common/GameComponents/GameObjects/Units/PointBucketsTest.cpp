// Points sorted into buckets: a lookup visits every point within its rectangle, whatever the
// points' spread and the rectangle.
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/Units/PointBuckets.h"

namespace {

using objects::PointBuckets;

// The two values serve on both sides of the test: as coordinates of points that are sorted in, and
// as sides of the rectangles that are looked up.
constexpr double kPbNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPbInfinity = std::numeric_limits<double>::infinity();

struct PointSetCase {
    const char* what;
    std::vector<PointBuckets::Point> points;
    // Handed to Sort as its second argument. The two path cases set it to 16 and to -1, the others
    // leave it at zero.
    double leastSize = 0.0;
};

// Points spread over the square of the side, numbered from first.
std::vector<PointBuckets::Point> PbSpread(std::mt19937& random, int count, double side,
                                          std::uint32_t first = 0) {
    // The square is centred on the origin, so a side of 200 gives coordinates from -100 to 100.
    std::uniform_real_distribution<double> along(-side / 2.0, side / 2.0);
    std::vector<PointBuckets::Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back({along(random), along(random), first + std::uint32_t(i)});
    return points;
}

// The borders count as inside. A rectangle with minX above maxX holds no point, and a comparison
// with NaN is false, so the caller treats values that are not finite separately.
bool PbWithin(const PointBuckets::Point& point, double minX, double minY, double maxX,
              double maxY) {
    return point.X >= minX && point.X <= maxX && point.Y >= minY && point.Y <= maxY;
}

// The check goes one way only: a point within the rectangle that is not visited fails, while
// visits to points outside it are allowed.
TEST(PointBuckets, ALookupVisitsEveryPointWithinTheRectangle) {
    // The fixed seed gives each run the same points and rectangles, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<PointSetCase> cases = {
        {"none", {}},
        {"one", {{2.5, -1.0, 0}}},
        {"spread", PbSpread(random, 400, 200.0)},
        {"all at one place", {{5.0, 5.0, 0}, {5.0, 5.0, 1}, {5.0, 5.0, 2}}},
        {"on a line", {{0.0, 1.0, 0}, {10.0, 1.0, 1}, {20.0, 1.0, 2}, {30.0, 1.0, 3}}},
        {"a cluster and one far off", PbSpread(random, 50, 1.0)},
        {"not finite", {{kPbNaN, 0.0, 0}, {kPbInfinity, 3.0, 1}, {1.0, -kPbInfinity, 2}}},
        {"one number twice", {{-40.0, 0.0, 7}, {40.0, 0.0, 7}}},
        {"two paths, large buckets", {}, 16.0},
        {"two paths, buckets of no size", {}, -1.0},
    };
    // Two numbers, each for a run of points that steps along and turns back.
    for (const auto& path : {std::ref(cases[8]), std::ref(cases[9])})
        for (std::uint32_t i = 0; i < 40; ++i)
            path.get().points.push_back({8.0 * (i % 13) - 50.0, 3.0 * (i / 3), i / 20});
    // PbSpread numbered the cluster 0 to 49, so the far point is 50. The indices 5 and 6 here,
    // like 8 and 9 above, rely on the order of the list.
    cases[5].points.push_back({1.0e7, -1.0e7, 50});
    cases[6].points.push_back({1.0, 2.0, 3});
    // Sides of a tenth and of a third of a unit: the last bucket's edge falls on a rounding.
    cases.push_back({"edges at roundings", {}});
    for (std::uint32_t i = 0; i < 30; ++i)
        cases.back().points.push_back({0.1 * i, 1.0 / 3.0 * (i % 7), i});

    std::uniform_real_distribution<double> corner(-130.0, 130.0);
    std::uniform_real_distribution<double> width(0.0, 60.0);
    for (const PointSetCase& test : cases) {
        SCOPED_TRACE(test.what);
        PointBuckets buckets;
        buckets.Sort(test.points, test.leastSize);
        // One more than the highest number, which sizes the visit counters. Without points it
        // stays 0, and then any visit at all makes at() throw.
        std::uint32_t most = 0;
        for (const PointBuckets::Point& point : test.points)
            most = std::max(most, point.Index + 1);
        for (int n = 0; n < 3000; ++n) {
            double minX = corner(random);
            // Heights are a tenth of the widths: minY lies between -13 and 13, and the rectangle
            // is at most 6 high.
            double minY = corner(random) * 0.1;
            double maxX = minX + width(random);
            double maxY = minY + width(random) * 0.1;
            // Some exactly on a point, some past every point, some inverted or not finite.
            if (n % 7 == 0 && !test.points.empty()) {
                // The rectangle shrinks to the point itself, which must still be found because the
                // borders count as inside.
                const PointBuckets::Point& on = test.points[std::size_t(n) % test.points.size()];
                minX = maxX = on.X;
                minY = maxY = on.Y;
            }
            // These changes build on each other, so their order matters: at n = 143 the far side
            // is set first and then swapped, which leaves minX at 1.0e9 and the rectangle
            // inverted.
            if (n % 11 == 0) maxX = 1.0e9;
            if (n % 13 == 0) std::swap(minX, maxX);
            if (n % 97 == 0) minY = kPbNaN;
            if (n % 89 == 0) maxX = kPbInfinity;
            std::vector<int> visits(most, 0);
            buckets.ForEachWithin(minX, minY, maxX, maxY,
                                  [&](std::uint32_t index) { ++visits.at(index); });
            // One side that is not finite is enough: the lookup must then visit all points.
            const bool everything = !(std::isfinite(minX) && std::isfinite(minY) &&
                                      std::isfinite(maxX) && std::isfinite(maxY));
            for (const PointBuckets::Point& point : test.points) {
                // A point that is not finite cannot be placed by its coordinates, so each lookup
                // has to visit it, wherever the rectangle lies.
                const bool finite = std::isfinite(point.X) && std::isfinite(point.Y);
                if (everything || !finite || PbWithin(point, minX, minY, maxX, maxY)) {
                    // Not exactly one visit: in some cases several points share a number, and
                    // their visits add up in one counter.
                    ASSERT_GT(visits[point.Index], 0)
                        << "point " << point.Index << " in " << minX << ".." << maxX << " x "
                        << minY << ".." << maxY;
                }
            }
        }
    }
}

} // namespace
