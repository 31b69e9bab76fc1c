// Objects entering and leaving the map during play: ticks driven by hand (the objects live and
// apply their changes, then the map takes its queues), and the cells under objects that move.
#include <algorithm>
#include <initializer_list>

#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "WorldKinds.h"

#include <gtest/gtest.h>

namespace {

using object_testing::ObjectWorld;
using object_testing::WorldKinds;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

math::mat4x4 OqPlacedAt(const math::vec3& position) {
    math::mat4x4 matrix;
    matrix.SetTranslation(position);
    return matrix;
}

// The world kinds on the map singleton of 128 m; units and stands have a 2 m model with one
// damage zone, so that rays hit them.
class ObjectQueues : public ::testing::Test {
protected:
    ObjectQueues() {
        // The members are ready by the time this body runs, so the trees are built for the 128 m
        // map of the parameters.
        map_.BuildTrees();
        objects::GameObjectDesc& tank = WorldKinds::Desc(ObjectWorld::kTank);
        tank.ModelFile = L"tank.xmdl";
        WorldKinds::GiveModel(ObjectWorld::kTank, {L"", {}, {L"all"}, {L"zone"}});
        WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}, {L"zone"}});
    }
    // The body runs before the members are destroyed, so the map lets go of its objects while the
    // world and the parameters still stand.
    ~ObjectQueues() override { map_.Clear(); }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // Registers the object directly, without the queues, so a test starts with it already on the
    // map. It hands the same pointer back, keeping its concrete type.
    template <class Object>
    Object Placed(Object object) {
        map_.RegisterObject(object);
        return object;
    }

    // The end of a tick: the objects live and apply their changes, then the queues are taken;
    // the views rebuild their object lists when anything came or went.
    void EndTick(std::int32_t tick, std::initializer_list<objects::GameObject*> objects) {
        WorldKinds::Tick(tick, objects);
        // Read before the queues are taken, because they are empty afterwards and the answer would
        // be lost.
        const bool queued = !map_.GetAddedObjects().empty() || !map_.GetRemovedObjects().empty();
        // Cleared so that a stale bit found below can only have been set by this call of
        // ApplyObjectQueues.
        map_.ClearFlags(map::MapStaticListsStale | map::MapDynamicListsStale);
        map_.ApplyObjectQueues();
        EXPECT_TRUE(map_.GetAddedObjects().empty());
        EXPECT_TRUE(map_.GetRemovedObjects().empty());
        EXPECT_FALSE(map_.GetFlags() & (map::MapObjectsAdded | map::MapObjectsRemoved));
        // Both stale bits or neither: one object coming or going is enough to set the two, and a
        // tick with empty queues must leave both clear.
        EXPECT_EQ(map_.GetFlags() & (map::MapStaticListsStale | map::MapDynamicListsStale),
                  queued ? map::MapStaticListsStale | map::MapDynamicListsStale : 0u);
    }

    bool Indexed(const objects::GameObjectPtr& object) const {
        // Looks the object up by its Id and compares pointers, so another object answering to the
        // same Id would not count.
        return map_.GetObject(object->Id) == map::MapObjectPtr(object);
    }

    // The objects of every kind whose boxes meet the sphere.
    objects::MapObjectList Near(const math::vec3& centre, float radius) {
        objects::MapObjectList found;
        map_.FindObjects(centre, radius, found, map::GameMap::kAllCategories,
                         map::GameMap::kAllCategories);
        return found;
    }

    // What a shot falling straight down onto (x, z) hits first.
    map::MapObjectPtr HitFromAbove(float x, float z) {
        // The ray runs from 20 m up to 5 m below zero, so it passes through whatever stands on the
        // ground there. When no object stops it the result equals the null game object, which the
        // tests compare against.
        math::vec3 end(x, -5.0f, z);
        map::MapObjectPtr hit;
        int part = -1;
        map_.Raycast({x, 20.0f, z}, end, hit, part, map::NearTrees::Hit);
        return hit;
    }

    // Declared before the world so that the map parameters are in place when the world is made and
    // are given back after it is gone.
    map_test::ScopedMapParameters parameters_{Parameters()};
    WorldKinds world_;
    map::GameMap& map_ = map::GameMap::Instance();
};

bool OqHolds(const objects::MapObjectList& list, const objects::GameObjectPtr& object) {
    return std::find(list.begin(), list.end(), map::MapObjectPtr(object)) != list.end();
}

