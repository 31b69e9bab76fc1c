// The grid's ray walks: ground points under rays and along segments, hills in the way, water,
// and rays that never meet the sea.
#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GridMap.h"
#include "GridBuilder.h"
#include "MapTestSupport.h"

namespace {

using map::GridMap;

// A map of 32 m (8 cells of 4 m), sea level 0, ground flat at 2 m.
class GridRayWalkTest : public ::testing::Test {
protected:
    GridRayWalkTest() : parameters_(map_test::SmallPatches()) {
        map_test::BuildGrid(grid_, 8, 4, 2.0f);
    }
    void RaiseHill() { // column 5, row 4: x 4..8, z 0..4
        map_test::GridCell(grid_, 5, 4).MinHeight = 1200;
        map_test::GridCell(grid_, 5, 4).MaxHeight = 1200;
    }
    static math::ray Ray(const math::vec3& origin, const math::vec3& direction) {
        return math::ray::FromDirection(origin, direction);
    }

    map_test::ScopedMapParameters parameters_;
    GridMap grid_;
};

void ExpectNear(const math::vec3& actual, const math::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST_F(GridRayWalkTest, IntersectRayFindsTheGround) {
    struct Case {
        const char* name;
        bool hill;
        math::vec3 origin, direction, expected;
    };
    const Case cases[] = {
        {"straight down", false, {1.3f, 50, -5.7f}, {0, -1, 0}, {1.3f, 2, -5.7f}},
        {"slanted onto flat ground", false, {-14.5f, 20, 0.5f}, {1, -1, 0}, {3.5f, 2, 0.5f}},
        {"slanted along z", false, {0.5f, 20, -14.5f}, {0, -1, 1}, {0.5f, 2, 3.5f}},
        {"over the edge of the grid", false, {-14.5f, 32, 0.5f}, {1, -1, 0}, {15.5f, 2, 0.5f}},
        {"onto the hill's top", true, {-14.5f, 32, 0.5f}, {1, -1, 0}, {5.5f, 12, 0.5f}},
        {"diagonal onto the hill", true, {-14.5f, 32, -10.5f}, {1, -1, 0.5f}, {5.5f, 12, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hill) RaiseHill();
        math::vec3 point(9, 9, 9);
        ASSERT_TRUE(grid_.IntersectRay(Ray(c.origin, c.direction), point));
        ExpectNear(point, c.expected);
    }
}

TEST_F(GridRayWalkTest, WaterAtTheSeaCellGivesTheSeaPoint) {
    map_test::BuildGrid(grid_, 8, 4, -5.0f,
                        [](map::Cell& cell, int, int) { cell.WaterDepth = 500; });
    math::vec3 point;
    ASSERT_TRUE(grid_.IntersectRay(Ray({1.3f, 50, -5.7f}, {0, -1, 0}), point));
    ExpectNear(point, {1.3f, 0, -5.7f});
    ASSERT_TRUE(grid_.RaycastTerrain({-14.5f, 20, 0.5f}, {20, -14.5f, 0.5f}, point));
    ExpectNear(point, {5.5f, 0, 0.5f});
}

TEST_F(GridRayWalkTest, RaysThatNeverMeetTheSeaFindNothing) {
    math::vec3 point;
    // Below the sea, pointing down; and pointing up from above.
    EXPECT_FALSE(grid_.IntersectRay(Ray({0, -1, 0}, {0.3f, -1, 0}), point));
    EXPECT_FALSE(grid_.RaycastTerrain({0, -1, 0}, {3, -20, 0}, point));
    EXPECT_FALSE(grid_.IntersectRay(Ray({0, 5, 0}, {0.3f, 1, 0}), point));
}

TEST_F(GridRayWalkTest, RaycastTerrainWalksTheClippedSegment) {
    math::vec3 point;
    // Over the flat ground the segment meets it in the last column of the map.
    ASSERT_TRUE(grid_.RaycastTerrain({-14.5f, 32, 0.5f}, {30, -12.5f, 0.5f}, point));
    ExpectNear(point, {15.5f, 2, 0.5f});
    // A segment that ends in the air.
    EXPECT_FALSE(grid_.RaycastTerrain({-14.5f, 32, 0.5f}, {0, 17.5f, 0.5f}, point));
    // Nothing of it on the map.
    EXPECT_FALSE(grid_.RaycastTerrain({40, 10, 0}, {60, 0, 0}, point));
    // The hill stops it.
    RaiseHill();
    ASSERT_TRUE(grid_.RaycastTerrain({-14.5f, 32, 0.5f}, {30, -12.5f, 0.5f}, point));
    ExpectNear(point, {5.5f, 12, 0.5f});
    // Straight down through a cell.
    ASSERT_TRUE(grid_.RaycastTerrain({6, 50, 2}, {6, -50, 2}, point));
    ExpectNear(point, {6, 12, 2});
}

TEST_F(GridRayWalkTest, ShotsThatNeverMeetTheSeaStillMeetHills) {
    // A hillside facing west in column 5, row 4 (x 4..8, z 0..4): its plane rises one metre
    // per metre along x through 8 m at the cell's centre (6, 2).
    map::Cell& hillside = map_test::GridCell(grid_, 5, 4);
    hillside.MinHeight = 400;
    hillside.MaxHeight = 1200;
    hillside.Normal = math::Normalized(math::vec3(-1, 1, 0));
    struct Case {
        const char* name;
        math::vec3 from, to;
        bool hit;
        math::vec3 expected;
    };
    const Case cases[] = {
        {"rising into the hillside", {-14.5f, 5, 2}, {7, 8.5f, 2}, true, {6.4028f, 8.4028f, 2}},
        {"level above the sea into the hillside", {-14.5f, 7, 2}, {7.5f, 7, 2}, true, {5, 7, 2}},
        {"rising over flat ground only", {-14.5f, 5, -10}, {7, 8.5f, -10}, false, {}},
        {"level under the sea", {-14.5f, -1, 2}, {7.5f, -1, 2}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        math::vec3 point(9, 9, 9);
        ASSERT_EQ(grid_.RaycastTerrain(c.from, c.to, point), c.hit);
        if (c.hit) ExpectNear(point, c.expected);
    }
}

TEST(GridRayWalkNoGridTest, NoGridFindsNothing) {
    GridMap grid;
    math::vec3 point;
    EXPECT_FALSE(grid.IntersectRay(math::ray({0, 10, 0}, {0, -1, 0}), point));
    EXPECT_FALSE(grid.RaycastTerrain({0, 10, 0}, {0, -10, 0}, point));
}

} // namespace
