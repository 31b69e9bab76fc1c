// The visibility map: contours and the changes they queue, alliance counter grids, the
// changed parts of the grids, and lines of sight over the visibility cells.
#include "Common/GameComponents/Map/VisibilityMap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/TextureData.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "MapTestSupport.h"
#include "TestMapObject.h"

namespace {

using map::VisibilityChange;
using map::VisibilityContour;
using map::VisibilityMap;
using map::VisibilityMark;
using Rect = VisibilityMap::Rect;

// A map of 32 m: 8 visibility cells per side, 10 with the border.
class VisibilityMapTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the 32 m parameters are in place before Resize
    // works out the cells, and grid_ exists before visibility_ is given it.
    VisibilityMapTest() : parameters_(Map32()), visibility_(grid_) { visibility_.Resize(); }

    // At 4 m a cell, 32 m make 8 cells per side, and the border adds one at each end. That is the
    // 10 used as row length in the index arithmetic of these tests.
    static map::MapInfoData Map32() {
        map::MapInfoData data = map_test::SmallPatches();
        data.MapSize = 32.0f;
        return data;
    }
    // The world point at the centre of visibility cell (column, row).
    static math::vec3 CellPoint(int column, int row, float y = 0.0f) {
        return map_test::VisibilityCellPoint(32.0f, column, row, y);
    }
    // A stamp laid by hand, whole squares seen: no change queued, the contour's centre, radius
    // and mode as given, and every cell of its square counted in its alliance's grid.
    void Apply(VisibilityContour& contour, int column, int row, int radius, std::uint32_t mode) {
        (void)visibility_.TakeChanges();
        contour.CentreColumn = column;
        contour.CentreRow = row;
        // The radius is set before the stamp is filled, so that the fill covers the square of the
        // new size.
        contour.SetStampRadius(radius);
        // Overwriting the flags drops the pending and stamp-out bits that AddContour set, so from
        // here on the contour counts as laid in its grid.
        contour.Flags = mode;
        std::fill(contour.Stamp.begin(), contour.Stamp.end(), 1);
        VisibilityMap::AllianceGrid& grid = visibility_.MakeAllianceGrid(contour.Alliance);
        // The square is 2 * radius + 1 cells a side. Cells beyond the border are skipped here, and
        // RemoveStamp has to skip the same ones for the counters to return to zero.
        for (int r = row - radius; r <= row + radius; ++r)
            for (int c = column - radius; c <= column + radius; ++c)
                if (c >= 0 && r >= 0 && c < 10 && r < 10) ++grid[std::size_t(r * 10 + c)];
    }
    // The range is radius * 4 m, so the radius worked out from it equals the one laid by hand.
    // Apply empties the whole queue, not just this object's change, so a test must lay all its
    // stamps before it queues the changes it wants to look at.
    VisibilityContour& AddAndApply(map_test::TestMapObject& object, int column, int row, int radius,
                                   std::uint32_t mode = 2) {
        visibility_.AddContour(object, mode, radius * 4.0f, 0.0f, CellPoint(column, row), 1.5f);
        VisibilityContour& contour = *object.GetVisibilityContour();
        Apply(contour, column, row, radius, mode);
        return contour;
    }
    // An alliance without a grid makes at() throw, whereas IsVisible answers false for it.
    std::int32_t Counter(std::int32_t alliance, int column, int row) {
        return visibility_.GetAllianceGrids().at(alliance)[std::size_t(row * 10 + column)];
    }

    map_test::ScopedMapParameters parameters_;
    map::GridMap grid_;
    VisibilityMap visibility_;
};