TEST_F(ObjectQueues, ADeadStandLeavesAndItsRuinComesIn) {
    auto stand = Placed(WorldKinds::Make<objects::Stand>(WorldKinds::kStand, {5, 0, 5}));
    EXPECT_EQ(HitFromAbove(5, 5), map::MapObjectPtr(stand));

    // Far more than the stand can take, so it dies inside this call; the map only learns of it
    // when the tick ends.
    stand->TakeDamage(nullptr, 1000.0f);
    EndTick(1, {stand.get()});
    const auto ruins = WorldKinds::CreatedOf<objects::Ruin>();
    ASSERT_EQ(ruins.size(), 1u) << "made as the stand died";
    // A lookup of an Id no longer on the map gives the null game object, not the stand.
    EXPECT_EQ(map_.GetObject(stand->Id), objects::GetNullGameObject());
    EXPECT_TRUE(stand->GameObjectFlags & of::kRemoved);
    // The ruin has to be found where the stand was, by the same search that must no longer return
    // the stand.
    const objects::MapObjectList near = Near({5, 0, 5}, 1.0f);
    EXPECT_TRUE(OqHolds(near, ruins.front()));
    EXPECT_FALSE(OqHolds(near, stand));
    EXPECT_TRUE(Indexed(ruins.front()));
    EXPECT_FALSE(ruins.front()->GameObjectFlags & of::kRemoved);
    // Ruins never stop a ray: with the stand gone the shot reaches the ground.
    EXPECT_EQ(HitFromAbove(5, 5), objects::GetNullGameObject());
}

TEST_F(ObjectQueues, ABoardedSoldierLeavesTheMapActiveAndComesBackWhenHeGetsOut) {
    const auto player = ObjectWorld::AddPlayer(1, 1);
    auto vehicle = Placed(ObjectWorld::MakeUnit({20, 0, 20}));
    auto soldier = Placed(ObjectWorld::MakeUnit({24, 0, 20}));
    vehicle->SetPlayer(player);
    soldier->SetPlayer(player);

    // Boarding only changes the soldier's own state here; the map drops him when the tick takes
    // its queues.
    soldier->EnterContainer(OqPlacedAt({20, 1, 20}), vehicle);
    EndTick(1, {vehicle.get(), soldier.get()});
    EXPECT_FALSE(Indexed(soldier));
    EXPECT_FALSE(map_.GetFoggedObjects().Contains(*soldier));
    EXPECT_FALSE(OqHolds(Near({20, 1, 20}, 2.0f), soldier));
    // Leaving the map must not deactivate him, otherwise he would lose his player and his holder
    // while seated.
    EXPECT_EQ(soldier->Deactivations, 0) << "still active in his seat";
    EXPECT_EQ(soldier->GetPlayer(), player);
    EXPECT_EQ(soldier->GetHolder(), vehicle);
    // He sits where the matrix given to EnterContainer put him, not where he stood at (24, 0, 20).
    EXPECT_EQ(soldier->GetPosition(), (math::vec3{20, 1, 20}));

    // The way out goes through the queue of added objects, so he can be found and hit again only
    // after the second tick.
    soldier->ExitContainer(OqPlacedAt({30, 0, 20}), vehicle);
    EndTick(2, {vehicle.get(), soldier.get()});
    EXPECT_TRUE(Indexed(soldier));
    EXPECT_FALSE(soldier->GameObjectFlags & of::kRemoved);
    EXPECT_EQ(HitFromAbove(30, 20), map::MapObjectPtr(soldier));
    EXPECT_EQ(soldier->Deactivations, 0);
}

TEST_F(ObjectQueues, BoardingAndGettingOutInOneTickIndexesTheSoldierOnceWhereHeGotOut) {
    auto vehicle = Placed(ObjectWorld::MakeUnit({40, 0, 40}));
    auto soldier = Placed(ObjectWorld::MakeUnit({44, 0, 40}));
    // Both moves fall before the tick, so the map has a removal and an addition of the same object
    // to settle at once.
    soldier->EnterContainer(OqPlacedAt({40, 1, 40}), vehicle);
    soldier->ExitContainer(OqPlacedAt({50, 0, 40}), vehicle);
    EndTick(1, {vehicle.get(), soldier.get()});
    const auto& all = map_.GetAllObjects().GetObjects();
    // Counted over the whole list, since an addition that ignored his earlier entry would leave
    // him in it twice.
    EXPECT_EQ(std::count(all.begin(), all.end(), map::MapObjectPtr(soldier)), 1);
    EXPECT_TRUE(map_.GetFoggedObjects().Contains(*soldier));
    EXPECT_FALSE(soldier->GameObjectFlags & of::kRemoved);
    // The three places are 4 to 10 m apart, so spheres of 1 m tell the new place from the old one.
    EXPECT_TRUE(OqHolds(Near({50, 0, 40}, 1.0f), soldier));
    EXPECT_FALSE(OqHolds(Near({44, 0, 40}, 1.0f), soldier)) << "not where he stood before";
}

