// The Lua table of the bridge desc: its three path-surface tables and its repair values, written
// and read back.
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "DescTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;

class BridgeDescLua : public ::testing::Test {
protected:
    // Registration runs once per test, because the fixture is constructed anew each time, so it
    // has to bear being repeated within one process.
    BridgeDescLua() { RegisterDescTypes(); }

    // Compares the surfaces field by field and exactly. A field added to the descriptor must be
    // added here too, or a difference in it would go unnoticed.
    static bool SameSurface(const objects::PathSurfaceDescriptor& a,
                            const objects::PathSurfaceDescriptor& b) {
        return a.VehiclePassability == b.VehiclePassability &&
               a.HumanPassability == b.HumanPassability && a.TerrainType == b.TerrainType &&
               a.Transparency == b.Transparency;
    }

    Lua lua_;
};

TEST_F(BridgeDescLua, TheWrittenTableReadsBackIntoTheSameRecords) {
    boost::intrusive_ptr<objects::BridgeDesc> source(new objects::BridgeDesc);
    // All three surfaces get different numbers, so tables that were swapped or written twice would
    // be caught. The order is vehicle passability, human passability, terrain type, transparency.
    source->PathSurfaceDescPassable = {1, 2, 3, 0.5f};
    source->PathSurfaceDescImpassable = {4, 5, 6, 0.25f};
    source->PathSurfaceDescBroken = {7, 8, 9, 0.75f};
    source->AshesPerHit = 0.125f;
    source->SupplyRepairCost = 30;
    source->FixedHealth = 45.0f;
    ExportToGlobal(lua_, *source);
    EXPECT_EQ(LuaString(lua_, "d.Class"), "Bridge");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.PathSurfaceDescPassable.VehiclePassability"), 1.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.PathSurfaceDescImpassable.Transparency"), 0.25);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.PathSurfaceDescBroken.TerrainType"), 9.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.AshesPerHit"), 0.125);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SupplyRepairCost"), 30.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.FixedHealth"), 45.0);

    // A second, default record is the target, so matching values can only have come through the
    // global "d".
    boost::intrusive_ptr<objects::BridgeDesc> target(new objects::BridgeDesc);
    ImportFromGlobal(lua_, *target);
    EXPECT_TRUE(SameSurface(target->PathSurfaceDescPassable, source->PathSurfaceDescPassable));
    EXPECT_TRUE(SameSurface(target->PathSurfaceDescImpassable, source->PathSurfaceDescImpassable));
    EXPECT_TRUE(SameSurface(target->PathSurfaceDescBroken, source->PathSurfaceDescBroken));
    EXPECT_EQ(target->AshesPerHit, 0.125f);
    EXPECT_EQ(target->SupplyRepairCost, 30);
    EXPECT_EQ(target->FixedHealth, 45.0f);
}

// Imports over the same record that was exported, after spoiling some keys, to show that each
// unsuitable value is skipped on its own while its neighbours are still read.
TEST_F(BridgeDescLua, KeysThatAreNoNumbersAndSurfacesThatAreNoTablesKeepTheirValues) {
    boost::intrusive_ptr<objects::BridgeDesc> desc(new objects::BridgeDesc);
    desc->PathSurfaceDescBroken = {7, 8, 9, 0.75f};
    desc->FixedHealth = 45.0f;
    ExportToGlobal(lua_, *desc);
    // Within the broken surface, the text "mud" leaves terrain type 9 in place while 50 replaces
    // the human passability of 8. The other two surfaces stop being tables altogether.
    RunLua(lua_, R"(d.FixedHealth = "much"; d.SupplyRepairCost = 12.6;
        d.PathSurfaceDescBroken.TerrainType = "mud"; d.PathSurfaceDescBroken.HumanPassability = 50;
        d.PathSurfaceDescPassable = "wide"; d.PathSurfaceDescImpassable = nil)");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->FixedHealth, 45.0f);
    // 12.6 becomes 13, where cutting off the fraction would give 12.
    EXPECT_EQ(desc->SupplyRepairCost, 13) << "rounded to nearest";
    EXPECT_EQ(desc->PathSurfaceDescBroken.TerrainType, 9);
    EXPECT_EQ(desc->PathSurfaceDescBroken.HumanPassability, 50);
    EXPECT_EQ(desc->PathSurfaceDescBroken.VehiclePassability, 7);
    // The passable and impassable surfaces were never set in this test, so having kept their
    // values means being equal to those of a new record.
    const objects::BridgeDesc defaults;
    EXPECT_TRUE(SameSurface(desc->PathSurfaceDescPassable, defaults.PathSurfaceDescPassable));
    EXPECT_TRUE(SameSurface(desc->PathSurfaceDescImpassable, defaults.PathSurfaceDescImpassable));
}

} // namespace