TEST_F(VisibilityMapTest, CellsHaveABorderOfOne) {
    EXPECT_EQ(visibility_.GetCellsPerSide(), 8);
    EXPECT_EQ(visibility_.GetRowLength(), 10);
    // The results fit int((x + 16) / 4) + 1: -12.01 gives 0 + 1, -12 gives 1 + 1, and 16, the east
    // edge, gives 8 + 1, which is already the border.
    EXPECT_EQ(visibility_.CellIndex(-16.0f), 1);
    EXPECT_EQ(visibility_.CellIndex(-12.01f), 1);
    EXPECT_EQ(visibility_.CellIndex(-12.0f), 2);
    EXPECT_EQ(visibility_.CellIndex(15.9f), 8);
    EXPECT_EQ(visibility_.CellIndex(16.0f), 9);
    // Off the west edge the index truncates toward the map: the border starts 4 m out.
    EXPECT_EQ(visibility_.CellIndex(-17.0f), 1);
    // At -17 the quotient is -0.25, which truncates to 0 and gives cell 1. Only at -20 does it
    // reach -1 and give the border cell 0.
    EXPECT_EQ(visibility_.CellIndex(-20.0f), 0);
}

TEST_F(VisibilityMapTest, AddContourQueuesTheWholeContour) {
    map_test::TestMapObject unit(7, 3);
    visibility_.AddContour(unit, 2, 10.5f, 16.0f, CellPoint(4, 5, 3.0f), 1.5f);
    VisibilityContour* contour = unit.GetVisibilityContour();
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour, visibility_.FindContour(7));
    EXPECT_EQ(contour->Alliance, 3);
    // Its stamp is in no grid yet.
    EXPECT_EQ(contour->Flags, map::VisibilityPending | map::VisibilityStampOut);
    EXPECT_EQ(contour->CentreColumn, 4);
    EXPECT_EQ(contour->CentreRow, 5);
    // The eye stands 1.5 m above the point's own height of 3 m.
    EXPECT_FLOAT_EQ(contour->EyeHeight, 4.5f);
    EXPECT_EQ(contour->Radius, 0); // the stamp waits for the change
    EXPECT_EQ(contour->Stamp.size(), 1u);
    EXPECT_FLOAT_EQ(contour->Range, 10.5f);
    EXPECT_FLOAT_EQ(contour->HalfRange, 5.25f);
    EXPECT_FLOAT_EQ(contour->SecondRange, 16.0f);

    const VisibilityChange* change = visibility_.FindChange(7);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Contour, contour);
    // The low bits carry the mode, 2. Of the two high bits, 0x80 is the one that a marked range
    // sets, as the range test below shows.
    EXPECT_EQ(change->Flags, 2u | 0xC0u);
    EXPECT_EQ(change->Column, 4);
    EXPECT_EQ(change->Row, 5);
    // 10.5 / 4 is 2.6, truncated to 2 whole cells. The contour itself stays at radius 0 with a
    // stamp of one cell until the change is applied.
    EXPECT_EQ(change->Radius, 2);
    EXPECT_EQ(change->RangeSet, 1);

    // An object with a contour gets nothing more.
    visibility_.AddContour(unit, 1, 40.0f, 0.0f, CellPoint(1, 1), 0.0f);
    // The second call differs in mode, range and cell, so the unchanged flags show that its mode
    // did not reach the queued change either.
    EXPECT_EQ(visibility_.GetContours().size(), 1u);
    EXPECT_EQ(visibility_.FindChange(7)->Flags, 2u | 0xC0u);
}