TEST_F(ObjectQueues, AnEffectMadeAndGoneInOneTickIsNeverIndexed) {
    auto effect = WorldKinds::Make<objects::Effect>(WorldKinds::kEffect, {60, 0, 60});
    effect->Activate();
    // Goes through the queue, unlike Placed, so the effect is still waiting to be indexed when it
    // dies on the next line.
    map_.AddObject(effect);
    // Dying before the queue is taken must cancel the waiting addition, or a dead effect would
    // enter the map.
    effect->Die(Remains::Without);
    EndTick(1, {effect.get()});
    EXPECT_FALSE(Indexed(effect));
    EXPECT_FALSE(map_.GetFoggedObjects().Contains(*effect));
    EXPECT_FALSE(OqHolds(Near({60, 0, 60}, 2.0f), effect));
}

// Cells ------------------------------------------------------------------------------------

class ObjectCells : public ObjectQueues {
protected:
    // The base constructor has already built the trees and given the stand its model; this adds a
    // grid of 64 by 64 cells, which at 2 m each spans the 128 m of the map. The descs of stand and
    // ruin get different values, so a cell tells which of them covers it.
    ObjectCells() {
        // 2 m cells: a stand of 2 m standing on a cell centre covers that cell exactly.
        map_test::BuildGrid(map_.GetGridMap(), 64, 2);
        objects::GameObjectDesc& stand = WorldKinds::Desc(WorldKinds::kStand);
        stand.VehiclePassability = 100;
        stand.HumanPassability = 100;
        // The desc holds a fraction and the cell a percentage: the ruin's 0.5 below is read back
        // from its cell as 50.
        stand.Transparency = 0.0f;
        objects::GameObjectDesc& ruin = WorldKinds::Desc(WorldKinds::kRuin);
        ruin.VehiclePassability = 30;
        ruin.HumanPassability = 20;
        ruin.Transparency = 0.5f;
    }

    // The cell under (x, z).
    const map::Cell& CellAt(float x, float z) {
        // Shifts the origin to the map's corner and truncates before halving: x = 1 gives 65 / 2 =
        // 32 and x = 11 gives 75 / 2 = 37. Those cells span 0 to 2 m and 10 to 12 m, so both
        // points are cell centres. Coordinates must lie from -64 to just under 64.
        return map_test::GridCell(map_.GetGridMap(), static_cast<std::int32_t>(x + 64.0f) / 2,
                                  static_cast<std::int32_t>(z + 64.0f) / 2);
    }
};

TEST_F(ObjectCells, AStandMovedByItsApplyChangesBlocksItsNewCellsAndFreesItsOldOnesAtOnce) {
    auto stand = Placed(WorldKinds::Make<objects::Stand>(WorldKinds::kStand, {1, 0, 1}));
    // Writes the cells under the stand once by hand; the assertion below makes sure there is
    // something to free when it moves.
    map_.UpdateCellsFromObjects(math::box({1, 0, 1}, {1, 1, 1}));
    ASSERT_EQ(CellAt(1, 1).VehiclePassability, 100);

    stand->SetTransform(OqPlacedAt({11, 0, 1}));
    stand->MarkTransformChanged();
    // No tick follows before the checks: applying the changes must by itself free the old cells
    // and block the new ones.
    stand->ApplyChanges();
    EXPECT_EQ(CellAt(11, 1).VehiclePassability, 100);
    EXPECT_EQ(CellAt(11, 1).HumanPassability, 100);
    EXPECT_EQ(CellAt(11, 1).Transparency, 0);
    // A freed cell is back to no obstacle at all: passability 0 and full transparency of 100.
    EXPECT_EQ(CellAt(1, 1).VehiclePassability, 0);
    EXPECT_EQ(CellAt(1, 1).Transparency, 100);

    // Standing still, nothing moves the cells back.
    EndTick(1, {stand.get()});
    // The tick applies changes once more with nothing moved, which must leave the cells as the
    // move left them.
    EXPECT_EQ(CellAt(11, 1).VehiclePassability, 100);
    EXPECT_EQ(CellAt(1, 1).VehiclePassability, 0);
}

TEST_F(ObjectCells, TheRuinOfADeadStandCoversItsCellsOnceIndexed) {
    auto stand = Placed(WorldKinds::Make<objects::Stand>(WorldKinds::kStand, {1, 0, 1}));
    map_.UpdateCellsFromObjects(math::box({1, 0, 1}, {1, 1, 1}));
    stand->TakeDamage(nullptr, 1000.0f);
    // In this one tick the stand leaves and the ruin arrives, so the cell must end with the ruin's
    // values and not with those of a free cell.
    EndTick(1, {stand.get()});
    EXPECT_EQ(CellAt(1, 1).VehiclePassability, 30);
    EXPECT_EQ(CellAt(1, 1).HumanPassability, 20);
    EXPECT_EQ(CellAt(1, 1).Transparency, 50);
}

} // namespace
