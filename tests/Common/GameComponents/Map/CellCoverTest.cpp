// What objects and bridges give the grid cells under them.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Geometry/MeshTestSupport.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/Model.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map::GameMap;
using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;
namespace of = objects::object_flags;

// A map of 64 m, two object leaves a side, and one block of 32 x 32 cells of 2 m whose
// terrain type is 5 under 3 decals.
map::MapInfoData CellMapParameters() {
    // The parameters the map is built under; the fixture's scoped member puts them in force before
    // the map's constructor runs.
    map::MapInfoData data;
    data.MapSize = 64.0f;
    data.PatchSize = 32.0f;
    data.SeaLevel = 0.0f;
    data.DefGroundLevel = 2.0f;
    data.MaxHeight = 100.0f;
    return data;
}

// 32 cells of 2 m span the whole 64 m map.
constexpr std::int32_t kCoverGridCells = 32;

// The cell whose centre is (9, 9): x and z 8..10.
constexpr std::int32_t kCoverColumn = 20;
constexpr std::int32_t kCoverRow = 20;

class CellCoverTest : public ::testing::Test {
protected:
    // Fills the grid by hand as a single patch. The trees are built first, so that tests can
    // register objects straight away.
    CellCoverTest() {
        map_.BuildTrees();
        map::GridMap& grid = map_.GetGridMap();
        grid.SetMapSize(64);
        map::GridMap::Grid& g = grid.GetGrid();
        g.CellSize = 2;
        g.Dimension = kCoverGridCells;
        g.PatchCount = 1;
        g.PatchSize = kCoverGridCells;
        // The one patch holds 32 x 32 cells row by row, so a cell's index is row x 32 + column.
        g.Cells.assign(1, std::vector<map::Cell>(kCoverGridCells * kCoverGridCells));
        for (std::int32_t row = 0; row < kCoverGridCells; ++row) {
            for (std::int32_t column = 0; column < kCoverGridCells; ++column) {
                map::Cell& cell = g.Cells[0][row * kCoverGridCells + column];
                // Cell centres are stored in metres from the map's corner, not its middle: column
                // 20 gives 41, which is x = 41 - 32 = 9 in the world.
                cell.X = static_cast<std::int16_t>(column * 2 + 1);
                cell.Y = static_cast<std::int16_t>(row * 2 + 1);
                // The low four bits are the terrain type, 5, and the high four the decal count, 3.
                cell.TerrainTypeDecalCount = 0x35;
            }
        }
    }

    // Returns the live cell, so a reference taken once shows later updates. Patch 0 is the whole
    // grid here; column and row must lie in 0..31.
    map::Cell& CellAt(std::int32_t column, std::int32_t row) {
        return map_.GetGridMap().GetGrid().Cells[0][row * kCoverGridCells + column];
    }

    // A house-like object: transparency 0.25, vehicles 70, infantry 40; it counts above a
    // fifth of a cell (0.8 m^2) and fully above four fifths (3.2 m^2).
    FakeMapObjectPtr Coverer(std::int32_t category, std::int32_t id, const math::vec3& at,
                             const math::vec3& half, std::uint32_t flags = 0) {
        FakeMapObjectPtr object(new FakeMapObject(category, id, flags));
        object->At(at).WithBox(half);
        // The last two numbers are areas in m^2. Between them the effect grows in a straight line:
        // a cover of 2 m^2 counts (2 - 0.8) / 2.4 = 0.5.
        object->Cover = {0.25f, 70, 40, 0.8f, 3.2f};
        return object;
    }

    // The box spans 8.5..9.5 both ways, inside the cell under test. Objects must be registered
    // before this is called, since the cells are worked out from the registered ones.
    void UpdateTheCell() { map_.UpdateCellsFromObjects(math::box({9, 0, 9}, {0.5f, 1, 0.5f})); }

    map_test::ScopedNullObject null_;
    map_test::ScopedMapParameters parameters_{CellMapParameters()};
    GameMap map_;
};

TEST_F(CellCoverTest, AnObjectCountsByTheShareOfTheCellItCovers) {
    const struct {
        const char* name;
        float halfWidth; // the object spans 2 x halfWidth of the cell's 2 m
        int vehicle, human, transparency;
    } cases[] = {
        {"a tenth: below the ignored share", 0.1f, 0, 0, 100},
        {"half: in proportion", 0.5f, 35, 20, 62},
        {"nine tenths: fully", 0.9f, 70, 40, 25},
    };
    std::int32_t id = 0;
    // The areas are 0.4, 2 and 3.6 m^2. The middle one counts by half: 70 and 40 become 35 and 20,
    // and transparency 1 - 0.5 x 0.75 = 0.625 is cut to 62.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Coverer(4, ++id, {9, 0, 9}, {c.halfWidth, 1, 1});
        map_.RegisterObject(house);
        UpdateTheCell();
        const map::Cell& cell = CellAt(kCoverColumn, kCoverRow);
        EXPECT_EQ(cell.VehiclePassability, c.vehicle);
        EXPECT_EQ(cell.HumanPassability, c.human);
        EXPECT_EQ(cell.Transparency, c.transparency);
        // Takes the house away again, or its cover would be added to that of the next case.
        map_.UnregisterObject(*house);
    }
}

