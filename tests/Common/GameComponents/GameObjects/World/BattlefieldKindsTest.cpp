// Mines, obstacles, trenches and bridges as the game drives them, with real riflemen and tanks:
// mines going off under the right units and marking their cell, obstacles wearing down.
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Geometry/MeshTestSupport.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "WorldKinds.h"

#include <gtest/gtest.h>

namespace {

using object_testing::LandUnitWorld;
using object_testing::ObjectWorld;
using object_testing::WorldKinds;
namespace of = objects::object_flags;

// The map singleton over 64 m with its object trees and 32 x 32 cells of 2 m: the world point
// (x, z) lies in cell ((x + 32) / 2, (z + 32) / 2). Emptied again afterwards.
class BattlefieldKinds : public ::testing::Test {
protected:
    // The members are built before this body runs, in their declared order, so the map's
    // parameters are already in force when the trees are built, and world_ exists by the time the
    // unit descs are written into it.
    BattlefieldKinds() {
        map::GameMap& map = map::GameMap::Instance();
        map.BuildTrees();
        map_test::BuildGrid(map.GetGridMap(), 32, 2);
        object_testing::WriteLandUnitDescs(world_);
    }
    // Runs before the members are destroyed, so units_ still holds every unit made through the
    // helpers. Deactivating them breaks the reference cycles that counted pointers alone would
    // keep alive. Only then is the map emptied, so that nothing is left in the singleton for the
    // next test.
    ~BattlefieldKinds() override {
        // A tank and its crew hold each other.
        for (const objects::GameObjectPtr& unit : units_)
            unit->Deactivate();
        map::GameMap::Instance().Clear();
        map::GameMap::Instance().GetGridMap().Clear();
    }

    // Static, because it is called to initialise parameters_ while the fixture is still being
    // built. The map size has to agree with the grid of the constructor: 32 cells of 2 m make the
    // same 64 m.
    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 64.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    static std::uint8_t CellFlags(std::int32_t column, std::int32_t row) {
        return map_test::GridCell(map::GameMap::Instance().GetGridMap(), column, row).Flags;
    }
    // Counts over the whole grid, so a test can tell that a mark was set in the right cell and
    // also that no stale mark remains elsewhere. The bounds of 32 must follow the grid size given
    // in the constructor. Each comparison adds 0 or 1, whatever bit the mark is.
    static int MarkedCells() {
        int marked = 0;
        for (std::int32_t row = 0; row < 32; ++row) {
            for (std::int32_t column = 0; column < 32; ++column)
                marked += (CellFlags(column, row) & objects::Mine::kCellMark) != 0;
        }
        return marked;
    }

    // Keeps a reference in units_ so that the destructor can deactivate the soldier. A unit made
    // directly with LandUnitWorld::Make would miss that step.
    boost::intrusive_ptr<objects::Soldier> Rifleman(const math::vec3& at = {}) {
        auto soldier = LandUnitWorld::Make<objects::Soldier>(LandUnitWorld::kLuRifleman, at);
        units_.push_back(soldier);
        return soldier;
    }
    // Manned by two riflemen.
    boost::intrusive_ptr<objects::Tank> Panzer(const math::vec3& at = {}) {
        auto tank = LandUnitWorld::Make<objects::Tank>(LandUnitWorld::kLuTank, at);
        units_.push_back(tank);
        return tank;
    }
    // Written as two returns because the helpers give different pointer types, and each converts
    // to UnitPtr on its own.
    objects::UnitPtr RiflemanOrPanzer(bool soldier, const math::vec3& at) {
        if (soldier) return Rifleman(at);
        return Panzer(at);
    }

    // Must stay the first member: it is constructed before world_ and destroyed after units_ and
    // world_, so the parameters hold for as long as any object of the test exists.
    map_test::ScopedMapParameters parameters_{Parameters()};
    WorldKinds world_;
    std::vector<objects::GameObjectPtr> units_;
};

// Mine ------------------------------------------------------------------------------------

TEST_F(BattlefieldKinds, AMineGoesOffOnlyUnderAnEnemyItsTypeAllows) {
    // Two things decide whether the mine goes off: the mine's type against the kind of unit, and
    // the two alliances. The unit stands exactly on the mine and OnCollision is called by hand, so
    // finding the collision is not part of this test.
    struct Case {
        const char* name;
        const wchar_t* mine;
        std::int32_t mineAlliance;
        bool soldier;
        std::int32_t unitAlliance;
        bool explodes;
    };
    // Equal alliances protect a unit only when they are not 0. With 1 and 1 the mine stays quiet,
    // while 0 and 0 count as enemies and it explodes.
    const Case cases[] = {
        {"vehicle over an anti-tank mine", WorldKinds::kTankMine, 1, false, 2, true},
        {"soldier over an anti-tank mine", WorldKinds::kTankMine, 1, true, 2, false},
        {"soldier over an anti-personnel mine", WorldKinds::kPersonalMine, 1, true, 2, true},
        {"vehicle of the mine's alliance", WorldKinds::kTankMine, 1, false, 1, false},
        {"soldier of the mine's alliance", WorldKinds::kPersonalMine, 1, true, 1, false},
        {"vehicle without an alliance", WorldKinds::kTankMine, 1, false, 0, true},
        {"both without an alliance", WorldKinds::kTankMine, 0, false, 0, true},
    };
    // Each case takes two fresh ids, 1 and 2 for the first, 3 and 4 for the second, so no case
    // meets a player whose alliance was set by an earlier one.
    std::int32_t playerId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mine = WorldKinds::Make<objects::Mine>(c.mine, {3, 0, -2});
        mine->SetPlayer(ObjectWorld::AddPlayer(++playerId, c.mineAlliance));
        auto unit = RiflemanOrPanzer(c.soldier, {3, 0, -2});
        ASSERT_TRUE(unit);
        unit->SetPlayer(ObjectWorld::AddPlayer(++playerId, c.unitAlliance));
        // Detonations of earlier cases are still counted here, so the check below compares the
        // growth, 1 or 0, and not the total.
        const std::size_t detonations = WorldKinds::CreatedOf<objects::Detonation>().size();
        mine->OnCollision(*unit);
        EXPECT_EQ(mine->IsDyingOrDead(), c.explodes);
        EXPECT_EQ(WorldKinds::CreatedOf<objects::Detonation>().size(),
                  detonations + (c.explodes ? 1 : 0));
    }
}