TEST_F(VisibilityMapTest, ContoursAndChangesStaySortedById) {
    // The ids are added as 30, 10, 20, so neither insertion order nor its reverse would pass.
    map_test::TestMapObject a(30, 1), b(10, 1), c(20, 2);
    for (map_test::TestMapObject* o : {&a, &b, &c})
        visibility_.AddContour(*o, 2, 8.0f, 0.0f, CellPoint(2, 2), 0.0f);
    std::vector<int> contourIds, changeIds;
    for (const auto& contour : visibility_.GetContours())
        contourIds.push_back(contour->ObjectId);
    for (const VisibilityChange& change : visibility_.GetChanges())
        changeIds.push_back(change.Contour->ObjectId);
    EXPECT_EQ(contourIds, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(changeIds, (std::vector<int>{10, 20, 30}));
}

TEST_F(VisibilityMapTest, ComingBackTakesTheOldStampOut) {
    map_test::TestMapObject unit(5, 2);
    // The reference stays usable after RemoveObject, because removal only detaches the contour
    // from its object and the map keeps it.
    VisibilityContour& contour = AddAndApply(unit, 3, 3, 1);
    EXPECT_EQ(Counter(2, 3, 3), 1);
    visibility_.RemoveObject(unit, VisibilityMark::Unmarked);
    EXPECT_EQ(unit.GetVisibilityContour(), nullptr);
    // The applying step would have queued the removed contour here.
    VisibilityChange removed;
    // AddContour has to drop this entry when the object returns. Otherwise the contour would be
    // listed as removed while it is in use again.
    removed.Contour = &contour;
    visibility_.GetRemovedChanges().push_back(removed);
    (void)visibility_.TakeChanges();

    visibility_.AddContour(unit, 2, 20.0f, 0.0f, CellPoint(6, 6), 0.0f);
    EXPECT_EQ(unit.GetVisibilityContour(), &contour); // the same contour again
    EXPECT_TRUE(visibility_.GetRemovedChanges().empty());
    // The stamp-out bit records that the counters no longer hold this stamp, so that it is not
    // subtracted a second time when the new change is applied.
    EXPECT_EQ(contour.Flags & map::VisibilityStampOut, map::VisibilityStampOut);
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c)
            EXPECT_EQ(Counter(2, c, r), 0) << c << "," << r;
    EXPECT_EQ(contour.Radius, 1); // the old stamp's size is kept until the change applies
    // Cells 2 to 4 are 1 to 3 without the border. Widened by one cell on each side they become 0
    // to 4, and the end is exclusive, hence 5.
    EXPECT_EQ(visibility_.GetChangedRects(), (std::vector<Rect>{{0, 0, 5, 5}}));
    EXPECT_EQ(visibility_.FindChange(5)->Radius, 5);
}

TEST_F(VisibilityMapTest, AContourNeverAppliedComesBackWithoutAGrid) {
    // Owner changes remove and re-add a contour before anything applied it: a new contour's
    // stamp is out of every grid, so there is nothing to take out and nothing to fail on.
    map_test::TestMapObject unit(5, 2);
    // Nothing is applied in this test, so alliance 2 never gets a grid. The return must therefore
    // see the stamp-out bit and leave the grids alone instead of failing on the missing one.
    visibility_.AddContour(unit, 2, 8.0f, 0.0f, CellPoint(3, 3), 0.0f);
    VisibilityContour* contour = unit.GetVisibilityContour();
    visibility_.RemoveObject(unit, VisibilityMark::Unmarked);
    visibility_.AddContour(unit, 2, 12.0f, 0.0f, CellPoint(4, 4), 0.0f);
    EXPECT_EQ(unit.GetVisibilityContour(), contour);
    EXPECT_EQ(contour->Flags & map::VisibilityStampOut, map::VisibilityStampOut);
    EXPECT_TRUE(visibility_.GetChangedRects().empty());
    ASSERT_NE(visibility_.FindChange(5), nullptr);
    // The new range of 12 m replaces the first one of 8 m: 12 / 4 = 3 cells.
    EXPECT_EQ(visibility_.FindChange(5)->Radius, 3);
}

TEST_F(VisibilityMapTest, ComingBackToAnAllianceWithoutGridFails) {
    map_test::TestMapObject unit(5, 2), other(6, 4);
    VisibilityContour& contour = AddAndApply(unit, 3, 3, 1);
    // This second alliance is there for the message: with grid 2 erased, 4 is the only one left,
    // and the text ends in the list "(4, )".
    AddAndApply(other, 5, 5, 0);
    visibility_.GetAllianceGrids().erase(2);
    visibility_.RemoveObject(unit, VisibilityMark::Unmarked);
    (void)visibility_.TakeChanges();
    // Without the stamp-out bit the contour claims to be laid in a grid, so AddContour has to look
    // for the grid of alliance 2, which is gone.
    contour.Flags = 0;
    try {
        visibility_.AddContour(unit, 2, 8.0f, 0.0f, CellPoint(6, 6), 0.0f);
        FAIL() << "no failure";
    } catch (const common::failure& error) {
        const std::string text = common::ToUtf8(error.GetText());
        EXPECT_NE(text.find("AddContour: removing old contour (alliance = 2) for object (5, "
                            "unit 5, player 2, 2) failed: invalid alliance (4, )"),
                  std::string::npos)
            << text;
    }
    // The failure must leave nothing half done: the object is still detached and no change was
    // queued for it.
    EXPECT_EQ(unit.GetVisibilityContour(), nullptr);
    EXPECT_TRUE(visibility_.GetChanges().empty());
}

