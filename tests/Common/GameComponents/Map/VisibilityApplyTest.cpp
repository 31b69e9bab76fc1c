// Applying the visibility map's queue: stamps laid into the alliances' grids by line of sight
// over hand-made visibility cells, flying and binocular modes, removals, cells whose cover
// changed, and the war-fog texture copied from one alliance's grid.
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/TextureLock.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/TextureTexels.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "MapTestSupport.h"
#include "TestMapObject.h"

namespace {

using map::VisibilityMap;
using map::VisibilityMark;
using SeenCell = std::pair<int, int>; // column, row

// A map of 64 m: 16 visibility cells per side, 18 with the border, all flat and clear.
class VisibilityApplyTest : public ::testing::Test {
protected:
    static constexpr int kRow = 18;

    VisibilityApplyTest() : parameters_(Map64()), visibility_(grid_) {
        visibility_.Resize();
        grid_.GetVMData().Size = kRow * kRow;
        grid_.GetVMData().Data.assign(kRow * kRow, map::GridMap::VMCell{0.0f, 0.0f});
    }

    static map::MapInfoData Map64() {
        map::MapInfoData data = map_test::SmallPatches();
        data.MapSize = 64.0f;
        return data;
    }
    // The world point in the middle of visibility cell (column, row).
    static math::vec3 CellPoint(int column, int row, float y = 0.0f) {
        return map_test::VisibilityCellPoint(64.0f, column, row, y);
    }
    map::GridMap::VMCell& VMCell(int column, int row) {
        return grid_.GetVMData().Data[std::size_t(row * kRow + column)];
    }
    // A unit seeing `radius` cells far from the cell, eyes 1.5 m above the ground.
    void See(map_test::TestMapObject& unit, int column, int row, int radius,
             std::uint32_t mode = 2) {
        visibility_.AddContour(unit, mode, float(radius) * 4.0f, 0.0f, CellPoint(column, row),
                               1.5f);
    }
    std::int32_t Counter(std::int32_t alliance, int column, int row) {
        const auto grid = visibility_.GetAllianceGrids().find(alliance);
        if (grid == visibility_.GetAllianceGrids().end()) return 0;
        return grid->second[std::size_t(row * kRow + column)];
    }
    std::int32_t Total(std::int32_t alliance) {
        const auto grid = visibility_.GetAllianceGrids().find(alliance);
        if (grid == visibility_.GetAllianceGrids().end()) return 0;
        return std::accumulate(grid->second.begin(), grid->second.end(), 0);
    }
    // The cells the alliance sees.
    std::set<SeenCell> Seen(std::int32_t alliance) {
        std::set<SeenCell> cells;
        for (int row = 0; row < kRow; ++row)
            for (int column = 0; column < kRow; ++column)
                if (Counter(alliance, column, row) != 0) cells.insert({column, row});
        return cells;
    }
    // The cells of a circle of the radius around the cell.
    static std::set<SeenCell> Circle(int column, int row, int radius) {
        std::set<SeenCell> cells;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius) cells.insert({column + dx, row + dy});
        return cells;
    }

    map_test::ScopedMapParameters parameters_;
    map::GridMap grid_;
    VisibilityMap visibility_;
};