TEST_F(CellCoverTest, PartialObjectsAreAveragedByArea) {
    // The two boxes meet at x = 9. With 0.5 they cover 2 m^2 apiece, with 0.4 1.6 m^2, so both
    // stay below the 3.2 m^2 of a full cover.
    for (const float halfWidth : {0.5f, 0.4f}) {
        SCOPED_TRACE(halfWidth);
        const auto left = Coverer(4, 1, {9 - halfWidth, 0, 9}, {halfWidth, 1, 1});
        const auto right = Coverer(4, 2, {9 + halfWidth, 0, 9}, {halfWidth, 1, 1});
        left->Cover.VehiclePassability = 60;
        right->Cover.VehiclePassability = 20;
        for (const auto& object : {left, right}) {
            // Fully transparent objects, so that passability is the sole value they change.
            object->Cover.Transparency = 1.0f;
            map_.RegisterObject(object);
        }
        UpdateTheCell();
        // Equal areas weigh 60 and 20 the same: (60 + 20) / 2 = 40. The partial shares do not
        // scale the result down here, as they do for a single object.
        EXPECT_EQ(CellAt(kCoverColumn, kCoverRow).VehiclePassability, 40)
            << "whatever they cover together";
        EXPECT_EQ(CellAt(kCoverColumn, kCoverRow).Transparency, 100);
        map_.UnregisterObject(*left);
        map_.UnregisterObject(*right);
    }
}

TEST_F(CellCoverTest, FoggedObjectsBridgesAndFarTreesDoNotCover) {
    const struct {
        const char* name;
        std::int32_t category;
        int leafId;
        std::uint32_t flags;
        bool counts;
    } cases[] = {
        {"a house", 4, 8, 0, true},
        {"a fogged unit", 0, 18, of::kFogged, false},
        {"a fogged ruin", 2, 11, of::kFogged, true},
        {"a fogged supply", 2, 17, of::kFogged, true},
        {"a fogged mine", 2, 9, of::kFogged, false},
        {"a bridge", 3, 3, 0, false},
    };
    std::int32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 3 m square over the 2 m cell covers its full 4 m^2, so an object that counts gives its
        // whole 70 and one that doesn't leaves 0.
        const auto object = Coverer(c.category, ++id, {9, 0, 9}, {1.5f, 1, 1.5f}, c.flags);
        object->LeafId = c.leafId;
        map_.RegisterObject(object);
        UpdateTheCell();
        EXPECT_EQ(CellAt(kCoverColumn, kCoverRow).VehiclePassability, c.counts ? 70 : 0);
        map_.UnregisterObject(*object);
    }

    // A tree counts by its trunk: a 1 m square, a quarter of the cell, however wide its box.
    const auto tree = Coverer(6, 50, {9, 0, 9}, {3, 5, 3});
    // The trunk's 1 m^2 is just over the ignored 0.8, so a small share of the 90 remains: 7.5, cut
    // to 7.
    tree->Cover = {1.0f, 90, 90, 0.8f, 3.2f};
    map_.RegisterObject(tree);
    // Its box reaches over the cell from x = 8, but its trunk spans 10.5..11.5 and misses it, so
    // the result is that of the first tree alone.
    const auto farTree = Coverer(6, 51, {11, 0, 9}, {3, 5, 3});
    map_.RegisterObject(farTree);
    UpdateTheCell();
    EXPECT_EQ(CellAt(kCoverColumn, kCoverRow).VehiclePassability, 7) << "90 x (1 - 0.8) / 2.4";
}