TEST_F(VisibilityMapTest, PositionChangesCountByCellOnly) {
    map_test::TestMapObject unit(1, 1);
    // A cell reaches 2 m either way from its centre, so the 1 m shift below stays inside it. The
    // eye height alone never queues a change; it only travels along with a change of cell.
    VisibilityContour& contour = AddAndApply(unit, 4, 4, 1);
    // Same cell, new eye height: nothing recorded.
    visibility_.UpdatePosition(unit, CellPoint(4, 4, 30.0f) + math::vec3(1, 0, 1), 2.0f);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    EXPECT_EQ(contour.Flags & map::VisibilityPending, 0u);
    // A new cell.
    visibility_.UpdatePosition(unit, CellPoint(5, 4, 3.0f), 2.0f);
    const VisibilityChange* change = visibility_.FindChange(1);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Flags, map::VisibilityPending);
    EXPECT_EQ(change->Column, 5);
    EXPECT_EQ(change->Row, 4);
    // 3 m of ground height plus the 2 m passed as the eye's height above it.
    EXPECT_FLOAT_EQ(change->EyeHeight, 5.0f);
    EXPECT_EQ(contour.Flags & map::VisibilityPending, map::VisibilityPending);
    // Back to the contour's cell: the change goes.
    visibility_.UpdatePosition(unit, CellPoint(4, 4), 0.0f);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    EXPECT_EQ(contour.Flags & map::VisibilityPending, 0u);
}

TEST_F(VisibilityMapTest, RangeChangesByRadiusValueAndMark) {
    map_test::TestMapObject unit(1, 1);
    // The stamp is laid with radius 2. Since 11 / 4 truncates to 2 as well, the update to 11 m
    // only stores the new range and queues nothing.
    VisibilityContour& contour = AddAndApply(unit, 4, 4, 2);
    // The same radius and value: nothing, the range taken as it is.
    visibility_.UpdateRange(unit, 11.0f, 0.0f, VisibilityMark::Marked);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    EXPECT_FLOAT_EQ(contour.Range, 11.0f);

    struct Step {
        float range;
        float value;
        VisibilityMark mark;
        std::uint32_t flags;
    };
    // Each step works on the change left by the one before, so their order matters. 0x80 stands
    // for a marked range and 0x400 for an unmarked one, and the two never appear together.
    const Step steps[] = {
        {16.0f, 0.0f, VisibilityMark::Marked, 0x80},    // new, marked
        {16.0f, 4.0f, VisibilityMark::Marked, 0x80},    // still marked
        {20.0f, 0.0f, VisibilityMark::Unmarked, 0x400}, // unmarked replaces marked
        {24.0f, 0.0f, VisibilityMark::Marked, 0x400},   // once unmarked, stays so
    };
    for (const Step& s : steps) {
        visibility_.UpdateRange(unit, s.range, s.value, s.mark);
        const VisibilityChange* change = visibility_.FindChange(1);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->Flags, s.flags) << s.range;
        // The change holds whole cells, 16 / 4 = 4 up to 24 / 4 = 6, while the contour takes the
        // exact range at once, before anything is applied.
        EXPECT_EQ(change->Radius, int(s.range / 4));
        EXPECT_FLOAT_EQ(change->SecondRange, s.value);
        EXPECT_FLOAT_EQ(contour.Range, s.range);
        EXPECT_FLOAT_EQ(contour.HalfRange, s.range / 2);
    }
    // Back to the applied radius and value: the change is retired.
    visibility_.UpdateRange(unit, 9.0f, 0.0f, VisibilityMark::Unmarked);
    // 9 / 4 truncates to the laid radius of 2 and the second value is 0 again, so even a change
    // that had become unmarked is dropped, and the pending bit goes with it.
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    EXPECT_FLOAT_EQ(contour.Range, 9.0f);
    EXPECT_EQ(contour.Flags & map::VisibilityPending, 0u);
}