TEST_F(VisibilityApplyTest, EachAllianceCountsItsOwnStampsAsTheyMove) {
    map_test::TestMapObject red(1, 1), blue(2, 2), redToo(3, 1);
    See(red, 5, 5, 2);
    See(blue, 6, 5, 2);
    See(redToo, 7, 5, 2);
    visibility_.ApplyChanges();
    // A circle of radius 2 holds 13 cells.
    EXPECT_EQ(Total(1), 26);
    EXPECT_EQ(Total(2), 13);
    EXPECT_EQ(Counter(1, 6, 5), 2); // both red units see it
    EXPECT_EQ(Counter(2, 6, 5), 1);
    EXPECT_EQ(Seen(2), Circle(6, 5, 2));
    EXPECT_TRUE(visibility_.IsVisible(CellPoint(9, 5), 1));
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(9, 5), 2));
    EXPECT_TRUE(visibility_.GetChanges().empty());
    EXPECT_EQ(red.GetVisibilityContour()->Flags, 2u) << "stamped, nothing waits";

    // Each moves a cell: the old stamps leave, the new ones come.
    visibility_.UpdatePosition(red, CellPoint(5, 6), 1.5f);
    visibility_.UpdatePosition(blue, CellPoint(10, 10), 1.5f);
    visibility_.ApplyChanges();
    EXPECT_EQ(Total(1), 26);
    EXPECT_EQ(Total(2), 13);
    EXPECT_EQ(Seen(2), Circle(10, 10, 2));
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(6, 5), 2));
    EXPECT_TRUE(visibility_.IsVisible(CellPoint(5, 8), 1));
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(5, 3), 1));
    EXPECT_EQ(red.GetVisibilityContour()->CentreRow, 6);
}

TEST_F(VisibilityApplyTest, AWallHidesWhatLiesBehindItExceptFromTheAir) {
    // A wall 10 m high two cells east of the unit.
    VMCell(7, 5) = map::GridMap::VMCell{10.0f, 0.0f};
    map_test::TestMapObject soldier(1, 1), plane(2, 2);
    See(soldier, 5, 5, 4);
    See(plane, 5, 5, 4, map::VisibilityModeFlying);
    visibility_.ApplyChanges();
    EXPECT_EQ(Counter(1, 7, 5), 1) << "the wall itself is seen";
    EXPECT_EQ(Counter(1, 8, 5), 0);
    EXPECT_EQ(Counter(1, 9, 5), 0);
    EXPECT_EQ(Counter(1, 3, 5), 1) << "the other way is open";
    EXPECT_EQ(Counter(1, 6, 5), 1);
    EXPECT_EQ(Seen(2), Circle(5, 5, 4)) << "flying sees over it";

    // Ground that rises on the way also hides what lies beyond a ridge; dense cover too.
    VMCell(5, 7) = map::GridMap::VMCell{0.0f, 0.6f};
    visibility_.UpdateRange(soldier, 20.0f, 0.0f, VisibilityMark::Unmarked);
    visibility_.ApplyChanges();
    EXPECT_EQ(Counter(1, 5, 7), 1);
    EXPECT_EQ(Counter(1, 5, 9), 0) << "transparency used up";
    EXPECT_EQ(Counter(1, 10, 5), 0);
    EXPECT_EQ(Counter(1, 0, 5), 1) << "five cells west reaches the border";
}

TEST_F(VisibilityApplyTest, TheSecondRangeValueRaisesTheEye) {
    VMCell(7, 5) = map::GridMap::VMCell{10.0f, 0.0f};
    map_test::TestMapObject soldier(1, 1);
    See(soldier, 5, 5, 4);
    visibility_.UpdateRange(soldier, 16.0f, 16.0f, VisibilityMark::Marked);
    visibility_.ApplyChanges();
    EXPECT_FLOAT_EQ(soldier.GetVisibilityContour()->SecondRange, 16.0f);
    EXPECT_EQ(Counter(1, 9, 5), 1) << "17.5 m up it looks over the wall";
}

