// Shots and lines of sight over the map: terrain first, then the objects along the segment,
// the nearest hit winning, with the shooter, its holder, its allies, ruins and near trees let
// through.
#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GameMap.h"
#include "GridBuilder.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map::GameMap;
using map::NearTrees;
using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;
namespace of = objects::object_flags;

// A map of 128 m (4 x 4 object leaves), sea level 0, the cell grid flat at 2 m in 4 m cells.
map::MapInfoData RaycastMapParameters() {
    map::MapInfoData data;
    data.MapSize = 128.0f;
    data.PatchSize = 32.0f;
    data.SeaLevel = 0.0f;
    data.DefGroundLevel = 2.0f;
    data.MaxHeight = 100.0f;
    return data;
}

constexpr std::int32_t kFriends = 1;
constexpr std::int32_t kFoes = 2;

class RaycastTest : public ::testing::Test {
protected:
    RaycastTest() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), 32, 4, 2.0f);
        shooter_ = Place(0, 1, {-50, 3, 0}, kFriends, of::kFogged);
    }

    // An object whose 2 m box (taller with halfHeight) is hit as part 10 x id.
    FakeMapObjectPtr Place(std::int32_t category, std::int32_t id, const math::vec3& at,
                           std::int32_t alliance = 0, std::uint32_t flags = 0,
                           float halfHeight = 1.0f) {
        FakeMapObjectPtr object(new FakeMapObject(category, id, flags));
        object->At(at).WithBox({1, halfHeight, 1});
        object->Alliance = alliance;
        object->HitPart = 10 * id;
        map_.RegisterObject(object);
        return object;
    }

    map_test::ScopedNullObject null_;
    map_test::ScopedMapParameters parameters_{RaycastMapParameters()};
    GameMap map_;
    FakeMapObjectPtr shooter_;
};

// Lanes along x at fixed z; the shooter stands at the lane's start.
TEST_F(RaycastTest, TheNearestObjectThatIsNoFriendStopsTheShot) {
    Place(4, 2, {0, 3, -40}, kFriends);                // an allied house
    Place(0, 3, {-20, 3, -30}, kFriends, of::kFogged); // an allied unit
    Place(0, 4, {10, 3, -30}, kFoes, of::kFogged);     // an enemy unit
    const auto vehicle = Place(0, 5, {-50, 3, -20}, kFoes, of::kFogged);
    Place(4, 6, {20, 3, -20});                     // a house behind the vehicle
    Place(6, 7, {-40, 3, -10});                    // a tree 10 m from the shooter
    Place(6, 8, {-20, 3, -10});                    // a tree 30 m from it
    Place(2, 9, {-30, 3, 10}, kFoes, of::kFogged); // a ruin
    map::MapObjectPtr ruin = map_.GetObject(9);
    static_cast<FakeMapObject&>(*ruin).LeafId = 11;
    Place(5, 10, {0, 3, 10});                      // a stand behind it
    Place(4, 11, {0, 3, 30});                      // in a leaf...
    Place(4, 12, {20, 3, 30});                     // ...another one...
    Place(0, 13, {30, 3, 30}, kFoes, of::kFogged); // ...and the fogged set

    const struct {
        const char* name;
        float z, fromX, toX;
        bool inVehicle;
        NearTrees trees;
        std::int32_t hitId; // 0: nothing
        float hitX;
    } cases[] = {
        {"an allied house is hit", -40, -50, 50, false, NearTrees::PassThrough, 2, -1},
        {"an allied unit is passed", -30, -50, 50, false, NearTrees::PassThrough, 4, 9},
        {"the holder is passed, enemy or not", -20, -50, 50, true, NearTrees::PassThrough, 6, 19},
        {"near trees are passed", -10, -50, 50, false, NearTrees::PassThrough, 8, -21},
        {"near trees hit when kept", -10, -50, 50, false, NearTrees::Hit, 7, -41},
        {"ruins never stop a shot", 10, -50, 50, false, NearTrees::PassThrough, 10, -1},
        {"nothing on the lane", 20, -50, 50, false, NearTrees::PassThrough, 0, 50},
        {"the nearer leaf object wins", 30, -50, 50, false, NearTrees::PassThrough, 11, -1},
        {"the nearer fogged object wins", 30, 50, -50, false, NearTrees::PassThrough, 13, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shooter_->At({c.fromX, 3, c.z});
        shooter_->Holder = c.inVehicle ? map::MapObjectPtr(vehicle) : map::MapObjectPtr();
        math::vec3 to(c.toX, 3, c.z);
        map::MapObjectPtr object = shooter_;
        int part = 99;
        EXPECT_EQ(map_.Raycast({c.fromX, 3, c.z}, to, object, part, c.trees), c.hitId != 0);
        EXPECT_EQ(object->Id, c.hitId);
        EXPECT_EQ(part, c.hitId != 0 ? 10 * c.hitId : -1);
        EXPECT_NEAR(to.x, c.hitX, 1e-3f);
        EXPECT_EQ(to.y, 3.0f);
        EXPECT_EQ(to.z, c.z);
    }
}

TEST_F(RaycastTest, WithoutAShooterAlliesAndNearTreesAreHit) {
    Place(0, 3, {-20, 3, -30}, kFriends, of::kFogged);
    Place(6, 7, {-45, 3, -10});
    for (const float z : {-30.0f, -10.0f}) {
        math::vec3 to(50, 3, z);
        map::MapObjectPtr object = map_test::FakeNullObject();
        int part = 0;
        EXPECT_TRUE(map_.Raycast({-50, 3, z}, to, object, part, NearTrees::PassThrough)) << z;
        EXPECT_NE(object->Id, 0) << z;
    }
}

TEST_F(RaycastTest, TheTerrainComesFirstAndOnlyANearerObjectBeatsIt) {
    // Shots falling 0.6 m per metre from (−50, 30) meet the 2 m ground near x = −3.3.
    Place(4, 2, {20, 3, 40});               // beyond the ground hit
    Place(4, 3, {-20, 0, 50}, 0, 0, 20.0f); // a tall house before it
    const auto shoot = [&](float z, map::MapObjectPtr& object, int& part) {
        math::vec3 to(50, -30, z);
        object = shooter_;
        part = 99;
        EXPECT_TRUE(map_.Raycast({-50, 30, z}, to, object, part, NearTrees::PassThrough));
        return to;
    };
    map::MapObjectPtr object;
    int part = 0;
    const math::vec3 ground = shoot(40, object, part);
    EXPECT_EQ(object, map_test::FakeNullObject()) << "the terrain hit leaves no object";
    EXPECT_EQ(part, -1);
    EXPECT_NEAR(ground.y, 2.0f, 0.5f);
    EXPECT_NEAR(ground.x, -3.3f, 2.5f) << "on the cell walk's plane of the hit cell";

    const math::vec3 wall = shoot(50, object, part);
    EXPECT_EQ(object->Id, 3);
    EXPECT_EQ(part, 30);
    EXPECT_NEAR(wall.x, -21.0f, 1e-3f);
    EXPECT_NEAR(wall.y, 30.0f - 0.6f * 29.0f, 1e-3f);
}

} // namespace
