// The cell grid: cells shared while held, counted copies per place, "Paths" in both archive
// forms and the records it refuses.
#include "Common/GameComponents/Map/GridMap.h"

#include <sstream>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "MapTestSupport.h"

namespace {

using map::CellPtr;
using map::GridMap;

std::string PathsFixture() {
    return map_test::ReadHexFixture("paths.hex");
}

// Reads over whatever the grid holds and lets errors through, which the refusal tests need.
void ReadPaths(const std::string& bytes, GridMap& grid) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("Paths", grid);
    });
}

std::string WritePaths(const GridMap& grid) {
    return map_test::WriteBinary(
        [&](poly::BinaryOArchive& ar) { ar << boost::serialization::make_nvp("Paths", grid); });
}

std::string WritePathsXml(const GridMap& grid) {
    std::ostringstream out;
    {
        // Its own scope, so the archive is finished before the text is taken from the stream.
        poly::XmlOArchive ar(out);
        ar << boost::serialization::make_nvp("Paths", grid);
    }
    return out.str();
}

void ReadPathsXml(const std::string& text, GridMap& grid) {
    // The archive is given only a pointer and a length, so text has to live as long as it does.
    poly::XmlIArchive ar(text.data(), text.size());
    ar >> boost::serialization::make_nvp("Paths", grid);
}

class GridMapTest : public ::testing::Test {
protected:
    // Each test gets a newly read grid, so copies or a clear in one cannot affect another.
    void SetUp() override { ReadPaths(PathsFixture(), grid_); }
    GridMap grid_;
};

TEST_F(GridMapTest, FixtureReadsAsLaidOut) {
    EXPECT_EQ(grid_.GetMapSize(), 32);
    EXPECT_EQ(grid_.GetHalfMapSize(), 16);
    EXPECT_EQ(grid_.GetMaxCellSize(), 8);
    const GridMap::Grid& g = grid_.GetGrid();
    // Four blocks of two cells a side, each 16 units wide: the first is full, the second holds one
    // cell for its whole area, the third is empty. Later tests pick their places by this layout.
    ASSERT_EQ(g.Cells.size(), 4u);
    EXPECT_EQ(g.Cells[0].size(), 4u);
    EXPECT_EQ(g.Cells[1].size(), 1u);
    EXPECT_TRUE(g.Cells[2].empty());
    EXPECT_EQ(g.Dimension, 4);
    EXPECT_EQ(g.CellSize, 8);
    // Index 3 in a block two cells wide is column 1, row 1, so its centre is at 1 * 8 + 4 = 12
    // both ways.
    const map::Cell& mine = g.Cells[0][3];
    EXPECT_EQ(mine.X, 12);
    EXPECT_EQ(mine.Y, 12);
    EXPECT_EQ(mine.ObjectHeight, 250);
    EXPECT_EQ(mine.Transparency, 50);
    EXPECT_EQ(mine.VehiclePassability, 30);
    EXPECT_EQ(mine.HumanPassability, 10);
    EXPECT_EQ(mine.Flags, 4);
    // Stored vehicle first, kept infantry first.
    EXPECT_EQ(mine.DefVehiclePassability, 30);
    EXPECT_EQ(mine.DefHumanPassability, 5);
    // True asks for infantry, false for vehicles.
    EXPECT_EQ(mine.GetPassability(true), 10);
    EXPECT_EQ(mine.GetPassability(false), 30);
    EXPECT_FLOAT_EQ(mine.GetHeight(), 6.0f);
    // Cells that live inside a full block belong to the grid and are marked as not counted.
    EXPECT_EQ(mine.GetReferenceCount(), map::Cell::kNotCounted);
    EXPECT_EQ(mine.HeapIndex, -1);
    ASSERT_EQ(grid_.GetVMData().Data.size(), 1u);
    EXPECT_EQ(grid_.GetVMData().Size, 1);
    EXPECT_FLOAT_EQ(grid_.GetVMData().Data[0].Height, 2.5f);
    EXPECT_FLOAT_EQ(grid_.GetVMData().Data[0].Opacity, 0.5f);
}