TEST_F(VisibilityApplyTest, BinocularsSeeOnlyTheirSector) {
    map_test::TestMapObject soldier(1, 1);
    See(soldier, 8, 8, 3, map::VisibilityModeBinoculars);
    // Looking along +x, 30 degrees either way.
    visibility_.SetViewInterval(soldier, 0.0f, math::PI / 6.0f);
    visibility_.ApplyChanges();
    const std::set<SeenCell> sector = {{8, 8}, {9, 8}, {10, 8}, {11, 8}, {10, 9}, {10, 7}};
    EXPECT_EQ(Seen(1), sector);

    // Turned to look along +z: the sector turns with it.
    visibility_.SetViewInterval(soldier, math::HALF_PI, math::PI / 6.0f);
    ASSERT_NE(visibility_.FindChange(1), nullptr);
    EXPECT_EQ(visibility_.FindChange(1)->Flags, map::VisibilityViewInterval);
    visibility_.ApplyChanges();
    const std::set<SeenCell> turned = {{8, 8}, {8, 9}, {8, 10}, {8, 11}, {9, 10}, {7, 10}};
    EXPECT_EQ(Seen(1), turned);

    // Across the turn of the angle: looking along -x.
    visibility_.SetViewInterval(soldier, math::PI, math::PI / 6.0f);
    visibility_.ApplyChanges();
    const std::set<SeenCell> back = {{8, 8}, {7, 8}, {6, 8}, {5, 8}, {6, 9}, {6, 7}};
    EXPECT_EQ(Seen(1), back);

    // Put away: the whole circle again.
    visibility_.SetObjectMode(soldier, 2);
    visibility_.ApplyChanges();
    EXPECT_EQ(Seen(1), Circle(8, 8, 3));
}