// Follows one explosion through its effects: a detonation made at the mine's place, filled from
// the mine, handed to the map, and the mine dying and taking its cell mark with it.
TEST_F(BattlefieldKinds, AnExplodingMineBecomesAStartedDetonationOnTheMapAndDies) {
    auto mine = WorldKinds::Make<objects::Mine>(WorldKinds::kPersonalMine, {3, 0, -2});
    // A detonation takes its attacker only from a side with an alliance.
    mine->SetPlayer(ObjectWorld::AddPlayer(1, 1));
    // Activation alone sets the mark. The point (3, -2) gives column (3 + 32) / 2 = 17.5, cut to
    // 17, and row (-2 + 32) / 2 = 15.
    mine->Activate();
    ASSERT_TRUE(CellFlags(17, 15) & objects::Mine::kCellMark);
    mine->OnCollision(*Rifleman({3, 0, -2}));
    // A second unit in the same tick finds the mine gone off already.
    mine->OnCollision(*Rifleman({3, 0, -2}));

    // Exactly one detonation after two collisions shows that a mine which has gone off ignores the
    // second.
    const auto detonations = WorldKinds::CreatedOf<objects::Detonation>();
    ASSERT_EQ(detonations.size(), 1u);
    const auto& detonation = detonations.front();
    EXPECT_EQ(detonation->GetPosition(), (math::vec3{3, 0, -2}));
    EXPECT_EQ(detonation->Attacker, mine);
    EXPECT_EQ(detonation->Caliber, -1.0f);
    EXPECT_EQ(detonation->TerrainType, map::GameMap::Instance().GetTerrainType({3, 0, -2}));
    // The mine was activated directly and not registered with the map, so the list of added
    // objects holds the detonation alone.
    const map::GameMap::ObjectList& added = map::GameMap::Instance().GetAddedObjects();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.front(), detonation);
    EXPECT_TRUE(mine->GameObjectFlags & of::kDying);
    EXPECT_EQ(MarkedCells(), 0) << "dying deactivates the mine, which clears its mark";
}

// The mark is derived from the mine's position and is brought up to date in ApplyChanges, not when
// the transform is set. The test walks through registering, moving and deactivating and counts the
// marks after each step, so a mark left in the old cell would show.
TEST_F(BattlefieldKinds, TheCellMarkFollowsTheMineAndGoesWithItsDeactivation) {
    auto mine = WorldKinds::Make<objects::Mine>(WorldKinds::kTankMine, {3, 0, -2});
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    mine->SetPlayer(owner);
    map::GameMap::Instance().RegisterObject(mine);
    EXPECT_EQ(MarkedCells(), 0) << "nothing is marked before the first ApplyChanges";
    mine->ApplyChanges();
    EXPECT_TRUE(CellFlags(17, 15) & objects::Mine::kCellMark);
    EXPECT_EQ(MarkedCells(), 1);

    // The new place (9, 9) gives (9 + 32) / 2 = 20.5, so the mark has to move from cell (17, 15)
    // to cell (20, 20).
    math::mat4x4 place;
    place.SetTranslation({9, 0, 9});
    mine->SetTransform(place);
    // Tells the mine that its transform is new. The count stays at 1 until ApplyChanges because
    // the old cell is still the marked one.
    mine->MarkTransformChanged();
    EXPECT_EQ(MarkedCells(), 1) << "the move shows at the next ApplyChanges";
    mine->ApplyChanges();
    EXPECT_FALSE(CellFlags(17, 15) & objects::Mine::kCellMark);
    EXPECT_TRUE(CellFlags(20, 20) & objects::Mine::kCellMark);
    EXPECT_EQ(MarkedCells(), 1);
    // Other bits of the cell stay as they were.
    map_test::GridCell(map::GameMap::Instance().GetGridMap(), 20, 20).Flags |= 0x1;
    // The comparison that follows is for the whole flag word: the foreign bit 0x1 must survive, so
    // the mine has to clear its own bit and not reset the cell.
    mine->Deactivate();
    EXPECT_EQ(CellFlags(20, 20), 0x1);
    EXPECT_EQ(MarkedCells(), 0);
    EXPECT_EQ(mine->GetPlayer(), owner) << "a mine keeps its owner";
}

// Covers two ways of having no cell: a mine outside the grid, and a mine at a good place while the
// grid is empty. Both setting and clearing the mark must cope with it.
TEST_F(BattlefieldKinds, AMineWithNoCellUnderItMarksNothingAndDoesNotFail) {
    // The point (100, 100) would fall into column and row (100 + 32) / 2 = 66, while the grid ends
    // at 31.
    auto outside = WorldKinds::Make<objects::Mine>(WorldKinds::kTankMine, {100, 0, 100});
    EXPECT_NO_THROW(outside->ApplyChanges());
    EXPECT_NO_THROW(outside->Deactivate());
    EXPECT_EQ(MarkedCells(), 0);

    map::GameMap::Instance().GetGridMap().Clear();
    auto cellless = WorldKinds::Make<objects::Mine>(WorldKinds::kTankMine, {3, 0, -2});
    EXPECT_NO_THROW(cellless->ApplyChanges());
    EXPECT_NO_THROW(cellless->Deactivate());
}

// Separates two moments of failure. A desc with no detonation name is refused when the mine is
// made, while a name that leads nowhere is noticed only when the mine explodes.
TEST_F(BattlefieldKinds, AMineDescFailsWithoutADetonationAndAMineWithABadOneFailsToExplode) {
    boost::intrusive_ptr<objects::MineDesc> empty(new objects::MineDesc);
    world_.WriteDesc(L"Mines/empty.dsc", empty);
    // Caught by hand and not with a macro, because the text of the failure is checked too.
    // ADD_FAILURE is reached only if making the mine did not throw.
    try {
        WorldKinds::Make<objects::Mine>(L"Mines/empty.dsc");
        ADD_FAILURE() << "no failure";
    } catch (const common::failure& failure) {
        EXPECT_NE(failure.GetText().find(L"Empty DetonationDesc"), std::wstring::npos);
    }

    boost::intrusive_ptr<objects::MineDesc> broken(new objects::MineDesc);
    broken->DetonationDescName = L"Detonations/missing.dsc";
    broken->Type = 1;
    world_.WriteDesc(L"Mines/broken.dsc", broken);
    auto mine = WorldKinds::Make<objects::Mine>(L"Mines/broken.dsc");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->GetMineType(), 1);
    // The detonation is needed before the mine may die: when creating it throws, the mine must be
    // left as it was, neither dying nor dead.
    EXPECT_ANY_THROW(mine->Explode());
    EXPECT_FALSE(mine->IsDyingOrDead());
}