TEST_F(GridMapTest, BinaryAndXmlRewriteTheFixture) {
    EXPECT_EQ(WritePaths(grid_), PathsFixture());

    const std::string xml = WritePathsXml(grid_);
    GridMap fromXml;
    ReadPathsXml(xml, fromXml);
    EXPECT_EQ(WritePathsXml(fromXml), xml);
    // Going through the text and back to the same binary bytes shows that the XML form loses no
    // digit of the stored values.
    EXPECT_EQ(WritePaths(fromXml), PathsFixture());
    EXPECT_NE(xml.find("<DefVehiclePassability>30</DefVehiclePassability>\n"
                       "\t\t\t\t\t<DefHumanPassability>5</DefHumanPassability>"),
              std::string::npos)
        << xml;
}

TEST_F(GridMapTest, CellsInsideFullBlocksAreTheGridsOwn) {
    // World (-12, -12) is map (4, 4): cell (0, 0) of block 0.
    const CellPtr cell = grid_.GetCellAtWorld(-12.0f, -12.0f);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell.get(), &grid_.GetGrid().Cells[0][0]);
    // Holding a pointer does not change this: the cell is the grid's own, so no copy is made or
    // counted.
    EXPECT_EQ(cell->GetReferenceCount(), map::Cell::kNotCounted);
    EXPECT_EQ(grid_.GetCountedCellCount(), 0u);
    EXPECT_EQ(grid_.GetTerrainType(math::vec3(-12.0f, 0.0f, -12.0f)), 2);
    // World (-4, -12) is map (12, 4), which is column 1, row 0 of block 0.
    EXPECT_FLOAT_EQ(grid_.GetCellHeight(math::vec3(-4.0f, 0.0f, -12.0f)), -1.5f);
}

TEST_F(GridMapTest, OneCellBlockGivesACopyPerPlace) {
    // Map x 16..31, z 0..15 is block 1; its two cells of the bottom row.
    const CellPtr a = grid_.GetCellAt(16, 0);
    const CellPtr b = grid_.GetCellAt(24, 0);
    ASSERT_TRUE(a && b);
    // Both places read the same stored cell, but each needs its own centre: 2 * 8 + 4 = 20 and 3 *
    // 8 + 4 = 28. One shared object could not carry both.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->X, 20);
    EXPECT_EQ(a->Y, 4);
    EXPECT_EQ(b->X, 28);
    EXPECT_EQ(b->Y, 4);
    // Everything except the centre comes from the block's single cell.
    EXPECT_EQ(a->MinHeight, 1000);
    EXPECT_EQ(b->MinHeight, 1000);
    EXPECT_EQ(a->GetTerrainType(), 5);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(grid_.GetCountedCellCount(), 2u);
}