TEST_F(VisibilityApplyTest, ViewIntervalChangesCountBeyondEpsilon) {
    map_test::TestMapObject soldier(1, 1);
    See(soldier, 8, 8, 3, map::VisibilityModeBinoculars);
    visibility_.ApplyChanges();
    visibility_.SetViewInterval(soldier, 0.0f, math::EPSILON * 0.5f);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    visibility_.SetViewInterval(soldier, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(soldier.GetVisibilityContour()->ViewFrom, 0.5f);
    EXPECT_FLOAT_EQ(soldier.GetVisibilityContour()->ViewTo, 1.5f);
    EXPECT_EQ(soldier.GetVisibilityContour()->Flags & map::VisibilityPending,
              map::VisibilityPending);
    map_test::TestMapObject none(2, 1);
    visibility_.SetViewInterval(none, 1.0f, 0.5f); // no contour: nothing
    EXPECT_EQ(visibility_.GetChanges().size(), 1u);
}

TEST_F(VisibilityApplyTest, ARemovalTakesTheStampOutAndIsKeptAside) {
    map_test::TestMapObject unit(4, 1), other(9, 1);
    See(unit, 5, 5, 2);
    See(other, 12, 12, 1);
    visibility_.ApplyChanges();
    visibility_.RemoveObject(unit, VisibilityMark::Unmarked);
    visibility_.ApplyChanges();
    EXPECT_EQ(Total(1), 5) << "only the other unit's stamp is left";
    ASSERT_EQ(visibility_.GetRemovedChanges().size(), 1u);
    EXPECT_EQ(visibility_.GetRemovedChanges()[0].Contour->ObjectId, 4);
    EXPECT_EQ(visibility_.GetRemovedChanges()[0].Flags, map::VisibilityRemoval);
    const map::VisibilityContour& contour = *visibility_.FindContour(4);
    EXPECT_EQ(contour.Flags & (map::VisibilityStampOut | map::VisibilityPending),
              map::VisibilityStampOut);

    // A second apply changes nothing; coming back takes the entry out and stamps once.
    visibility_.ApplyChanges();
    EXPECT_EQ(Total(1), 5);
    See(unit, 6, 6, 2);
    EXPECT_TRUE(visibility_.GetRemovedChanges().empty());
    visibility_.ApplyChanges();
    EXPECT_EQ(Total(1), 18);
    EXPECT_EQ(Counter(1, 6, 6), 1);
}

TEST_F(VisibilityApplyTest, RemovedAndAddedAgainBeforeAnApplyStampsOnce) {
    struct Case {
        const char* name;
        bool appliedFirst;
    };
    for (const Case c : {Case{"a new contour", false}, Case{"a stamped contour", true}}) {
        SCOPED_TRACE(c.name);
        visibility_.Clear();
        map_test::TestMapObject unit(1, 1);
        See(unit, 5, 5, 2);
        if (c.appliedFirst) visibility_.ApplyChanges();
        visibility_.RemoveObject(unit, VisibilityMark::Marked);
        ASSERT_NO_THROW(See(unit, 7, 7, 2));
        ASSERT_NO_THROW(visibility_.ApplyChanges());
        EXPECT_EQ(Seen(1), Circle(7, 7, 2));
        EXPECT_EQ(Total(1), 13);
        EXPECT_TRUE(visibility_.GetRemovedChanges().empty());
    }
}

TEST_F(VisibilityApplyTest, CoverChangesRestampTheContoursAroundThem) {
    map_test::TestMapObject near(1, 1), far(2, 1);
    See(near, 5, 5, 4);
    See(far, 14, 14, 1);
    visibility_.ApplyChanges();
    EXPECT_EQ(Counter(1, 9, 5), 1);
    visibility_.UpdateTexture(1); // forget the rectangles so far

    // A house goes up at grid cell (6, 4), visibility cell (7, 5): its cover is recomputed.
    VMCell(7, 5) = map::GridMap::VMCell{10.0f, 0.0f};
    visibility_.MarkCellChanged(6, 4);
    visibility_.ApplyChanges();
    EXPECT_EQ(Counter(1, 9, 5), 0) << "the near unit no longer sees behind it";
    EXPECT_EQ(Counter(1, 14, 14), 1);
    EXPECT_TRUE(visibility_.GetChangedCells().empty());
    // Only the near contour was taken out and laid again.
    for (const VisibilityMap::Rect& rect : visibility_.GetChangedRects()) {
        EXPECT_LT(rect.X0, 8) << "the far contour stayed as it was";
        EXPECT_LT(rect.Y0, 8);
    }
    EXPECT_FALSE(visibility_.GetChangedRects().empty());

    // A changed cell outside every stamp square restamps nothing.
    visibility_.UpdateTexture(1);
    visibility_.MarkCellChanged(0, 15);
    visibility_.ApplyChanges();
    EXPECT_TRUE(visibility_.GetChangedRects().empty());
}

TEST_F(VisibilityApplyTest, TheTextureFollowsTheCountersOverEveryChangedRectangle) {
    visibility_.CreateTexture();
    ASSERT_TRUE(visibility_.GetTexture());
    map_test::TestMapObject red(1, 1), blue(2, 2), redToo(3, 1);
    // Three corners apart, so that their rectangles stay apart.
    See(red, 3, 3, 1);
    See(blue, 3, 13, 1);
    See(redToo, 13, 13, 2);
    visibility_.ApplyChanges();
    visibility_.UpdatePosition(red, CellPoint(4, 3), 0.0f);
    visibility_.ApplyChanges();
    const std::vector<VisibilityMap::Rect> rects = visibility_.GetChangedRects();
    ASSERT_EQ(rects.size(), 3u);
    // Texels out of every rectangle are left as they were.
    {
        map::TextureTexels texels(*visibility_.GetTexture(), render::LockWrite);
        ASSERT_TRUE(texels.IsValid());
        for (int y = 0; y < texels.Height(); ++y)
            for (int x = 0; x < texels.Width(); ++x)
                std::memset(texels.Texel(x, y), 0x55, 4);
    }
    visibility_.UpdateTexture(1);
    EXPECT_TRUE(visibility_.GetChangedRects().empty());

    map::TextureTexels texels(*visibility_.GetTexture(), render::LockRead);
    ASSERT_EQ(texels.Width(), 16);
    const auto inRects = [&](int x, int y) {
        for (const VisibilityMap::Rect& r : rects)
            if (x >= r.X0 && x < r.X1 && y >= r.Y0 && y < r.Y1) return true;
        return false;
    };
    int written = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint32_t texel = 0;
            std::memcpy(&texel, texels.Texel(x, y), 4);
            if (!inRects(x, y)) {
                EXPECT_EQ(texel, 0x55555555u) << x << "," << y;
                continue;
            }
            ++written;
            const std::uint32_t expected =
                Counter(1, x + 1, y + 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
            EXPECT_EQ(texel, expected) << x << "," << y;
        }
    }
    EXPECT_GT(written, 0);
}

} // namespace
