// What the world kinds do to the map: deaths leave it, remains and effects join it, blasts
// reach the objects on it, shells fly through it.
#include <algorithm>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "WorldKinds.h"

#include <gtest/gtest.h>

namespace {

using object_testing::WorldKinds;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

// Converts to the map's pointer type first so that the search compares addresses: it looks for
// this very object, not an equal one.
bool WomQueued(const objects::MapObjectList& list, const objects::GameObjectPtr& object) {
    return std::find(list.begin(), list.end(), map::MapObjectPtr(object)) != list.end();
}

// The world kinds over the map singleton of 128 m with its trees.
class WorldOnMap : public ::testing::Test {
protected:
    // Runs after all members are initialised, so the trees are built with the map parameters
    // already in place.
    WorldOnMap() { map_.BuildTrees(); }
    // Empties the map singleton before the members are destroyed, while the world and the map
    // parameters still exist, and leaves nothing behind for the next test.
    ~WorldOnMap() override { map_.Clear(); }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        // A map of 128 m centred on the origin reaches 64 m each way, the edge that the shell
        // leaving the map has to cross.
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // A stand of a 2 m model whose one damage zone fills its box, indexed on the map.
    boost::intrusive_ptr<objects::Stand> PlaceStand(const math::vec3& at) {
        // The tests call GiveModel for the stand's desc before coming here, which is where the box
        // and any damage zone come from.
        auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand, at);
        map_.RegisterObject(stand);
        return stand;
    }

    // Declaration order counts: the parameters are set before the world and the map reference, and
    // are restored last, because members are destroyed in reverse.
    map_test::ScopedMapParameters parameters_{Parameters()};
    WorldKinds world_;
    map::GameMap& map_ = map::GameMap::Instance();
};

TEST_F(WorldOnMap, TheBlastReachesTheObjectsInItsRadiusAndNoOthers) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}, {L"zone"}});
    // The blast of radius 10 goes off at (0, 0, 2).
    const struct {
        const char* name;
        math::vec3 at;
        bool reached;
    } stands[] = {
        {"under it", {0, 0, 0}, true},
        {"its nearest corner 9.55 away", {10.5f, 0, 0}, true},
        {"its nearest corner 11.05 away", {12, 0, 0}, false},
        {"in another leaf, far away", {-50, 0, -50}, false},
    };
    std::vector<boost::intrusive_ptr<objects::Stand>> placed;
    for (const auto& s : stands)
        placed.push_back(PlaceStand(s.at));
    auto detonation =
        WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation, {0.0f, 0.0f, 2.0f});
    detonation->Start(nullptr, 11, -1.0f);
    // The countdown lets the first tick pass without damage and the blast comes on the second, so
    // the two ticks are checked separately.
    WorldKinds::Tick(1, {detonation.get()});
    for (const auto& stand : placed)
        EXPECT_EQ(stand->Health, 100.0f) << "not before the damage countdown ran out";
    WorldKinds::Tick(2, {detonation.get()});
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(stands[i].name);
        EXPECT_EQ(placed[i]->Health < 100.0f, stands[i].reached) << placed[i]->Health;
    }
    // The zone ends at z 1 and the blast is at z 2, so it is 1 m away out of 10; nine tenths of
    // the damage of 100 arrive, leaving 10 of 100 health.
    EXPECT_NEAR(placed[0]->Health, 10.0f, 1e-3f) << "the zone a tenth of the radius away";
}

TEST_F(WorldOnMap, ADeathLeavesTheMapAndItsRemainsJoinIt) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    // Changes the desc in memory for this test, as the world's stand names a ruin but no effect.
    static_cast<objects::StandDesc&>(WorldKinds::Desc(WorldKinds::kStand)).EffectDescs = {
        WorldKinds::kEffect};
    auto stand = PlaceStand({5, 0, 5});
    stand->Die(Remains::With);
    // The death shows up in the map's queue of removed objects, and the remains below in its queue
    // of added ones; the two flags checked at the end report that each queue has something in it.
    EXPECT_TRUE(WomQueued(map_.GetRemovedObjects(), stand));
    EXPECT_TRUE(stand->GameObjectFlags & of::kRemoved);
    const auto ruins = WorldKinds::CreatedOf<objects::Ruin>();
    const auto effects = WorldKinds::CreatedOf<objects::Effect>();
    // Stops on a wrong count because front() on an empty list below would be undefined.
    ASSERT_EQ(ruins.size(), 1u);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(WomQueued(map_.GetAddedObjects(), ruins.front()));
    EXPECT_TRUE(WomQueued(map_.GetAddedObjects(), effects.front()));
    EXPECT_EQ(ruins.front()->GetPosition(), (math::vec3{5, 0, 5}));
    EXPECT_TRUE(map_.GetFlags() & map::MapObjectsAdded);
    EXPECT_TRUE(map_.GetFlags() & map::MapObjectsRemoved);
}