TEST_F(VisibilityMapTest, HeightIsKeptOnlyForHeightModes) {
    map_test::TestMapObject low(1, 1), tall(2, 1);
    // The last argument is the mode. 2 keeps no height and 4 does, which is the only difference
    // that matters between the two objects here.
    VisibilityContour& lowContour = AddAndApply(low, 2, 2, 1, 2);
    AddAndApply(tall, 3, 3, 1, 4);
    visibility_.UpdateHeight(low, 5.0f, 1.0f);
    visibility_.UpdateHeight(tall, 5.0f, 1.0f);
    const VisibilityChange* lowChange = visibility_.FindChange(1);
    ASSERT_NE(lowChange, nullptr);
    // The change is queued and the contour is pending although no flag is set, so code that reads
    // the queue must accept a change with flags 0.
    EXPECT_EQ(lowChange->Flags, 0u); // queued, but nothing to apply
    EXPECT_EQ(lowContour.Flags & map::VisibilityPending, map::VisibilityPending);
    const VisibilityChange* tallChange = visibility_.FindChange(2);
    ASSERT_NE(tallChange, nullptr);
    EXPECT_EQ(tallChange->Flags, map::VisibilityExtent);
    // The extent runs from centre minus half size to centre plus half size: 5 - 1 = 4 and 5 + 1 =
    // 6.
    EXPECT_FLOAT_EQ(tallChange->Low, 4.0f);
    EXPECT_FLOAT_EQ(tallChange->High, 6.0f);
    // The applied extent again: retired.
    visibility_.UpdateHeight(tall, 0.0f, 0.0f);
    EXPECT_EQ(visibility_.FindChange(2), nullptr);
}

TEST_F(VisibilityMapTest, ModeChangesAndReturns) {
    map_test::TestMapObject unit(1, 1);
    VisibilityContour& contour = AddAndApply(unit, 2, 2, 1, 2);
    visibility_.SetObjectMode(unit, 2);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    visibility_.SetObjectMode(unit, 5);
    ASSERT_NE(visibility_.FindChange(1), nullptr);
    EXPECT_EQ(visibility_.FindChange(1)->Flags, 5u);
    visibility_.SetObjectMode(unit, 3);
    // The new mode replaces the queued one instead of being merged into it: 5 | 3 would give 7.
    EXPECT_EQ(visibility_.FindChange(1)->Flags, 3u);
    // Back to the contour's mode: the change goes; with other changes queued, it stays.
    visibility_.SetObjectMode(unit, 2);
    EXPECT_EQ(visibility_.FindChange(1), nullptr);
    EXPECT_EQ(contour.Flags & map::VisibilityPending, 0u);
    visibility_.SetObjectMode(unit, 6);
    visibility_.UpdatePosition(unit, CellPoint(5, 5), 0.0f);
    visibility_.SetObjectMode(unit, 2);
    ASSERT_NE(visibility_.FindChange(1), nullptr);
    // Going back to the contour's own mode clears only the mode bits. The move to cell (5, 5)
    // still waits, so the change has to stay.
    EXPECT_EQ(visibility_.FindChange(1)->Flags, map::VisibilityPending);
}