// A clone shares the desc, owner and place of its source but needs an id of its own, since objects
// are looked up by id. The cast also proves that Clone gives a Mine and not just some base object.
TEST_F(BattlefieldKinds, AClonedMineIsANewMineOfTheSameDescPlaceAndOwner) {
    auto mine = WorldKinds::Make<objects::Mine>(WorldKinds::kPersonalMine, {3, 0, -2});
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    mine->SetPlayer(owner);
    const auto copy = boost::dynamic_pointer_cast<objects::Mine>(mine->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->Id, mine->Id);
    EXPECT_EQ(copy->DescName, mine->DescName);
    EXPECT_EQ(copy->GetPlayer(), owner);
    EXPECT_EQ(copy->GetPosition(), mine->GetPosition());
    EXPECT_EQ(copy->GetMineType(), 1);
}

// Obstacle --------------------------------------------------------------------------------

TEST_F(BattlefieldKinds, AnObstacleDiesOnceItsStrengthFallsBelowOne) {
    // The vectors blows and dying run in parallel: dying[i] is the result ApplyDamage must return
    // for blows[i], so they need the same length.
    struct Case {
        const char* name;
        float strength;
        std::vector<float> blows;
        std::vector<bool> dying;
    };
    // The limit is 1, not 0. Blows of 1 take a strength of 3 to 2, 1 and 0, and only the last
    // kills. In the fourth case it goes 1.5, 1.0, 0.9: exactly 1 still stands. A strength of 0.5
    // is below the limit from the start, so even a blow of 0 finishes it.
    const Case cases[] = {
        {"strength 3, blows of 1", 3.0f, {1, 1, 1}, {false, false, true}},
        {"strength 0.5, a blow of 0", 0.5f, {0}, {true}},
        {"strength 3, one blow of 2.5", 3.0f, {2.5f}, {true}},
        {"strength 3, blows of 1.5, 0.5 (exactly 1 left) and 0.1",
         3.0f,
         {1.5f, 0.5f, 0.1f},
         {false, false, true}},
    };
    // The desc is shared by all the cases. One ruin desc means that one dying obstacle leaves
    // exactly one ruin.
    objects::GameObjectDesc& desc = WorldKinds::Desc(WorldKinds::kObstacle);
    desc.RuinDescs = {WorldKinds::kRuin};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The desc's Damage becomes the new obstacle's Strength, so it has to be written before
        // the obstacle is made.
        static_cast<objects::ObstacleDesc&>(desc).Damage = c.strength;
        auto obstacle = WorldKinds::Make<objects::Obstacle>(WorldKinds::kObstacle);
        EXPECT_EQ(obstacle->Strength, c.strength);
        const std::size_t ruins = WorldKinds::CreatedOf<objects::Ruin>().size();
        for (std::size_t i = 0; i < c.blows.size(); ++i)
            EXPECT_EQ(obstacle->ApplyDamage(c.blows[i]), c.dying[i]) << "blow " << i;
        EXPECT_TRUE(obstacle->GameObjectFlags & of::kDying);
        // Further work on a dying obstacle leaves no second set of remains.
        EXPECT_TRUE(obstacle->ApplyDamage(1.0f));
        EXPECT_EQ(WorldKinds::CreatedOf<objects::Ruin>().size(), ruins + 1);
    }
}

// Trench ----------------------------------------------------------------------------------

// A trench along x from (0, 0, 0) to (10, 0, 0), 1 m wide and 1.5 m deep, its box 6 x 2 x 2
// around (5, 0, 0) in its own space (it stands at the origin), with three places at x 2, 5, 8.
boost::intrusive_ptr<objects::Trench> BkLineTrench() {
    // The segment, the lengths and the box are separate fields set by hand, so they must be kept
    // in step. Several tests below rely on these very numbers.
    auto trench = WorldKinds::Make<objects::Trench>(WorldKinds::kTrench);
    objects::TrenchSegment segment;
    segment.From = {0, 0, 0};
    segment.Dir = {10, 0, 0};
    segment.Normal = {0, 1, 0};
    segment.Length = 10.0f;
    trench->Segments = {segment};
    trench->Width = 1.0f;
    trench->Depth = 1.5f;
    trench->Length = 10.0f;
    // The second vector counts from the centre to each side: along x the box runs from 5 - 6 = -1
    // to 5 + 6 = 11, a metre beyond both ends of the segment.
    trench->Box = math::box({5, 0, 0}, {6, 2, 2});
    // Only the position is set, so each place starts out free, with its ObjectId at 0 and nobody
    // in it.
    for (float x : {2.0f, 5.0f, 8.0f}) {
        objects::TrenchPosition place;
        place.Position = {x, 0, 0};
        trench->Positions.push_back(place);
    }
    return trench;
}

// Of three places one is reserved and one is held, which leaves 1 for Room. Reserved and held
// places both reduce the free count, but only the held one adds to the occupied count.
TEST_F(BattlefieldKinds, RoomCountsThePlacesNeitherReservedNorHeldAndCannotBeWritten) {
    auto trench = BkLineTrench();
    auto holder = Rifleman();
    auto reserver = Rifleman();
    trench->ReservePosition(*reserver, 0);
    math::vec3 point;
    ASSERT_TRUE(trench->OccupyPosition(holder, 1, point));

    Lua lua;
    // GetValue returns how many values it pushed on the Lua stack: 1 here, and 0 for a key it does
    // not know, in which case the stack height must not change.
    EXPECT_EQ(trench->GetValue(lua, "Room"), 1);
    EXPECT_EQ(lua.ToInteger(-1), 1);
    // SetValue expects the new value on the stack. Room is computed from the places, so writing it
    // is refused.
    lua.PushInteger(5);
    EXPECT_EQ(trench->SetValue(lua, "Room"), objects::GameObject::kValueWriteProtected);
    EXPECT_EQ(trench->CountFreePositions(), 1);
    EXPECT_EQ(trench->CountOccupiedPositions(), 1) << "a reservation holds no place";
    // Other keys are the base's: the keys of every object, and nothing for the rest.
    const int top = lua.GetTop();
    EXPECT_EQ(trench->GetValue(lua, "Depth"), 0);
    EXPECT_EQ(lua.GetTop(), top);
    EXPECT_EQ(trench->SetValue(lua, "Depth"), objects::GameObject::kValueUnknown);
    EXPECT_EQ(trench->SetValue(lua, "Id"), objects::GameObject::kValueWriteProtected);

    // An editor's free mark frees a place whoever holds it.
    trench->Positions[1].AlwaysFree = 1;
    EXPECT_EQ(trench->CountFreePositions(), 2);
}