TEST_F(CellCoverTest, CellsAreRestoredWhenObjectsMoveAwayOrLeave) {
    map::Cell& cell = CellAt(kCoverColumn, kCoverRow);
    // Defaults different from 0 and from the objects' values, so a restored cell can be told from
    // one that was merely cleared.
    cell.DefVehiclePassability = 10;
    cell.DefHumanPassability = 15;
    const auto house = Coverer(4, 1, {9, 0, 9}, {1.5f, 1, 1.5f});
    const auto stand = Coverer(5, 2, {9, 0, 9}, {1.5f, 1, 1.5f});
    for (const auto& object : {house, stand})
        map_.RegisterObject(object);
    UpdateTheCell();
    EXPECT_EQ(cell.VehiclePassability, 100) << "two full covers, capped";
    // 40 + 40: full covers add up, and the default of 15 is replaced, not added to.
    EXPECT_EQ(cell.HumanPassability, 80);
    EXPECT_EQ(cell.Transparency, 0) << "opacities add up past 1";

    house->NextAt({30, 0, 30});
    // The map is told while the house still stands at the old place with the new one pending;
    // ApplyChanges follows. No UpdateTheCell is called, so the move itself has to refresh the cell
    // it leaves.
    map_.MoveObject(*house);
    house->ApplyChanges();
    EXPECT_EQ(cell.VehiclePassability, 70);
    EXPECT_EQ(cell.HumanPassability, 40);
    EXPECT_EQ(cell.Transparency, 25);

    // Leaving refreshes the cell too. With no cover left, it takes its default passabilities and
    // full transparency.
    map_.UnregisterObject(*stand);
    EXPECT_EQ(cell.VehiclePassability, 10) << "back to the default";
    EXPECT_EQ(cell.HumanPassability, 15);
    EXPECT_EQ(cell.Transparency, 100);
}

TEST_F(CellCoverTest, OnlyCellsWhoseTransparencyChangedAreMarkedForTheVisibilityMap) {
    // A reference to the map's own set, so the checks below see marks added later.
    const auto& marked = map_.GetVisibilityMap().GetChangedCells();
    const auto tiny = Coverer(4, 1, {9, 0, 9}, {0.1f, 1, 1}); // below the ignored share
    map_.RegisterObject(tiny);
    UpdateTheCell();
    EXPECT_TRUE(marked.empty());

    // Covers 2 m^2 and so counts by half, which takes the cell's transparency from 100 to 62. The
    // tiny object stays registered but adds nothing.
    const auto half = Coverer(4, 2, {9, 0, 9}, {0.5f, 1, 1});
    map_.RegisterObject(half);
    UpdateTheCell();
    ASSERT_EQ(marked.size(), 1u) << "the margin cells around it kept their transparency";
    // The visibility map's cells are numbered one higher than the grid's: column 20 is marked as
    // 21.
    EXPECT_EQ(marked.begin()->Column, kCoverColumn + 1);
    EXPECT_EQ(marked.begin()->Row, kCoverRow + 1);
}

TEST_F(CellCoverTest, AnUpdateNearTheEdgesStaysInTheGrid) {
    // Boxes over and past every edge: the margin is clamped and nothing outside is made.
    for (const math::vec3 at : {math::vec3(-32, 0, -32), math::vec3(32, 0, 32),
                                math::vec3(-40, 0, 0), math::vec3(0, 0, 40)}) {
        map_.UpdateCellsFromObjects(math::box(at, {1, 1, 1}));
    }
    // No object is registered, so the updates have nothing to count and the corner cells keep
    // their full transparency.
    EXPECT_EQ(map_.GetGridMap().GetCountedCellCount(), 0u);
    EXPECT_EQ(CellAt(0, 0).Transparency, 100);
    EXPECT_EQ(CellAt(kCoverGridCells - 1, kCoverGridCells - 1).Transparency, 100);
}

// Bridges ------------------------------------------------------------------------------------

// A bridge across the map's centre along z, 4 m wide and 20 m long, its decks at 5 m: deck 0
// the half x < 0, deck 1 the half x > 0, and (kind 1) a third deck over z > 0.
class BridgeCellTest : public CellCoverTest {
protected:
    // The base fixture has already built the map and grid. The surfaces are in the model's own
    // space, and surface n goes with record n of the bridge's Decks.
    BridgeCellTest() {
        model_.PathSurface0.CopyMesh(Deck(-2, 0, -10, 10));
        model_.PathSurface1.CopyMesh(Deck(0, 2, -10, 10));
        model_.PathSurface2.CopyMesh(Deck(-2, 2, 0, 10));
    }

    // A level rectangle at y = 5 made of two triangles that share the diagonal from corner 0 to
    // corner 2.
    static geometry::Mesh Deck(float x0, float x1, float z0, float z1) {
        return geometry::test::MakeMesh({{x0, 5, z0}, {x1, 5, z0}, {x1, 5, z1}, {x0, 5, z1}},
                                        {0, 1, 2, 0, 2, 3});
    }

    // Places and registers the bridge but leaves the cells alone: a test that wants the deck
    // values in the grid must call UpdateBridge itself.
    FakeMapObjectPtr Bridge(const math::vec3& at, std::int32_t kind) {
        FakeMapObjectPtr bridge(new FakeMapObject(3, 90, 0));
        bridge->At(at).WithBox({2, 0.5f, 10}, {0, 5, 0});
        bridge->LeafId = 3;
        bridge->BridgeKind = kind;
        bridge->Model = &model_;
        // A record starts with vehicle passability, human passability and terrain type. The three
        // differ from deck to deck, so a cell's values tell which deck it took them from.
        bridge->Decks[0] = {5, 3, 0, 0.5f};
        bridge->Decks[1] = {6, 4, 7, 0.5f};
        bridge->Decks[2] = {8, 2, 1, 0.5f};
        map_.RegisterObject(bridge);
        return bridge;
    }