TEST_F(VisibilityMapTest, RemovalIsQueuedAndDetaches) {
    map_test::TestMapObject plain(1, 1), marked(2, 1);
    AddAndApply(plain, 2, 2, 1);
    VisibilityContour& markedContour = AddAndApply(marked, 4, 4, 2);
    markedContour.SecondRange = 16.0f;
    // This move is queued only after both stamps are laid, because AddAndApply empties the queue.
    // The removal must then replace it, which is why only 0x20 is left below.
    visibility_.UpdatePosition(plain, CellPoint(3, 3), 0.0f);
    visibility_.RemoveObject(plain, VisibilityMark::Unmarked);
    visibility_.RemoveObject(marked, VisibilityMark::Marked);
    EXPECT_EQ(plain.GetVisibilityContour(), nullptr);
    EXPECT_EQ(marked.GetVisibilityContour(), nullptr);
    EXPECT_EQ(visibility_.FindChange(1)->Flags, 0x20u);
    const VisibilityChange* change = visibility_.FindChange(2);
    // 0xA0 is the removal bit 0x20 together with 0x80 for the mark. A marked removal also sets the
    // radius to 0 and carries the contour's second range along, which the unmarked one does not
    // show.
    EXPECT_EQ(change->Flags, 0xA0u);
    EXPECT_EQ(change->Radius, 0);
    EXPECT_FLOAT_EQ(change->SecondRange, 16.0f);
    EXPECT_EQ(change->RangeSet, 1);
    // Later updates of a detached object do nothing; the contours stay until Clear.
    visibility_.UpdatePosition(plain, CellPoint(7, 7), 0.0f);
    EXPECT_EQ(visibility_.FindChange(1)->Flags, 0x20u);
    // Both contours are still owned by the map, so a queued removal can go on pointing at them.
    EXPECT_EQ(visibility_.GetContours().size(), 2u);
}

TEST_F(VisibilityMapTest, IsVisibleReadsTheAlliancesCounters) {
    map_test::TestMapObject unit(1, 3);
    // Radius 1 around (2, 2) covers cells 1 to 3, so (3, 3) is the last one seen and (4, 3) the
    // first one not.
    AddAndApply(unit, 2, 2, 1);
    EXPECT_TRUE(visibility_.IsVisible(CellPoint(3, 3), 3));
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(4, 3), 3));
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(3, 3), 1)); // no grid for alliance 1
    // The map spans -16 to 16 m, so this point and the next lie beyond the border too. They must
    // be answered before any grid is indexed.
    EXPECT_FALSE(visibility_.IsVisible(math::vec3(-30, 0, 0), 3));
    EXPECT_FALSE(visibility_.IsVisible(math::vec3(0, 0, 40), 3));
}

TEST_F(VisibilityMapTest, StampsAtTheEdgeAreClipped) {
    map_test::TestMapObject unit(1, 1);
    // The centre is itself a border cell in a corner. Of the 5 by 5 square only columns 0 to 2 and
    // rows 7 to 9 lie on the grid.
    VisibilityContour& contour = AddAndApply(unit, 0, 9, 2);
    EXPECT_EQ(Counter(1, 0, 9), 1);
    EXPECT_EQ(Counter(1, 2, 7), 1);
    visibility_.RemoveStamp(contour, visibility_.GetAllianceGrids().at(1));
    for (int v : visibility_.GetAllianceGrids().at(1))
        EXPECT_EQ(v, 0);
    // Columns 0..2, rows 7..9, widened and clamped into 0..8.
    EXPECT_EQ(visibility_.GetChangedRects(), (std::vector<Rect>{{0, 5, 3, 8}}));
}