// Follows the life of a place through its ObjectId: 0 is free, a negative id is a reservation by
// that soldier, a positive id is the soldier inside. Each step checks that a second soldier cannot
// disturb the first one's claim.
TEST_F(BattlefieldKinds, PlacesAreReservedOccupiedAndLeftBySoldiersInTurn) {
    auto trench = BkLineTrench();
    auto first = Rifleman();
    auto second = Rifleman();

    // Nearest free place, the first of equals (x 3.5 lies between the places at 2 and 5).
    EXPECT_EQ(trench->FindNearestFreePosition({4.9f, 0, 3}), 1);
    EXPECT_EQ(trench->FindNearestFreePosition({3.5f, 0, 0}), 0);

    // Place 1 was the nearest to x 4.9. Once it is reserved the search has to pass over it, and
    // place 0 at x 2, 2.9 m away along x, beats place 2 at x 8, which is 3.1 m away.
    trench->ReservePosition(*first, 1);
    EXPECT_EQ(trench->Positions[1].ObjectId, -first->Id);
    EXPECT_EQ(trench->FindNearestFreePosition({4.9f, 0, 3}), 0);
    struct Taken {
        std::int32_t index;
        std::int32_t soldier;
        bool taken;
    };
    // Taken is judged from the point of view of the soldier asking. The reserver finds his own
    // place open, others and the id 0 find it taken, and an untouched place is open to everyone.
    // The indices 3 and -1 lie outside the three places and count as taken, so a caller need not
    // check the range first.
    for (const Taken& c : {Taken{1, first->Id, false}, Taken{1, second->Id, true},
                           Taken{1, 0, true}, Taken{0, 0, false}, Taken{0, second->Id, false},
                           Taken{3, first->Id, true}, Taken{-1, first->Id, true}}) {
        SCOPED_TRACE(testing::Message() << "place " << c.index << " soldier " << c.soldier);
        EXPECT_EQ(trench->IsPositionTaken(c.index, c.soldier), c.taken);
    }

    // Another's reservation is neither cancelled nor taken over.
    trench->CancelReservation(*second, 1);
    EXPECT_EQ(trench->Positions[1].ObjectId, -first->Id);
    math::vec3 point;
    // Refused for two different reasons: place 1 is reserved by the other soldier, and place 3
    // does not exist.
    EXPECT_FALSE(trench->OccupyPosition(second, 1, point));
    EXPECT_FALSE(trench->OccupyPosition(second, 3, point));
    ASSERT_TRUE(trench->OccupyPosition(first, 1, point));
    EXPECT_EQ(point, (math::vec3{5, -1.5f, 0})) << "the place lowered by the depth";
    // Occupying turns the reservation into a holding: the id changes its sign from negative to
    // positive, and the place now refers to the soldier himself.
    EXPECT_EQ(trench->Positions[1].ObjectId, first->Id);
    EXPECT_EQ(trench->Positions[1].Object, first);
    EXPECT_TRUE(trench->IsPositionTaken(1, second->Id));
    EXPECT_FALSE(trench->IsPositionTaken(1, first->Id));

    trench->ReservePosition(*second, 2);
    trench->CancelReservation(*second, 2);
    EXPECT_EQ(trench->Positions[2].ObjectId, 0);

    // Leaving goes by who the soldier is. The second holds no place, so his call must leave the
    // first one's place alone.
    trench->Leave(*second);
    EXPECT_EQ(trench->Positions[1].Object, first);
    trench->Leave(*first);
    EXPECT_EQ(trench->Positions[1].Object, nullptr);
    EXPECT_EQ(trench->Positions[1].ObjectId, 0);
    EXPECT_EQ(trench->CountFreePositions(), 3);
}

