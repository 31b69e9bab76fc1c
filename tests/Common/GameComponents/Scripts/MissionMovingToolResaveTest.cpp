// A mission of real unit kinds saved while its units drive (a tractor on its way to a point
// towing a gun, a second tractor following it) is loaded and saved by the built tool as it was
// saved here, and loaded again here with every unit moving as it was.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kGun = L"Units/pak.dsc";

class MissionMovingToolResave : public mission_testing::ToolResaveWorld {
protected:
    // The descriptors must be written before WriteMission makes objects from their paths.
    void SetUp() override {
        WriteDesc(kTractor, TractorDesc());
        boost::intrusive_ptr<objects::CannonDesc> gun(new objects::CannonDesc);
        gun->Name = L"Pak";
        gun->Health = 40.0f;
        gun->MinDragging = 2;
        WriteDesc(kGun, gun);
    }

    // The parts of a unit's state that show it is still on the same way: copied by value, since
    // the unit itself is replaced when the mission is loaded again.
    struct Moving {
        std::int32_t state;
        math::vec3 destination;
        float speed;
        math::vec3 position;
    };
    // Takes the next state on both sides of the resave, so that the values compared are the same
    // ones.
    static Moving MovingOf(const objects::Unit& unit) {
        const objects::UnitState& state = unit.NextUnitState();
        return {state.MovingState, state.RouteDestination, state.CurrentSpeed,
                state.Transformation.GetPosition()};
    }
};

TEST_F(MissionMovingToolResave, TheToolKeepsEveryByteAndTheMovementGoesOn) {
    // Made in this order, the objects are fetched below as ids 1, 2 and 3. The gun starts on the
    // very spot of the tractor that will tow it.
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kTractor, {10, 0, 10}, player),
                                                   MakeObject(kGun, {10, 0, 10}, player),
                                                   MakeObject(kTractor, {4, 0, 20}, player)};
    });
    Load();
    const auto tractor = UnitById(1);
    const auto gun = UnitById(2);
    const auto follower = UnitById(3);
    ASSERT_TRUE(tractor && gun && follower);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    // The towing link is set from both ends, tractor to gun and gun to tractor, before anything
    // moves.
    tractor->SetChild(gun);
    gun->SetParent(tractor);
    follower->SetFollowUnit(tractor, 6.0f);
    // Only the first tractor is ordered to move. The follower gets its movement from following it
    // and the gun from being towed, so all three kinds of motion are under way at the save.
    tractor->StartMoving({54, 0, 54}, 0.0f, false);
    driver.Run(50);

    // The gun, id 2, is left out: it does not drive by itself, so its position and its link are
    // checked on their own.
    const std::vector<std::int32_t> ids = {1, 3};
    std::vector<Moving> driven;
    for (const std::int32_t id : ids) {
        const auto unit = UnitById(id);
        // Makes sure the save really catches the units in motion; a unit that had already arrived
        // would leave nothing to test.
        ASSERT_TRUE(unit->MovingFlags & objects::moving_flags::kMoving) << id << " under way";
        driven.push_back(MovingOf(*unit));
        EXPECT_NE(driven.back().state, objects::UMS_Stopped) << id;
        EXPECT_GT(driven.back().speed, 0.0f) << id;
    }
    const math::vec3 dragged = gun->NextState().Transformation.GetPosition();
    // If the gun still stood at its start, comparing its position after the reload would say
    // nothing about towing.
    EXPECT_NE(dragged, math::vec3(10, 0, 10)) << "the gun went along";

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const auto unit = UnitById(ids[i]);
        ASSERT_TRUE(unit);
        const Moving restored = MovingOf(*unit);
        EXPECT_EQ(restored.state, driven[i].state);
        EXPECT_EQ(restored.destination, driven[i].destination);
        EXPECT_EQ(restored.speed, driven[i].speed);
        EXPECT_EQ(restored.position, driven[i].position);
        EXPECT_TRUE(unit->MovingFlags & objects::moving_flags::kMoving);
    }
    // Compared with the unit looked up now, not with the earlier pointer: the stored link must
    // lead to the newly loaded tractor. The same goes for the follower below.
    EXPECT_EQ(UnitById(2)->GetParentRef(), UnitById(1));
    EXPECT_EQ(UnitById(2)->NextState().Transformation.GetPosition(), dragged);
    EXPECT_EQ(UnitById(3)->GetFollowUnitRef(), UnitById(1));
}

} // namespace