TEST_F(VisibilityMapTest, ChangedRectsMergeOnlyWhenTheyOverlapByMoreThanACell) {
    struct Case {
        const char* name;
        std::vector<Rect> added;
        std::vector<Rect> expected;
    };
    // The ends are exclusive. {0, 0, 4, 4} and {3, 0, 7, 4} share only column 3 and stay apart,
    // while {2, 2, 6, 6} shares two columns and two rows with the first and is merged. In the
    // bridging cases {1, 0, 7, 3} overlaps both neighbours by two columns, so a merge has to go on
    // until no further rectangle fits, and the slot it frees must not stay in the list.
    const Case cases[] = {
        {"touching", {{0, 0, 4, 4}, {3, 0, 7, 4}}, {{0, 0, 4, 4}, {3, 0, 7, 4}}},
        {"overlapping", {{0, 0, 4, 4}, {2, 2, 6, 6}}, {{0, 0, 6, 6}}},
        {"apart", {{0, 0, 2, 2}, {6, 6, 8, 8}}, {{0, 0, 2, 2}, {6, 6, 8, 8}}},
        {"bridging two", {{0, 0, 3, 3}, {5, 0, 8, 3}, {1, 0, 7, 3}}, {{0, 0, 8, 3}}},
        {"bridging, the last moves up",
         {{0, 0, 3, 3}, {5, 0, 8, 3}, {10, 10, 12, 12}, {1, 0, 7, 3}},
         {{0, 0, 8, 3}, {10, 10, 12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear also empties the rectangle list, so that no case merges with what the one before
        // it left.
        visibility_.Clear();
        for (const Rect& r : c.added)
            visibility_.AddChangedRect(r);
        EXPECT_EQ(visibility_.GetChangedRects(), c.expected);
    }
}

TEST_F(VisibilityMapTest, TraceLineOverTheCells) {
    // Row 5 of the cells: the line runs from column 1 to column 6 at 1 m.
    grid_.GetVMData().Size = 100;
    // The cells are filled by hand, 10 by 10 with the border, in the same row * 10 + column order
    // as the alliance grids.
    grid_.GetVMData().Data.assign(100, map::GridMap::VMCell{0.0f, 0.0f});
    const auto cell = [&](int column) -> map::GridMap::VMCell& {
        return grid_.GetVMData().Data[std::size_t(5 * 10 + column)];
    };
    const math::vec3 from = CellPoint(1, 5, 1.0f);
    const math::vec3 to = CellPoint(6, 5, 1.0f);
    struct Case {
        const char* name;
        int column;
        float height;
        float opacity;
        VisibilityMap::TraceResult expected;
    };
    // The line starts in column 1 and ends in column 6. Column 2, the first cell after the start,
    // and column 6 let it pass at any height tried here, so the obstacles that count stand in
    // columns 3 to 5. A cell of 1.9 m does not block although the line runs at 1 m, so rising
    // above the line is not enough by itself. For cover, 0.6 in one cell stops the line and 0.2
    // does not.
    const Case cases[] = {
        {"open ground", 0, 0.0f, 0.0f, VisibilityMap::TraceClear},
        {"a wall between", 4, 10.0f, 0.0f, VisibilityMap::TraceBlocked},
        {"a low wall between", 4, 1.9f, 0.0f, VisibilityMap::TraceClear},
        {"the first cell never blocks", 2, 10.0f, 0.0f, VisibilityMap::TraceClear},
        {"the end cell never blocks", 6, 10.0f, 0.0f, VisibilityMap::TraceClear},
        {"the cell before the end blocks", 5, 10.0f, 0.0f, VisibilityMap::TraceBlocked},
        {"dense cover", 3, 0.0f, 0.6f, VisibilityMap::TraceOpaque},
        {"thin cover", 3, 0.0f, 0.2f, VisibilityMap::TraceClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from flat, clear ground, otherwise the walls of earlier cases would
        // still stand.
        grid_.GetVMData().Data.assign(100, map::GridMap::VMCell{0.0f, 0.0f});
        cell(c.column) = map::GridMap::VMCell{c.height, c.opacity};
        math::vec3 point;
        EXPECT_EQ(visibility_.TraceLine(from, to, point), c.expected);
        // The point comes back as the end of the line even when the result is blocked or opaque,
        // so a caller must go by the result and not by the point.
        EXPECT_EQ(point, to);
    }
    // Within one cell, and from a point off the map.
    math::vec3 point;
    EXPECT_EQ(visibility_.TraceLine(from, from + math::vec3(1, 5, 1), point),
              VisibilityMap::TraceClear);
    // A start off the map counts as clear, not as blocked and not as an error.
    EXPECT_EQ(visibility_.TraceLine(math::vec3(-40, 1, 2), to, point), VisibilityMap::TraceClear);
}

TEST_F(VisibilityMapTest, ClearEmptiesEverythingAndLetsObjectsGo) {
    map_test::TestMapObject unit(1, 1);
    AddAndApply(unit, 2, 2, 1);
    visibility_.UpdatePosition(unit, CellPoint(5, 5), 0.0f);
    visibility_.MarkCellChanged(3, 4);
    ASSERT_EQ(visibility_.GetChangedCells().size(), 1u);
    // The caller names the cell without the border and the map stores it with the border, so (3,
    // 4) becomes (4, 5).
    EXPECT_EQ(visibility_.GetChangedCells().begin()->Column, 4);
    EXPECT_EQ(visibility_.GetChangedCells().begin()->Row, 5);
    visibility_.AddChangedRect(Rect{0, 0, 3, 3});
    visibility_.Clear();
    // The object outlives its contour here, so Clear has to reset the object's link before the
    // contour is destroyed.
    EXPECT_EQ(unit.GetVisibilityContour(), nullptr);
    EXPECT_TRUE(visibility_.GetContours().empty());
    EXPECT_TRUE(visibility_.GetChanges().empty());
    EXPECT_TRUE(visibility_.GetChangedCells().empty());
    EXPECT_TRUE(visibility_.GetChangedRects().empty());
    EXPECT_TRUE(visibility_.GetAllianceGrids().empty());
    EXPECT_FALSE(visibility_.IsVisible(CellPoint(2, 2), 1));
}

TEST_F(VisibilityMapTest, AnObjectGoneBeforeTheMapLeavesNoDanglingLink) {
    // The object lives on the heap because held takes it over, so that reset() can destroy it
    // while the map still keeps its contour.
    auto* unit = new map_test::TestMapObject(1, 1);
    map::MapObjectPtr held(unit);
    visibility_.AddContour(*unit, 2, 8.0f, 0.0f, CellPoint(2, 2), 0.0f);
    VisibilityContour* contour = unit->GetVisibilityContour();
    held.reset();
    // The link has to be cut from the object's side: the contour remains in the map, and Clear
    // would otherwise follow a stale pointer.
    EXPECT_EQ(contour->Object, nullptr);
    visibility_.Clear(); // must not touch the freed object
}

} // namespace

namespace {

// The process's map is what the war-fog effects read: its texture transform and texture.
TEST(MapWarFog, EffectsReadTheProcessMap) {
    // At 4 m a cell, 1024 m give a texture of 256 texels a side, without the border cells that the
    // counter grids have.
    map::MapInfoData data = map_test::SmallPatches();
    data.MapSize = 1024.0f;
    data.PatchSize = 128.0f;
    map_test::ScopedMapParameters parameters(data);
    map::GameMap& map = map::GameMap::Instance();
    {
        // The process's map already exists at this point, so building and destroying a second one
        // must neither take over the source nor clear it.
        map::GameMap other; // any other map is not the source
        EXPECT_EQ(render::GetWarFogSource(), &map.GetVisibilityMap());
    }
    map.GetVisibilityMap().Resize();
    map.GetVisibilityMap().CreateTexture();
    ASSERT_TRUE(map.GetWarFogTexture());
    EXPECT_EQ(map.GetWarFogTexture()->GetData()->GetDesc().Width, 256);
    EXPECT_EQ(map.GetWarFogTexture()->GetData()->GetDesc().Format, render::FormatA8R8G8B8);

    engine_test::ParameterRecorder impl;
    const render::WarFogHelper helper(impl);
    helper.ApplyWarFog(impl);
    // The first two values come from the map's size: one over 1024 m, and half of it, 512 m.
    EXPECT_EQ(impl.vectors3.at("parameter WarFogParams"), math::vec3(1.0f / 1024, 512, 0.5f));
    EXPECT_EQ(impl.textures.at("parameter WarFogTexture"), map.GetWarFogTexture());

    // The process's map outlives this test, so it is cleared to leave no texture behind for the
    // tests that follow.
    map.Clear();
    EXPECT_FALSE(map.GetWarFogTexture());
}

} // namespace
