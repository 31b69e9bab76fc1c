// A cell read in passing answers as the counted cell of the same place: every stored field,
// over full, one-cell and empty blocks, outside the grid and with copies held and changed,
// without making a copy or touching a count.
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "MapTestSupport.h"

namespace {

using map::Cell;
using map::CellPtr;
using map::GridMap;

constexpr std::int32_t kPeekCellSize = 4;
constexpr std::int32_t kPeekPatchSize = 3;
constexpr std::int32_t kPeekPatchCount = 3;
// 4 units a cell, 3 cells a block side and 3 blocks a map side: each block covers 12 units and the
// world runs from -18 to 18.
constexpr std::int32_t kPeekMapSize = kPeekCellSize * kPeekPatchSize * kPeekPatchCount; // 36

// Three blocks per side; block b is full when b % 3 == 0, one cell when 1, empty when 2. Every
// cell differs from every other in each stored field.
void BuildMixedGrid(GridMap& grid) {
    grid.Clear();
    grid.SetMapSize(kPeekMapSize);
    GridMap::Grid& g = grid.GetGrid();
    g.CellSize = kPeekCellSize;
    g.PatchSize = kPeekPatchSize;
    g.PatchCount = kPeekPatchCount;
    g.Dimension = kPeekPatchSize * kPeekPatchCount;
    // Counts the stored cells over all blocks: three full blocks of nine and three single cells
    // make 30, so every value derived from it fits its field, the largest height being 3007.
    std::int32_t serial = 0;
    for (std::int32_t b = 0; b < kPeekPatchCount * kPeekPatchCount; ++b) {
        const std::size_t full = std::size_t(kPeekPatchSize) * std::size_t(kPeekPatchSize);
        // With three blocks in a row, b % 3 is also the block's column: full blocks in the west,
        // one-cell blocks in the middle, empty ones in the east.
        const std::size_t count = b % 3 == 0 ? full : b % 3 == 1 ? 1 : 0;
        std::vector<Cell> block(count);
        for (std::size_t i = 0; i < count; ++i) {
            Cell& cell = block[i];
            ++serial;
            // Column and row count over the whole map. The only cell of block 4 has column 1 * 3 +
            // 0 = 3 and row 1 * 3 + 0 = 3, so its centre is at 3 * 4 + 2 = 14 both ways.
            const std::int32_t column = (b % kPeekPatchCount) * kPeekPatchSize +
                                        static_cast<std::int32_t>(i) % kPeekPatchSize;
            const std::int32_t row = (b / kPeekPatchCount) * kPeekPatchSize +
                                     static_cast<std::int32_t>(i) / kPeekPatchSize;
            cell.X = static_cast<std::int16_t>(column * kPeekCellSize + kPeekCellSize / 2);
            cell.Y = static_cast<std::int16_t>(row * kPeekCellSize + kPeekCellSize / 2);
            cell.MinHeight = static_cast<std::int16_t>(100 * serial);
            // The 7 on top keeps the two heights apart, so a mix-up of the fields would show.
            cell.MaxHeight = static_cast<std::int16_t>(100 * serial + 7);
            cell.Normal = math::vec3(0.01f * static_cast<float>(serial), 1.0f, 0.0f);
            cell.WaterDepth = static_cast<std::int16_t>(10 * serial);
            cell.ObjectHeight = static_cast<std::int16_t>(3 * serial);
            cell.Transparency = static_cast<std::uint8_t>(serial);
            cell.VehiclePassability = static_cast<std::uint8_t>(serial + 1);
            cell.HumanPassability = static_cast<std::uint8_t>(serial + 2);
            cell.TerrainTypeDecalCount = static_cast<std::uint8_t>(serial % 16 + 16);
            cell.Flags = static_cast<std::uint8_t>(serial % 8);
            cell.DefHumanPassability = static_cast<std::uint8_t>(serial + 3);
            cell.DefVehiclePassability = static_cast<std::uint8_t>(serial + 4);
        }
        // Empty blocks are added too, because a block is found by its index.
        g.Cells.push_back(std::move(block));
    }
}

// X and Y are left out: a counted copy carries the centre of its own place, which a cell read
// without making a copy cannot be expected to have. The reference count is no stored field either,
// as it differs between the grid's own cells and copies.
auto StoredFields(const Cell& cell) {
    return std::make_tuple(cell.MinHeight, cell.MaxHeight, cell.Normal.x, cell.Normal.y,
                           cell.Normal.z, cell.WaterDepth, cell.ObjectHeight, cell.Transparency,
                           cell.VehiclePassability, cell.HumanPassability,
                           cell.TerrainTypeDecalCount, cell.Flags, cell.DefHumanPassability,
                           cell.DefVehiclePassability);
}

// The peeked cell against the counted one: both or neither, the same stored fields, and the
// very cell where the counted one is the grid's own or a copy someone else holds.
void ExpectPeekAnswersAsCounted(const Cell* peeked, const CellPtr& counted) {
    // Stops only this helper when it fails, but the fields below are then never read through a
    // null pointer.
    ASSERT_EQ(peeked != nullptr, counted != nullptr);
    if (!counted) return;
    EXPECT_EQ(StoredFields(*peeked), StoredFields(*counted));
    // A count of one means the copy was made for this very call, after the peek, so the peeked
    // cell cannot be the same object. With more than one holder, or a cell of the grid itself, the
    // addresses must agree.
    const bool sharedCell =
        counted->GetReferenceCount() == Cell::kNotCounted || counted->GetReferenceCount() > 1;
    if (sharedCell) { EXPECT_EQ(peeked, counted.get()); }
}

struct PeekScene {
    const char* what;
    // Makes the grid and returns the copies it holds; the test keeps them while it peeks.
    std::function<std::vector<CellPtr>(GridMap&)> make;
};

// A counted copy held at each place and changed by its holder after it was made.
std::vector<CellPtr> HoldChangedCopies(GridMap& grid) {
    // The caller must keep these pointers; a copy whose last holder lets go leaves the grid's
    // index and its changes are lost.
    std::vector<CellPtr> held;
    // Map places: 13 / 12 is block column 1 and 25 / 12 is column 2, both in the lowest row of
    // blocks. The last two lie off the map and still get a cell.
    const std::pair<std::int32_t, std::int32_t> places[] = {
        {13, 1},  // one-cell block 1
        {25, 10}, // empty block 2
        {-3, 5},  // west of the map
        {40, 40}, // north-east of it
    };
    std::uint8_t mark = 50;
    for (const auto& [x, z] : places) {
        CellPtr cell = grid.GetCellAt(x, z);
        // The change makes the held copy differ from what the grid stores or would give by
        // default: 100 becomes 1099 in block 1. Even the default depth of 20000 stays within 16
        // bits.
        cell->WaterDepth = static_cast<std::int16_t>(cell->WaterDepth + 999);
        cell->Flags = static_cast<std::uint8_t>(cell->Flags | 0x4);
        // Gives 51 to 54, another value for each place, so copies taken for one another would
        // show.
        cell->TerrainTypeDecalCount = ++mark;
        // Moved, not copied, so that each held cell has a count of one.
        held.push_back(std::move(cell));
    }
    return held;
}

TEST(GridMapPeek, EveryPlaceReadsAsItsCountedCell) {
    map_test::ScopedMapParameters parameters;
    // The height expected wherever the grid has no cell.
    const float sea = map::MapInfo::Instance().SeaLevel();
    const PeekScene scenes[] = {
        {"nothing held",
         [](GridMap& grid) {
             BuildMixedGrid(grid);
             return std::vector<CellPtr>{};
         }},
        {"copies held and changed, and a full block's cell changed in place",
         [](GridMap& grid) {
             BuildMixedGrid(grid);
             // Place (1, 13) is in a full block, so this writes to the grid's own cell and the
             // change stays after the temporary pointer is gone.
             grid.GetCellAt(1, 13)->WaterDepth = 4242; // block 3
             return HoldChangedCopies(grid);
         }},
        {"copies held through a cleared grid",
         [](GridMap& grid) {
             BuildMixedGrid(grid);
             std::vector<CellPtr> held = HoldChangedCopies(grid);
             // Clearing empties the index of copies while the held cells live on, so a later peek
             // must not find them through the grid.
             grid.Clear();
             return held;
         }},
        {"a grid built again after a clear, with the old copies still held",
         [](GridMap& grid) {
             BuildMixedGrid(grid);
             std::vector<CellPtr> held = HoldChangedCopies(grid);
             // The same places exist again, but the old copies with their changed fields are no
             // longer the grid's.
             BuildMixedGrid(grid);
             return held;
         }},
        {"a map size but no cell size",
         [](GridMap& grid) {
             // Without a cell size no place can be turned into a column and row, and both ways of
             // reading must answer null.
             grid.Clear();
             grid.SetMapSize(kPeekMapSize);
             return std::vector<CellPtr>{};
         }},
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The world is the map shifted by 18, so -18 is the first place on the map and 18 the first
    // beyond it, with a neighbour close by on each side. The huge values and NaN cannot be turned
    // into a cell index directly.
    const float worldPlaces[] = {-1.0e30f, -18.5f, -18.0f, -17.99f, -0.01f, 0.0f,
                                 5.5f,     17.99f, 18.0f,  1.0e30f, kNaN};
    for (const PeekScene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        GridMap grid;
        const std::vector<CellPtr> held = scene.make(grid);
        // Noted after the scene is made and before the first peek, to be compared at the end.
        std::vector<std::int32_t> heldCounts;
        for (const CellPtr& cell : held)
            heldCounts.push_back(cell->GetReferenceCount());
        const std::size_t copies = grid.GetCountedCellCount();
        // Goes six units past each edge, more than one whole cell.
        for (std::int32_t z = -6; z < kPeekMapSize + 6; ++z) {
            for (std::int32_t x = -6; x < kPeekMapSize + 6; ++x) {
                SCOPED_TRACE(testing::Message() << "map place " << x << ", " << z);
                // The peek has to come before the counted read. The other way round it could find
                // the copy made for the comparison and would not be tested on its own.
                const Cell* peeked = grid.PeekCellAt(x, z);
                EXPECT_EQ(grid.GetCountedCellCount(), copies);
                // The counted cell is a temporary and is released with this statement, so the next
                // place starts again with the same number of copies.
                ExpectPeekAnswersAsCounted(peeked, grid.GetCellAt(x, z));
            }
        }
        for (const float wx : worldPlaces) {
            for (const float wz : worldPlaces) {
                SCOPED_TRACE(testing::Message() << "world place " << wx << ", " << wz);
                const math::vec3 point(wx, 0.0f, wz);
                const Cell* peeked = grid.PeekCellAtPoint(point);
                // Lives to the end of the loop body, so the height and terrain type below are read
                // while a counted copy exists.
                const CellPtr counted = grid.GetCellAtPoint(point);
                ExpectPeekAnswersAsCounted(peeked, counted);
                const float height = grid.GetCellHeight(point);
                if (counted)
                    EXPECT_EQ(height, counted->GetHeight());
                else
                    EXPECT_EQ(height, sea);
                EXPECT_EQ(grid.GetTerrainType(point), counted ? counted->GetTerrainType() : 0);
            }
        }
        // PeekCell returns a reference and has no way to answer "no cell", so scenes without cells
        // skip this part. Two columns and rows beyond each side are read as well.
        for (std::int32_t row = -2; row < grid.GetGrid().Dimension + 2 && grid.HasCells(); ++row) {
            for (std::int32_t column = -2; column < grid.GetGrid().Dimension + 2; ++column) {
                SCOPED_TRACE(testing::Message() << "cell " << column << ", " << row);
                const Cell& peeked = grid.GetGrid().PeekCell(column, row);
                ExpectPeekAnswersAsCounted(&peeked, grid.GetGrid().GetCell(column, row));
            }
        }
        // Each counted cell made for a comparison has been let go by now; a greater number would
        // mean that one stayed in the index.
        EXPECT_EQ(grid.GetCountedCellCount(), copies);
        // A peek that took a reference and kept it would show here as a higher count.
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(held[i]->GetReferenceCount(), heldCounts[i]);
    }
}

} // namespace
