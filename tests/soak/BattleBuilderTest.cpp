// The battles the builder draws: the make-up each seed draws is what it places, with the core in
// every battle, naval units afloat on water deep enough and land units on the land.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BattleBuilder.h"
#include "BattleKinds.h"
#include "BattleMap.h"
#include "BattleWorld.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace battle_soak {

namespace {

// The first seeds of the soak's own runs, every one of them.
constexpr std::uint32_t kBuiltSeeds = 40;

class BattleBuilderTest : public BattleWorld {
protected:
    void SetUp() override { WriteKinds(); }

    // The battle of the seed, handed to the check while it stands, then cleared.
    template <class Check>
    void ForEachBattle(Check check) {
        for (std::uint32_t seed = 1; seed <= kBuiltSeeds; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            const BattlePlan plan = BuildBattle(*this, seed);
            check(plan);
            EndBattle();
        }
    }
};

std::int32_t BuiltCount(const BattlePlan& plan, Kind kind) {
    std::int32_t count = 0;
    for (const BattlePlan::Placed& placed : plan.placed)
        count += placed.kind == kind;
    return count;
}

TEST_F(BattleBuilderTest, EachBattlePlacesItsMakeUpAroundTheCore) {
    ForEachBattle([](const BattlePlan& plan) {
        for (const BattlePlan::Placed& placed : plan.placed)
            EXPECT_TRUE(plan.makeup.Has(placed.kind)) << RowOf(placed.kind).name;
        EXPECT_GT(BuiltCount(plan, Kind::Rifleman), 0);
        EXPECT_GT(BuiltCount(plan, Kind::Tank), 0);
        for (const char* order :
             {"ChangeDislocationCommand", "AttackObjectCommand", "AttackPlaceCommand"})
            EXPECT_TRUE(plan.makeup.Gives(order)) << order;
        // A massed kind on the land comes at least that many times; on the sea only as far
        // as there is room.
        if (plan.makeup.massed != Kind::Count && !IsNavalKind(plan.makeup.massed)) {
            EXPECT_GE(BuiltCount(plan, plan.makeup.massed), plan.makeup.massedCount)
                << RowOf(plan.makeup.massed).name;
        }
    });
}

TEST_F(BattleBuilderTest, NavalUnitsFloatClearOfTheShoreAndLandUnitsStandOnLand) {
    ForEachBattle([](const BattlePlan& plan) {
        for (const BattlePlan::Placed& placed : plan.placed) {
            const objects::GameObjectPtr object =
                objects::AsGameObject(map::GameMap::Instance().GetObject(placed.id));
            ASSERT_TRUE(object) << RowOf(placed.kind).name;
            if (object->GetHolder()) continue;
            const math::vec3 at = object->GetPosition();
            if (placed.kind == Kind::Warship || placed.kind == Kind::Submarine) {
                // The whole hull over the sea, its bow short of the shallows.
                const float reach = object->GetDesc().BoundingRadius + kShoreClearance;
                EXPECT_TRUE(IsSea(at + math::vec3(0.0f, 0.0f, reach))) << RowOf(placed.kind).name;
                // A ship floats where the water is deeper than its draught.
                const map::CellPtr cell = map::GameMap::Instance().GetGridMap().GetCellAtPoint(at);
                ASSERT_TRUE(cell);
                if (placed.kind == Kind::Warship) {
                    EXPECT_GT(static_cast<float>(cell->WaterDepth) * 0.01f,
                              objects::AsUnit(object.get())->GetUnitDesc().WaterDepth);
                }
            } else if (!IsNavalKind(placed.kind) && placed.kind != Kind::Harbor) {
                EXPECT_FALSE(IsSea(at)) << RowOf(placed.kind).name;
            }
        }
    });
}

// Whatever battle came before it in the process: a replay of one seed fights the battle the
// soak's own process for it fought.
TEST_F(BattleBuilderTest, ASeedDrawsTheSameBattleWhateverCameBefore) {
    const BattlePlan first = BuildBattle(*this, 3);
    const std::string written = FileBytes("edit/objects.xml");
    EndBattle();
    BuildBattle(*this, 29);
    EndBattle();
    const BattlePlan again = BuildBattle(*this, 3);
    EXPECT_EQ(FileBytes("edit/objects.xml"), written);
    EndBattle();
    EXPECT_EQ(first.makeup.leftOut, again.makeup.leftOut);
    EXPECT_EQ(first.makeup.massed, again.makeup.massed);
    EXPECT_EQ(first.makeup.ordersLeftOut, again.makeup.ordersLeftOut);
    ASSERT_EQ(first.placed.size(), again.placed.size());
    for (std::size_t i = 0; i < first.placed.size(); ++i) {
        EXPECT_EQ(first.placed[i].kind, again.placed[i].kind);
        EXPECT_EQ(first.placed[i].side, again.placed[i].side);
    }
}

} // namespace

} // namespace battle_soak