TEST_F(GridMapTest, CountedCopyIsSharedWhileHeldAndLeavesTheIndexOnRelease) {
    struct Case {
        const char* what;
        std::int32_t x, z;
    };
    // The block at z 16 .. 31 on the west side is the empty one. The last two places are off the
    // 32 unit map, and copies are shared there in the same way.
    const Case cases[] = {
        {"empty block", 4, 20},
        {"one-cell block", 20, 4},
        {"west of the map", -3, 4},
        {"north of the map", 4, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellPtr first = grid_.GetCellAt(c.x, c.z);
        ASSERT_TRUE(first);
        // Kept only to compare addresses; it does not count as a holder.
        map::Cell* address = first.get();
        const CellPtr second = grid_.GetCellAt(c.x, c.z);
        EXPECT_EQ(second.get(), address);
        EXPECT_EQ(first->GetReferenceCount(), 2);
        // One entry for two holders. It also shows that the case before left nothing in the index.
        EXPECT_EQ(grid_.GetCountedCellCount(), 1u);
        first.reset();
        EXPECT_EQ(second->GetReferenceCount(), 1);
        const_cast<CellPtr&>(second).reset();
        EXPECT_EQ(grid_.GetCountedCellCount(), 0u);
    }
}

TEST_F(GridMapTest, PlacesWithoutDataGetTheDefaultCellWithTheirCentre) {
    const CellPtr empty = grid_.GetCellAt(4, 20);   // block 2: cell (0, 2)
    const CellPtr outside = grid_.GetCellAt(-3, 4); // column -1
    for (const CellPtr& cell : {empty, outside}) {
        // Heights are stored in centimetres, so this is 200 m below zero.
        EXPECT_EQ(cell->MinHeight, -20000);
        EXPECT_EQ(cell->MaxHeight, -20000);
        EXPECT_EQ(cell->WaterDepth, 20000);
        EXPECT_EQ(cell->VehiclePassability, 100);
        EXPECT_EQ(cell->HumanPassability, 100);
        EXPECT_EQ(cell->TerrainTypeDecalCount, 9);
        EXPECT_EQ(cell->Transparency, 100);
        EXPECT_EQ(cell->Normal, math::vec3(0.0f, 1.0f, 0.0f));
    }
    EXPECT_EQ(empty->X, 4);
    // Row 2 has its centre at 2 * 8 + 4 = 20.
    EXPECT_EQ(empty->Y, 20);
    // x = -3 belongs to column -1, with its centre at -8 + 4 = -4. Dividing towards zero would put
    // it in column 0 and give 4.
    EXPECT_EQ(outside->X, -4);
    EXPECT_EQ(outside->Y, 4);
}

TEST_F(GridMapTest, CellsHeldAfterTheGridIsClearedStayValid) {
    // In the one-cell block, so this is a counted copy and not a cell that dies with the block.
    CellPtr held = grid_.GetCellAt(20, 4);
    grid_.Clear();
    EXPECT_EQ(grid_.GetCountedCellCount(), 0u);
    // The copy holds its own values and does not read them from the cleared blocks.
    EXPECT_EQ(held->MinHeight, 1000);
    held.reset(); // freed without the grid
    EXPECT_FALSE(grid_.HasCells());
}

TEST(GridMap, MapSizeZeroHasNoGrid) {
    GridMap grid;
    EXPECT_FALSE(grid.GetCellAt(0, 0));
    EXPECT_FALSE(grid.GetCellAtWorld(0.0f, 0.0f));
    // Made only now, as the sea level is the first thing here that is read from the map
    // parameters; the lookups above already answered null.
    map_test::ScopedMapParameters parameters;
    EXPECT_FLOAT_EQ(grid.GetCellHeight(math::vec3()), map::MapInfo::Instance().SeaLevel());
    EXPECT_EQ(grid.GetTerrainType(math::vec3()), 0);
}

// Rewrites one int32 of the fixture: the offsets of the items after the blocks.
std::string WithInt32At(std::string bytes, std::size_t offset, std::int32_t value) {
    // Writes the value low byte first: 3 becomes 03 00 00 00 and -2 becomes FE FF FF FF. The cast
    // to unsigned comes before the shift so that negative values split into the same bytes. The
    // four bytes at offset must lie within the string; this is not checked.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] =
            static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(GridMapRefusal, MalformedBlocksAreRefusedAndTheGridKept) {
    const std::string good = PathsFixture();
    // From the end: VMData (2 + 4 + 2 + 4 + 8 bytes), then CellSize, Dimension, PatchSize,
    // PatchCount.
    const std::size_t cellSize = good.size() - 20 - 4;
    // The four sizes stand in a row of 4 bytes each, PatchCount, PatchSize, Dimension, CellSize,
    // so these offsets step back from the last one.
    const std::size_t patchSize = cellSize - 8;
    const std::size_t patchCount = cellSize - 12;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A block may hold no cell, one cell or the full square, so block 0 with its 4 cells fits only
    // a side of 2. The number of blocks must be the square of the blocks per side. Since -2
    // squared is also 4, the negative value has to be refused for its sign.
    const Case cases[] = {
        {"blocks of 3 cells per side: block 0 has 4", WithInt32At(good, patchSize, 3)},
        {"blocks of 1 cell per side: block 0 has 4", WithInt32At(good, patchSize, 1)},
        {"3 blocks per side for 4 blocks", WithInt32At(good, patchCount, 3)},
        {"1 block per side for 4 blocks", WithInt32At(good, patchCount, 1)},
        {"negative blocks per side", WithInt32At(good, patchCount, -2)},
        {"cell size 0 with blocks", WithInt32At(good, cellSize, 0)},
        {"negative cell size with blocks", WithInt32At(good, cellSize, -8)},
        {"patch size 0 with blocks", WithInt32At(good, patchSize, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridMap grid;
        // A good grid is read first, so the failed read has something it could spoil.
        ReadPaths(good, grid);
        EXPECT_THROW(ReadPaths(c.bytes, grid), common::failure);
        // The sizes come after the blocks in the input, so a read has to check everything before
        // it changes the grid.
        EXPECT_EQ(WritePaths(grid), good);
    }
}

TEST(GridMapRefusal, EveryTruncationIsAnArchiveError) {
    const std::string good = PathsFixture();
    for (const std::string& bytes : map_test::Truncations(good)) {
        SCOPED_TRACE(bytes.size());
        GridMap grid;
        // Input that ends too soon is an error of the archive, unlike complete input with sizes
        // that do not fit, which is refused with common::failure.
        EXPECT_THROW(ReadPaths(bytes, grid), boost::archive::archive_exception);
        // MapSize is among the first values read, yet a failed read must not leave it in the grid.
        EXPECT_EQ(grid.GetMapSize(), 0);
    }
}

TEST(GridMapRefusal, LyingCountsEndAtTheEndOfTheInput) {
    const std::string good = PathsFixture();
    // "Cells" count right after the header (35 bytes), the grid map's class bytes, MapSize,
    // MaxCellSize and the two class records.
    const std::size_t blockCount = 35 + 2 + 8 + 2 + 2;
    // 49 + 10 = 59, the count of cells in the first block.
    const std::size_t firstBlockCount = blockCount + 8 + 2;
    for (std::size_t offset : {blockCount, firstBlockCount}) {
        SCOPED_TRACE(offset);
        GridMap grid;
        // The largest int32 as a count must fail by running out of input. Reserving room for it
        // first could end in another error than the one expected here.
        EXPECT_THROW(ReadPaths(WithInt32At(good, offset, 0x7FFFFFFF), grid),
                     boost::archive::archive_exception);
    }
}

TEST(GridMapRefusal, NoBlocksNeedNoSizes) {
    GridMap grid;
    grid.SetMapSize(64);
    GridMap back;
    // A cell size of 0 is accepted here because there are no blocks; the same value next to blocks
    // is refused above.
    ReadPaths(WritePaths(grid), back);
    EXPECT_EQ(back.GetMapSize(), 64);
    EXPECT_FALSE(back.HasCells());
    EXPECT_FALSE(back.GetCellAt(0, 0)); // no cell size: no place to name
    // A cell size of 0 gives -1 and not a division by zero.
    EXPECT_EQ(back.CellIndex(3.0f), -1);
}

TEST(GameMapPaths, SavingOrLoadingClearsThePendingFlag) {
    const std::string good = PathsFixture();
    map::GameMap map;
    // A new map starts with its paths pending.
    EXPECT_TRUE(map.GetFlags() & map::MapPathsPending);
    map_test::ReadBinary(good, [&](poly::BinaryIArchive& ar) { map.LoadPaths(ar); });
    EXPECT_FALSE(map.GetFlags() & map::MapPathsPending);
    EXPECT_EQ(map.GetGridMap().GetMapSize(), 32);

    // Never loaded, so only the save at the end can clear its flag.
    map::GameMap other;
    const std::string written =
        map_test::WriteBinary([&](poly::BinaryOArchive& ar) { map.SavePaths(ar); });
    // The map writes its grid in the same form as the bare grid, so the loaded bytes come back
    // unchanged.
    EXPECT_EQ(written, good);
    std::ostringstream out;
    {
        poly::XmlOArchive ar(out);
        other.SavePaths(ar);
    }
    EXPECT_FALSE(other.GetFlags() & map::MapPathsPending);
}

} // namespace