TEST_F(WorldOnMap, AShellHitsTheStandOnItsPathAndDetonatesThere) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}, {L"zone"}});
    // A crate at x = 30, its box 29..31 and -1..1 high; the shell aims at its centre from the
    // raised start (0, 1, 0): 15 m a tick, falling from 1 to 0 over two ticks.
    PlaceStand({30, 0, 0});
    auto gun = object_testing::ObjectWorld::MakeUnit();
    auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {0.0f, 0.0f, 0.0f});
    shell->Activate();
    shell->Launch(gun, WorldKinds::kDetonation, {1.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}, {});
    // Applies what Launch put in the next state, so the first tick of the loop starts from a shell
    // already in flight.
    shell->ApplyChanges(); // the launching tick ends
    map_.RegisterObject(shell);
    std::int32_t tick = 0;
    // The limit of 10 ends the loop if the shell never hits; the assertion after it then reports
    // the tick reached.
    while (!shell->IsDyingOrDead() && tick < 10)
        WorldKinds::Tick(++tick, {shell.get()});
    ASSERT_TRUE(shell->IsDyingOrDead()) << "still flying at tick " << tick;
    // The position lags one tick behind: x is 0 after tick 1 and 15 after tick 2, so it is the
    // third tick that covers 15 to 30 and crosses the face at 29.
    EXPECT_EQ(tick, 3) << "the path of the third tick, from x 15 to 30, meets the crate";
    const auto detonations = WorldKinds::CreatedOf<objects::Detonation>();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_EQ(detonations.front()->TerrainType, 14) << "an object that is no unit or house";
    EXPECT_NEAR(detonations.front()->GetPosition().x, 29.0f, 0.05f) << "at the crate's face";
    EXPECT_TRUE(WomQueued(map_.GetAddedObjects(), detonations.front()));
}

TEST_F(WorldOnMap, AShellWithNothingInItsWayFliesOnAlongItsParabola) {
    auto gun = object_testing::ObjectWorld::MakeUnit();
    auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {0.0f, 4.0f, 0.0f});
    shell->Activate();
    // From the raised start (0, 5, 0) 100 m along x back to the same height: 6.67 ticks.
    shell->Launch(gun, WorldKinds::kDetonation, {1.0f, 0.0f, 0.0f}, {100.0f, 5.0f, 0.0f}, {});
    shell->ApplyChanges();
    // Taken before the first tick, because the formula below needs the velocity at launch and
    // gravity changes it from then on.
    const math::vec3 velocity = shell->LeafNextState().Velocity;
    for (std::int32_t tick = 1; tick <= 4; ++tick) {
        WorldKinds::Tick(tick, {shell.get()});
        const float t = static_cast<float>(tick - 1); // the state applied at the tick before
        // This is start + v * t + g / 2 * t * t with t in ticks, factored. At tick 4 t is 3, so x
        // is 45 at 15 m a tick, well short of the 100 m target, and the shell must still be
        // flying.
        const math::vec3 expected =
            shell->GetStart() + (velocity + shell->GetHalfGravity() * t) * t;
        EXPECT_NEAR(shell->GetPosition().x, expected.x, 1e-3f) << tick;
        EXPECT_NEAR(shell->GetPosition().y, expected.y, 1e-3f) << tick;
        EXPECT_FALSE(shell->IsDyingOrDead()) << tick;
    }
    EXPECT_TRUE(WorldKinds::CreatedOf<objects::Detonation>().empty());
}

TEST_F(WorldOnMap, AShellLeavingTheMapOrSinkingBelowItEndsWithoutABlast) {
    struct Case {
        const char* name;
        math::vec3 target;
    };
    // The map reaches 64 m from its centre; its lowest height is that of its parameters.
    const float below = map::MapInfo::Instance().MinHeight() - 200.0f;
    const Case cases[] = {
        {"off the map", {400.0f, 5.0f, 0.0f}},
        {"below the lowest height", {10.0f, below, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one world, so the list is emptied to keep the check for detonations to
        // the current shell.
        WorldKinds::Created().clear();
        auto gun = object_testing::ObjectWorld::MakeUnit();
        auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {0.0f, 4.0f, 0.0f});
        shell->Activate();
        shell->Launch(gun, WorldKinds::kDetonation, {1.0f, 0.0f, 0.0f}, c.target, {});
        shell->ApplyChanges();
        std::int32_t tick = 0;
        // At 15 m a tick the 64 m to the edge take about five ticks, so 200 is only a stop for a
        // shell that never ends.
        while (!shell->IsDyingOrDead() && tick < 200)
            WorldKinds::Tick(++tick, {shell.get()});
        EXPECT_TRUE(shell->IsDyingOrDead());
        EXPECT_TRUE(WorldKinds::CreatedOf<objects::Detonation>().empty());
    }
}

TEST_F(WorldOnMap, AShellReadFromAFileLeavesAtItsFirstTickWithoutEffect) {
    // Must exist before the tick that writes the message, since the whole captured log is compared
    // with that single line.
    testing_support::LogCapture log;
    auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {0.0f, 4.0f, 0.0f});
    // Activated but never launched, the shell has no flight, the same state as one that was read
    // from a file.
    shell->Activate();
    WorldKinds::Tick(1, {shell.get()});
    EXPECT_TRUE(shell->IsDyingOrDead());
    EXPECT_TRUE(WorldKinds::CreatedOf<objects::Detonation>().empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Shell " + std::to_string(shell->Id) +
                                                     " has no flight and is removed"}));
}

} // namespace