// Gives the point at the trench's edge from which a soldier inside faces his target. A point that
// does not lie in the trench comes back unchanged, without even the raise.
TEST_F(BattlefieldKinds, TheEdgePointLiesBesideTheSegmentTowardTheTarget) {
    auto trench = BkLineTrench();
    // In the first case y goes from -1.5 to 0 and z from 0.2 to 0.2 + 1.1 = 1.3; with the target
    // on the other side z becomes 0.2 - 1.1 = -0.9. The last three points fail the check: z 1.5 is
    // more than the width of 1, x 10.5 is past the end at 10, and y 0.5 would be raised to 2.
    struct Case {
        const char* name;
        math::vec3 point;
        math::vec3 toward;
        math::vec3 edge;
    };
    // Raised by the depth 1.5; the side is (0, 0, 10) normalised, 1.1 widths out.
    const Case cases[] = {
        {"target on the +z side", {4, -1.5f, 0.2f}, {4, 0, 50}, {4, 0, 1.3f}},
        {"target on the -z side", {4, -1.5f, 0.2f}, {4, 0, -50}, {4, 0, -0.9f}},
        {"target straight ahead counts as +z", {4, -1.5f, 0}, {40, 0, 0}, {4, 0, 1.1f}},
        {"farther than the width", {4, -1.5f, 1.5f}, {4, 0, 50}, {4, -1.5f, 1.5f}},
        {"past the segment's end", {10.5f, -1.5f, 0}, {4, 0, 50}, {10.5f, -1.5f, 0}},
        {"above the trench: raised out of its band", {4, 0.5f, 0}, {4, 0, 50}, {4, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 edge = trench->GetEdgePoint(c.point, c.toward);
        // Compared with a tolerance because the side vector is normalised and scaled in floats.
        EXPECT_NEAR(edge.x, c.edge.x, 1e-5f);
        EXPECT_NEAR(edge.y, c.edge.y, 1e-5f);
        EXPECT_NEAR(edge.z, c.edge.z, 1e-5f);
    }
}

// A hit must pass two tests: the ray has to meet the plane of a segment within its width, and it
// must also hit the box. Either one alone is not enough.
TEST_F(BattlefieldKinds, ARayHitsTheTrenchOnlyWithinItsBandAndItsBox) {
    auto trench = BkLineTrench();
    struct Case {
        const char* name;
        math::ray ray;
        bool hit;
    };
    const math::vec3 down(0, -1, 0);
    // The band reaches 1 m to each side of the line, so z 0.5 hits and z 1.5 misses. The ray at x
    // 11.5 misses the box, which ends at 11. The plane counts from below too, and a ray running
    // along it has no crossing point.
    const Case cases[] = {
        {"down onto the band", {{4, 10, 0.5f}, down}, true},
        {"down beside the band", {{4, 10, 1.5f}, down}, false},
        {"down past the box's end", {{11.5f, 10, 0}, down}, false},
        {"up from below the band", {{4, -10, 0.5f}, {0, 1, 0}}, true},
        {"parallel to the plane", {{4, 0, 0}, {1, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        math::vec3 point;
        EXPECT_EQ(trench->HitTest(c.ray, point), c.hit);
        // The point is compared only after a hit; after a miss its contents mean nothing here.
        if (c.hit) { EXPECT_EQ(point, (math::vec3{4, 0, 0.5f})); }
        EXPECT_EQ(trench->IntersectRay(c.ray, point), c.hit);
    }
    // With no segments there is nothing to hit, although the box is still there. The bounding box
    // comes from the Box field and not from the segments, so it stays the same.
    trench->Segments.clear();
    math::vec3 point;
    EXPECT_FALSE(trench->HitTest({{4, 10, 0.5f}, down}, point));
    EXPECT_EQ(trench->GetBoundingBox().Size, (math::vec3{6, 2, 2}));
}

// After loading, a trench knows its neighbours and occupants only by id. RestoreLinks looks them
// up on the map, so everything it is to find must be registered first.
TEST_F(BattlefieldKinds, RestoringLinksFindsTrenchesAndOccupantsByIdAndDropsTheMissing) {
    map::GameMap& map = map::GameMap::Instance();
    auto trench = BkLineTrench();
    auto neighbour = BkLineTrench();
    auto soldier = Rifleman();
    map.RegisterObjects({trench, neighbour, soldier});
    const std::int32_t gone = 999;

    // Only the neighbour's id can be found. 999, 1000 and 0 lead to no trench, and their links are
    // removed altogether, so the list shrinks from four entries to one.
    for (std::int32_t id : {gone, neighbour->Id, gone + 1, 0}) {
        objects::TrenchConnection link;
        link.TrenchId = id;
        trench->Connections.push_back(link);
    }
    // One place of each sort: a living occupant, an occupant who no longer exists, and a
    // reservation. The missing occupant's place becomes free, while the negative id is kept and
    // gets no object.
    trench->Positions[0].ObjectId = soldier->Id;
    trench->Positions[1].ObjectId = gone;
    trench->Positions[2].ObjectId = -soldier->Id;
    // The saved state is taken from the trench itself. RestoreLinks must drop it when it has
    // finished, which the check for a null state proves.
    trench->SetSaveState(trench->CreateSaveState());

    trench->RestoreLinks();
    EXPECT_EQ(trench->GetSaveState(), nullptr);
    ASSERT_EQ(trench->Connections.size(), 1u);
    EXPECT_EQ(trench->Connections[0].Trench, neighbour);
    EXPECT_EQ(trench->Positions[0].Object, soldier);
    EXPECT_EQ(soldier->GetHolder(), trench) << "the occupant is inside the trench";
    EXPECT_EQ(trench->Positions[1].ObjectId, 0);
    EXPECT_EQ(trench->Positions[1].Object, nullptr);
    EXPECT_EQ(trench->Positions[2].ObjectId, -soldier->Id) << "a reservation stays";
    EXPECT_EQ(trench->Positions[2].Object, nullptr);

    // Deactivating lets go of links, occupants and reservations.
    trench->Deactivate();
    EXPECT_EQ(trench->Connections[0].Trench, nullptr);
    EXPECT_EQ(trench->Connections[0].TrenchId, 0);
    EXPECT_EQ(trench->Positions[0].Object, nullptr);
    EXPECT_EQ(trench->Positions[0].ObjectId, 0);
    EXPECT_EQ(soldier->GetHolder(), nullptr);
    EXPECT_EQ(trench->Positions[2].ObjectId, 0);
}

// The pause between searches is random, so the test checks its limits and not exact ticks. Only
// the first search, at tick 1, is certain, because the countdown starts at 0.
TEST_F(BattlefieldKinds, ATrenchSearchesAtItsFirstTickThenEveryTenToNineteenTicks) {
    auto trench = BkLineTrench();
    EXPECT_EQ(trench->RecruitCountdown, 0);
    std::vector<std::int32_t> searches;
    for (std::int32_t tick = 1; tick <= 80; ++tick) {
        // A countdown only falls between searches, so a value higher than before the tick means
        // that a search has just taken place and set a new pause.
        const std::int32_t before = trench->RecruitCountdown;
        WorldKinds::Tick(tick, {trench.get()});
        if (trench->RecruitCountdown > before) searches.push_back(tick);
        EXPECT_EQ(trench->CurrentState().Epoch, tick);
    }
    // Even with the longest pause the searches come at ticks 1, 20, 39, 58 and 77, so 80 ticks are
    // enough for at least four.
    ASSERT_GE(searches.size(), 4u);
    EXPECT_EQ(searches.front(), 1);
    for (std::size_t i = 1; i < searches.size(); ++i) {
        EXPECT_GE(searches[i] - searches[i - 1], 10);
        EXPECT_LE(searches[i] - searches[i - 1], 19);
    }
    EXPECT_FALSE(trench->GameObjectFlags & of::kStateChanged);
}

// Both resets are asked for, but only the health is taken from the desc: the trench keeps the name
// it was given on the map.
TEST_F(BattlefieldKinds, ATrenchNeverMovesNorTakesItsDescsName) {
    auto trench = BkLineTrench();
    trench->Name = L"Line A";
    objects::GameObjectDesc& desc = WorldKinds::Desc(WorldKinds::kTrench);
    desc.Name = L"trench";
    desc.Health = 50.0f;
    trench->ResetFromDesc(objects::GameObject::ResetName | objects::GameObject::ResetHealth);
    EXPECT_EQ(trench->Name, L"Line A");
    EXPECT_EQ(trench->Health, 50.0f);

    math::mat4x4 place;
    place.SetTranslation({9, 0, 9});
    trench->SetTransform(place);
    // Set by hand so that FixPlacement has something to clear. The flag must go even though the
    // trench stays at the origin, since the pending placement counts as dealt with.
    trench->GameObjectFlags |= of::kPlacementRenderPending;
    trench->FixPlacement();
    trench->ApplyChanges();
    EXPECT_EQ(trench->GetPosition(), math::vec3::ZERO);
    EXPECT_FALSE(trench->GameObjectFlags & of::kPlacementRenderPending);
    EXPECT_TRUE(trench->CanBoardSoldier(*Rifleman()));
}

// Bridge ----------------------------------------------------------------------------------

geometry::Mesh BkDeck(float x0, float x1, float z0, float z1) {
    // A flat rectangle at height 5, made of two triangles that share the diagonal from the first
    // corner to the third.
    return geometry::test::MakeMesh({{x0, 5, z0}, {x1, 5, z0}, {x1, 5, z1}, {x0, 5, z1}},
                                    {0, 1, 2, 0, 2, 3});
}

// The bridge's model: the four looks, and decks at 5 m along z, 20 m long: deck 0 the half
// x < 0, deck 1 the half x > 0, and the broken part (deck 2) over z > 0.
void BkGiveBridgeModel(std::vector<std::wstring> groups = {L"all", L"body", L"body_destroyed",
                                                           L"body_fixed"}) {
    // The groups must be in place before a bridge is made, and the desc reports missing ones as
    // soon as it gets the model, which a later test relies on.
    WorldKinds::GiveModel(WorldKinds::kBridge, {L"", {}, std::move(groups)});
    const boost::intrusive_ptr<models::Model> model =
        WorldKinds::Desc(WorldKinds::kBridge).GetModel();
    // Decks 0 and 1 meet at x 0 and cover the whole span. Deck 2 lies over the half z > 0 of both,
    // so a point there belongs to two decks at once: (-1, 5) is on decks 0 and 2.
    model->PathSurface0.CopyMesh(BkDeck(-2, 0, -10, 10));
    model->PathSurface1.CopyMesh(BkDeck(0, 2, -10, 10));
    model->PathSurface2.CopyMesh(BkDeck(-2, 2, 0, 10));
    model->Box = math::box({0, 5, 0}, {2, 1, 10});
}

bool BkShown(const objects::GameObject& object, const wchar_t* group) {
    const objects::ObjectModel& model = object.GetModel();
    return model.IsGroupVisible(model.FindGroupIndex(group));
}

// Each hit that counts adds 0.25 to the ashes, however strong it is. The health goes 100, 99, 99,
// 79 and the ashes 0, 0.25, 0.25, 0.5, as the hits of 0.5 and 0.99 leave no trace. The model's
// frame must carry the same ash value as the bridge.
TEST_F(BattlefieldKinds, BridgeHitsBelowOneAreIgnoredOthersWearAndBlacken) {
    BkGiveBridgeModel();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    struct Hit {
        float amount;
        float health;
        float ashes;
    };
    for (const Hit hit :
         {Hit{0.5f, 100, 0}, Hit{1.0f, 99, 0.25f}, Hit{0.99f, 99, 0.25f}, Hit{20.0f, 79, 0.5f}}) {
        SCOPED_TRACE(hit.amount);
        bridge->TakeDamage(nullptr, hit.amount);
        EXPECT_EQ(bridge->Health, hit.health);
        EXPECT_EQ(bridge->AshesValue, hit.ashes);
        EXPECT_EQ(bridge->GetModel().GetState().Frames[0].Damage, hit.ashes) << "the all group";
        EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Intact);
    }
    // Direct hits below 100 and blasts below 100 power do nothing at all.
    bridge->OnDirectHit(nullptr, 99.0f, 0.0f, 0, {}, 0.0f);
    bridge->OnSplashHit(nullptr, 99.0f, 0.0f, {}, {0, 5, 0}, 10.0f);
    EXPECT_EQ(bridge->Health, 79.0f);
    EXPECT_EQ(bridge->AshesValue, 0.5f);
}

// Who dies depends on deck 2 alone. Units on the half z < 0 stand on decks 0 or 1 only and live
// on, as does the soldier at x 6, who is beside the bridge.
TEST_F(BattlefieldKinds, ACollapsingBridgeKillsOnlyWhatStandsOnItsBrokenPart) {
    BkGiveBridgeModel();
    map::GameMap& map = map::GameMap::Instance();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    // The detonation checked below names the bridge as its attacker, and for that the bridge needs
    // an owner with an alliance.
    bridge->SetPlayer(ObjectWorld::AddPlayer(1, 1));
    struct Stander {
        const char* name;
        bool soldier;
        math::vec3 at;
        bool dies;
    };
    const Stander standers[] = {
        {"soldier over decks 0 and 2", true, {-1, 0, 5}, true},
        {"tank over decks 1 and 2", false, {1, 0, 4}, true},
        {"soldier over decks 1 and 2", true, {1, 0, 5}, true},
        {"soldier over deck 0 only", true, {-1, 0, -5}, false},
        {"tank over deck 1 only", false, {1, 0, -4}, false},
        {"soldier over deck 1 only", true, {1, 0, -5}, false},
        {"soldier beside the bridge", true, {6, 0, 5}, false},
    };
    // Filled in the order of the table, so units[i] belongs to standers[i] in the check after the
    // collapse.
    std::vector<objects::UnitPtr> units;
    map.RegisterObject(bridge);
    for (const Stander& stander : standers) {
        units.push_back(RiflemanOrPanzer(stander.soldier, stander.at));
        map.RegisterObject(units.back());
    }
    // A span that goes on from the broken part is no stander.
    auto next = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge, {0, 0, 5});
    map.RegisterObject(next);

    // More than the 100 health the bridge has. The excess is lost: the health ends at 0 and not at
    // -50, as the last check shows.
    bridge->TakeDamage(nullptr, 150.0f);
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Collapsed);
    EXPECT_FALSE(BkShown(*bridge, L"body"));
    EXPECT_TRUE(BkShown(*bridge, L"body_destroyed"));
    EXPECT_EQ(bridge->AshesValue, 0.25f) << "the collapsing hit blackens too";
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(standers[i].name);
        EXPECT_EQ(units[i]->IsDyingOrDead(), standers[i].dies);
    }
    EXPECT_FALSE(next->IsDyingOrDead());
    const auto detonations = WorldKinds::CreatedOf<objects::Detonation>();
    ASSERT_EQ(detonations.size(), 1u) << "the desc's effect";
    EXPECT_EQ(detonations.front()->Attacker, bridge);
    // The bridges and units were added to the map before the hit, so the detonation has to be the
    // last one in the list.
    EXPECT_EQ(map.GetAddedObjects().back(), detonations.front());

    // Collapsed, it takes no more hits: not even the blackening.
    bridge->TakeDamage(nullptr, 50.0f);
    EXPECT_EQ(bridge->AshesValue, 0.25f);
    EXPECT_EQ(bridge->Health, 0.0f);
}

// A bridge writes the passability of its decks into the cells below it and has to do so again at
// each change of state. Without that, path finding would go on using the old values.
TEST_F(BattlefieldKinds, TheMapsCellsFollowTheBridgesDamageState) {
    BkGiveBridgeModel();
    objects::BridgeDesc& desc =
        static_cast<objects::BridgeDesc&>(WorldKinds::Desc(WorldKinds::kBridge));
    // Each desc has its own pair of numbers, so the value read from the cell tells which desc was
    // written: 10 and 11 for a usable deck, 90 and 91 for the broken part.
    desc.PathSurfaceDescPassable = {10, 11, 2, 1.0f};
    desc.PathSurfaceDescImpassable = {20, 21, 3, 1.0f};
    desc.PathSurfaceDescBroken = {90, 91, 4, 1.0f};
    map::GameMap& map = map::GameMap::Instance();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    map.RegisterObject(bridge);
    // The cell whose centre is (-1, 5): over decks 0 and 2.
    const map::Cell& cell = map_test::GridCell(map.GetGridMap(), 15, 18);

    // Makes the bridge write its decks into the cells for the first time. The reference above
    // stays tied to the same cell, so the later checks read each new value through it.
    bridge->RestoreFromSaveState();
    EXPECT_EQ(cell.VehiclePassability, 10);
    EXPECT_EQ(cell.HumanPassability, 11);
    bridge->TakeDamage(nullptr, 100.0f);
    EXPECT_EQ(cell.VehiclePassability, 90) << "the broken part is a deck of its own now";
    EXPECT_EQ(cell.HumanPassability, 91);
    // From health 0 this reaches the 40 a repaired bridge can have, so the repair is complete and
    // the cell goes back from 90 to 10.
    ASSERT_TRUE(bridge->Repair(40.0f));
    EXPECT_EQ(cell.VehiclePassability, 10);
}

// Repair returns true once the bridge is whole for its state. While intact the health goes 100,
// 70, 80, then 130 is capped to 100. After the collapse it goes 0, 25, then 50 is capped to 40,
// and only that last step changes the state to Repaired.
TEST_F(BattlefieldKinds, RepairsCapAtTheStatesHealthAndARepairedBridgeIsNotBroken) {
    BkGiveBridgeModel();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    Lua lua;
    // Reads the value the way a script would. The pop keeps the Lua stack level, so the lambda can
    // be called any number of times.
    auto broken = [&] {
        bridge->GetValue(lua, "IsBroken");
        const bool value = lua.ToBoolean(-1);
        lua.Pop(1);
        return value;
    };

    // Intact: up to the desc's health, whole only when full.
    bridge->TakeDamage(nullptr, 30.0f);
    EXPECT_FALSE(bridge->Repair(10.0f));
    EXPECT_EQ(bridge->Health, 80.0f);
    EXPECT_TRUE(bridge->GameObjectFlags & of::kValuesChanged);
    EXPECT_TRUE(bridge->Repair(50.0f));
    EXPECT_EQ(bridge->Health, 100.0f);
    EXPECT_FALSE(broken());

    bridge->TakeDamage(nullptr, 100.0f);
    EXPECT_TRUE(broken());
    EXPECT_FALSE(bridge->Repair(25.0f));
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Collapsed);
    EXPECT_TRUE(bridge->Repair(25.0f));
    EXPECT_EQ(bridge->Health, 40.0f) << "a repaired bridge has at most FixedHealth";
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Repaired);
    EXPECT_TRUE(BkShown(*bridge, L"body_fixed"));
    EXPECT_FALSE(BkShown(*bridge, L"body_destroyed"));
    EXPECT_FALSE(broken());
    // Already at its cap, the bridge answers true again and gains nothing: the desc's full health
    // of 100 is out of reach after a collapse.
    EXPECT_TRUE(bridge->Repair(100.0f));
    EXPECT_EQ(bridge->Health, 40.0f);

    // A repaired bridge collapses from its repaired look.
    bridge->TakeDamage(nullptr, 40.0f);
    EXPECT_FALSE(BkShown(*bridge, L"body_fixed"));
    EXPECT_TRUE(BkShown(*bridge, L"body_destroyed"));
}