    models::Model model_;
};

TEST_F(BridgeCellTest, CellsUnderTheDecksTakeTheDeckRecords) {
    const auto bridge = Bridge({0, 0, 0}, 1);
    map_.UpdateBridge(*bridge);
    // Columns 15 (x -2..0) and 16 (0..2); rows 11..20 (z -10..10).
    const struct {
        const char* name;
        std::int32_t column, row;
        int vehicle, human, terrain;
        bool bridgeFlag;
    } cases[] = {
        {"deck 0", 15, 12, 5, 3, 0, true},
        {"deck 1", 16, 12, 6, 4, 7, false},
        {"the third deck over deck 0", 15, 17, 8, 2, 1, false},
        {"the third deck over deck 1", 16, 20, 8, 2, 1, false},
        {"beyond the box's x edge", 17, 12, 0, 0, 5, false},
        {"beyond the box's z edge", 15, 21, 0, 0, 5, false},
    };
    // Rows 17 and 20 lie at z > 0, where the third deck overlaps the other two, and its record
    // wins: column 15 gets 8 there instead of 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const map::Cell& cell = CellAt(c.column, c.row);
        EXPECT_EQ(cell.VehiclePassability, c.vehicle);
        // The default is written along with the current value, so a cell later restored after an
        // object leaves goes back to the deck's values, not the ground's.
        EXPECT_EQ(cell.DefVehiclePassability, c.vehicle);
        EXPECT_EQ(cell.HumanPassability, c.human);
        EXPECT_EQ(cell.DefHumanPassability, c.human);
        EXPECT_EQ(cell.GetTerrainType(), c.terrain);
        EXPECT_EQ(cell.TerrainTypeDecalCount >> 4, 3) << "the decal count stays";
        // Among these cells the bit is expected just where deck 0's record applies, the one with
        // terrain type 0.
        EXPECT_EQ((cell.Flags & 0x2) != 0, c.bridgeFlag);
    }
}

TEST_F(BridgeCellTest, AKindZeroBridgeIgnoresItsThirdSurface) {
    map_.UpdateBridge(*Bridge({0, 0, 0}, 0));
    // The same row 17 that took the third deck's 8 for kind 1 now keeps the values of decks 0 and
    // 1.
    EXPECT_EQ(CellAt(15, 17).VehiclePassability, 5);
    EXPECT_EQ(CellAt(16, 17).VehiclePassability, 6);
}

TEST_F(BridgeCellTest, NothingChangesForABridgeCentredOffTheGridOrForOtherObjects) {
    // Its box reaches x 31..35 over column 31 (x 30..32); its centre lies off the map.
    map_.UpdateBridge(*Bridge({33, 0, 0}, 0));
    // Deck 0 would have written terrain type 0 here, so the 5 shows the cell was left alone
    // although the box overlaps it.
    EXPECT_EQ(CellAt(31, 15).GetTerrainType(), 5);

    FakeMapObjectPtr house(new FakeMapObject(4, 91, 0));
    // Same box and model as a bridge, so what sets the house apart is its category and leaf id.
    house->At({0, 0, 0}).WithBox({2, 0.5f, 10}, {0, 5, 0});
    house->LeafId = 8;
    house->Model = &model_;
    map_.RegisterObject(house);
    map_.UpdateBridge(*house);
    // The null object may be passed as well; it changes no cell.
    map_.UpdateBridge(*map_test::FakeNullObject());
    EXPECT_EQ(CellAt(15, 12).GetTerrainType(), 5);
}

TEST_F(BridgeCellTest, SamplingNeedsMoreThanAThirdOfTheSquareOnADeck) {
    // Registering is enough here: sampling finds the bridge without UpdateBridge having written
    // its decks to the cells.
    Bridge({0, 0, 0}, 0);
    map::BridgeDeck deck;
    // The last number is half the square's side: x -2..0 and z -1..1 lie wholly on deck 0, so its
    // record is handed back.
    EXPECT_TRUE(map_.SampleBridge(-1, 0, 1, deck));
    EXPECT_EQ(deck.VehiclePassability, 5);
    // The square x 1.5..3.5 lies a quarter on deck 1: 1 m^2 of 4, below 1.2 s^2.
    EXPECT_FALSE(map_.SampleBridge(2.5f, 0, 1, deck));
    // No bridge lies under this square, as the decks end at x = 2 and z = 10.
    EXPECT_FALSE(map_.SampleBridge(20, 20, 1, deck));
}

} // namespace