// Missing looks are reported when the model is given, not when the bridge collapses. A bridge with
// no health cannot wear down, so its desc needs no looks and logs nothing.
TEST_F(BattlefieldKinds, ABridgeModelWithoutItsLooksIsLoggedAndItsSwitchesAreSkipped) {
    struct Case {
        const char* name;
        std::vector<std::wstring> groups;
        float health;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"every look", {L"all", L"body", L"body_destroyed", L"body_fixed"}, 100, {}},
        {"no repaired look",
         {L"body", L"body_destroyed"},
         100,
         {"Model: span.xmdl has no frame (body_fixed)"}},
        {"no looks",
         {L"all"},
         100,
         {"Model: span.xmdl has no frame (boby)", "Model: span.xmdl has no frame (body_destroyed)",
          "Model: span.xmdl has no frame (body_fixed)"}},
        {"no looks, no health", {L"all"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The health decides whether the looks are checked, so it has to be set before the model
        // is given.
        WorldKinds::Desc(WorldKinds::kBridge).Health = c.health;
        // Has to exist before the model is given, since that call writes the lines. A new capture
        // for each case keeps the lines of the cases apart.
        testing_support::LogCapture log;
        BkGiveBridgeModel(c.groups);
        EXPECT_EQ(log.Lines(), c.lines);
    }
    // Without a repaired look the intact one stands in.
    WorldKinds::Desc(WorldKinds::kBridge).Health = 100.0f;
    const auto& desc =
        static_cast<const objects::BridgeDesc&>(WorldKinds::Desc(WorldKinds::kBridge));
    BkGiveBridgeModel({L"body", L"body_destroyed"});
    EXPECT_EQ(desc.RepairedGroup, desc.BodyGroup);

    WorldKinds::Desc(WorldKinds::kBridge).Health = 100.0f;
    BkGiveBridgeModel({L"all"});
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    // With none of the looks in the model there is no group to show or hide, yet the state must
    // still go from intact to collapsed to repaired.
    bridge->TakeDamage(nullptr, 100.0f);
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Collapsed);
    EXPECT_TRUE(bridge->Repair(40.0f));
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Repaired);
}

// The effect is only decoration: when its desc cannot be loaded, the failure must end in one log
// line and not stop the change of state.
TEST_F(BattlefieldKinds, ABrokenCollapseEffectIsLoggedAndTheCollapseGoesOn) {
    BkGiveBridgeModel();
    WorldKinds::Desc(WorldKinds::kBridge).EffectDescs = {L"Effects/missing.dsc"};
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    // Started after the bridge is made, so the exact comparison below sees only what the collapse
    // writes.
    testing_support::LogCapture log;
    bridge->TakeDamage(nullptr, 100.0f);
    EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Collapsed);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "Incorrect EffectDesc(Effects/missing.dsc) in Bridges/span.dsc!"});
}

// The bridge stands at x 10, so its decks cover x 8 to 10 and 10 to 12 in the world. The ray at x
// 13 misses, and a hit has to be given back in world space and not in that of the model.
TEST_F(BattlefieldKinds, TheDeckAnswersRaysWhilePickableAndOnTheMap) {
    BkGiveBridgeModel();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge, {10, 0, 0});
    bridge->RenderFlags |= objects::render_flags::kPickable;
    struct Case {
        const char* name;
        math::vec3 from;
        bool hit;
    };
    const Case cases[] = {
        {"onto deck 0", {9, 20, -5}, true},
        {"onto deck 1", {11, 20, -5}, true},
        {"beside the decks", {13, 20, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        math::vec3 point;
        EXPECT_EQ(bridge->HitTest({c.from, {0, -1, 0}}, point), c.hit);
        if (c.hit) { EXPECT_EQ(point, (math::vec3{c.from.x, 5, c.from.z})) << "in world space"; }
    }
    math::vec3 point;
    // Only HitTest asks for the pickable flag. IntersectRay tests the geometry alone and still
    // hits, so the two may not be exchanged for each other.
    bridge->RenderFlags &= ~objects::render_flags::kPickable;
    EXPECT_FALSE(bridge->HitTest({{9, 20, -5}, {0, -1, 0}}, point));
    EXPECT_TRUE(bridge->IntersectRay({{9, 20, -5}, {0, -1, 0}}, point));
    bridge->RenderFlags |= objects::render_flags::kPickable;
    // Pickable again but taken off the map: the removed flag alone is enough to stop the hit.
    bridge->GameObjectFlags |= of::kRemoved;
    EXPECT_FALSE(bridge->HitTest({{9, 20, -5}, {0, -1, 0}}, point));
}

// The expected losses are computed with the bridge's own formulas, so the test checks the limit
// and the summing, not the formulas themselves.
TEST_F(BattlefieldKinds, DirectHitsAndBlastsOfAHundredOrMoreHarmTheBridge) {
    BkGiveBridgeModel();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    // The formula's damage must reach 100, whatever the power.
    ASSERT_LT(bridge->CalcDirectDamage(150.0f, 0.0f, 5.0f), 100.0f);
    bridge->OnDirectHit(nullptr, 150.0f, 0.0f, 0, {}, 5.0f);
    EXPECT_EQ(bridge->Health, 100.0f);
    // Between 100 and 200 on purpose: enough to pass the limit, but less than the 200 health set
    // next, so the bridge does not collapse and the loss can be read off exactly.
    const float direct = bridge->CalcDirectDamage(400.0f, 0.0f, 0.0f);
    ASSERT_GE(direct, 100.0f);
    ASSERT_LT(direct, 200.0f);
    bridge->Health = 200.0f;
    bridge->OnDirectHit(nullptr, 400.0f, 0.0f, 0, {}, 0.0f);
    EXPECT_FLOAT_EQ(bridge->Health, 200.0f - direct);

    // Two touched points, at the blast's centre and halfway out: the formula at each, summed.
    bridge->Health = 500.0f;
    const float before = bridge->Health;
    // The blast has a radius of 10 around the origin. The point at distance 0 counts with factor
    // 1, the one at distance 5 with 1 - 5 / 10 = 0.5.
    std::vector<models::Model::DamageZoneHit> zones(2);
    zones[0].Point = {0, 0, 0};
    zones[1].Point = {5, 0, 0};
    const float expected =
        bridge->CalcSplashDamage(200.0f, 0.0f, 1.0f) + bridge->CalcSplashDamage(200.0f, 0.0f, 0.5f);
    bridge->OnSplashHit(nullptr, 200.0f, 0.0f, zones, {0, 0, 0}, 10.0f);
    // Were the sum as large as the health, the bridge would collapse and the health would stop at
    // 0, and the comparison would prove nothing.
    ASSERT_LT(expected, before);
    EXPECT_FLOAT_EQ(bridge->Health, before - expected);
}

// FixPlacement sets the up vector back to vertical unless the object carries the fixed flag. In
// both cases the pending flag has to be cleared.
TEST_F(BattlefieldKinds, AMovedBridgeStandsUpStraightUnlessItsPlacementIsFixed) {
    BkGiveBridgeModel();
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "free");
        auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge, {4, 0, 4});
        if (fixed) bridge->GameObjectFlags |= of::kFixedPlacement;
        const math::vec3 tilted = math::Normalized({0.3f, 1.0f, 0.0f});
        // The tilt goes into the next state, which is where FixPlacement works, and the result is
        // read from there as well, with no ApplyChanges in between.
        bridge->NextStateRef().Transformation.SetUpVector(tilted);
        bridge->GameObjectFlags |= of::kTransformChanged | of::kPlacementRenderPending;
        bridge->FixPlacement();
        const math::vec3 up = bridge->NextState().Transformation.GetUp();
        EXPECT_EQ(up, fixed ? tilted : math::vec3::UNIT_Y);
        EXPECT_FALSE(bridge->GameObjectFlags & of::kPlacementRenderPending);
    }
}

// Looks at the bridge through the map's own interface, which gives the damage state as a plain
// number: 0 for intact, 1 for collapsed. There are decks 0 to 2, and a higher index gives false.
TEST_F(BattlefieldKinds, TheMapSeesTheDamageStateAsTheBridgeKindAndTheDecksFromTheDesc) {
    BkGiveBridgeModel();
    auto bridge = WorldKinds::Make<objects::Bridge>(WorldKinds::kBridge);
    const map::MapObject& seen = *bridge;
    EXPECT_EQ(seen.GetBridgeKind(), 0);
    map::BridgeDeck deck;
    ASSERT_TRUE(seen.GetBridgeDeck(1, deck));
    EXPECT_EQ(deck.VehiclePassability, 100);
    EXPECT_EQ(deck.TerrainType, 2);
    ASSERT_TRUE(seen.GetBridgeDeck(2, deck));
    EXPECT_EQ(deck.TerrainType, 0);
    EXPECT_FALSE(seen.GetBridgeDeck(3, deck));
    bridge->TakeDamage(nullptr, 100.0f);
    EXPECT_EQ(seen.GetBridgeKind(), 1);
}

// Every kind ------------------------------------------------------------------------------

TEST_F(BattlefieldKinds, EachKindStartsWithItsCategoryAndFlagWords) {
    // Checks what the constructors alone leave behind: the objects are made with new and not from
    // a desc. The flag words are compared as a whole, so an extra bit fails just as a missing one
    // does.
    struct Case {
        const char* name;
        objects::GameObjectPtr object;
        std::int32_t leafId;
        std::int32_t category;
        std::uint32_t objectFlags;
        std::uint32_t classFlags;
    };
    const Case cases[] = {
        {"mine", new objects::Mine, 9, 2, 0x1, 0x5},
        {"obstacle", new objects::Obstacle, 10, 2, 0x8001, 0x4},
        {"trench", new objects::Trench, 22, 2, 0x8001, 0x4},
        {"bridge", new objects::Bridge, 3, 3, 0x4000, 0x44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->GetLeafId(), c.leafId);
        EXPECT_EQ(c.object->Category, c.category);
        EXPECT_EQ(c.object->GameObjectFlags, c.objectFlags);
        EXPECT_EQ(c.object->ClassFlags, c.classFlags);
    }
    EXPECT_EQ(objects::Trench().RenderFlags, 0x5u);
}

} // namespace
