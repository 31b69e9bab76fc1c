// An airfield receiving a landed airplane by the Load order: the first empty seat, a full
// airfield's voice and refusal, a dying airplane and an object that cannot park.
#include <cstdint>
#include <string>
#include <vector>

#include "../VoiceCapture.h"
#include "AirplaneWorld.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;
using Voice = objects::UnitDesc::AcknowledgeSound::Voice;

// Gives an airfield a load order and reads the outcome in three places: the order's own state, the
// airfield's seat list and the airplane's next state. Three tests queue the order through Load,
// which runs the airfield's commands once. The last one calls ExecuteLoad directly on an order
// whose state it has set itself. The airfield and the parked and flying airplanes come from the
// base world.
class AirfieldReceiving : public AirplaneFlightWorld {
protected:
    // The order as the landing airplane puts it in front on the airfield, run once.
    State Load(Airfield& field, const objects::GameObjectPtr& object) {
        // This local pointer holds on to the order, so its state can still be read after the
        // airfield has processed its queue.
        GameObjectCommandPtr order(new objects::LoadCommand(23, objects::ObjectPayload{object},
                                                            objects::order_types::kKindRoutine));
        order->Add(field, objects::AddMode::PushFront);
        field.ProcessCommands();
        return order->GetState();
    }
    // The index of the seat the object takes, -1 for none.
    static int SeatOf(const Airfield& field, const objects::GameObject* object) {
        // Compares raw pointers in seat order, so the first match wins. A null object would match
        // the first entry that holds nothing.
        for (std::size_t seat = 0; seat < field.Passengers.Members.size(); ++seat)
            if (field.Passengers.Members[seat].get() == object) return static_cast<int>(seat);
        return -1;
    }
};

TEST_F(AirfieldReceiving, ALandedAirplaneTakesTheFirstEmptySeat) {
    const auto field = PlaceAirfield({50, 0, 50});
    const auto first = ParkPlane(*field);
    const auto second = ParkPlane(*field);
    const auto third = ParkPlane(*field);
    // The cases below name the leaving airplanes by seat, so the test stops here if the third one
    // did not get index 2.
    ASSERT_EQ(SeatOf(*field, third.get()), 2);
    struct Case {
        const char* what;
        const objects::GameObject* leaving; // emptied before the landing
        int seat;
    };
    const Case cases[] = {
        {"seat 0 again after its airplane left", first.get(), 0},
        {"the middle seat", second.get(), 1},
        {"the last seat", third.get(), 2},
    };
    // The cases share one airfield and build on each other. The airplane landed in the first case
    // stays in seat 0, so once the second one leaves, seat 1 is the first gap.
    for (const Case& c : cases) {
        // The other airplanes must keep their indices. If the list closed up instead, the first
        // landed airplane would get seat 2 and not seat 0.
        field->Passengers.Remove(c.leaving);
        const auto landed = FlyingPlane(World(*field, kLandingEnd));
        landed->NextAirplaneState().ActionState = objects::AAS_TaxiingToSeat;
        EXPECT_EQ(Load(*field, landed), State::Done) << c.what;
        EXPECT_EQ(SeatOf(*field, landed.get()), c.seat) << c.what;
        // Parked on the seat's locator: stopped, wheels out, propeller still.
        EXPECT_EQ(landed->GetHolder(), field) << c.what;
        // The action state was set to taxiing before the load, so finding it parked shows that the
        // load changed it.
        EXPECT_EQ(landed->LeafNextState().ActionState, objects::AAS_Parked) << c.what;
        EXPECT_EQ(landed->LeafNextState().MovingState, objects::UMS_Stopped) << c.what;
        // The airfield stands at 50, 50 and not at the origin, so a seat position left in the
        // airfield's own coordinates would fail the checks below.
        const math::vec3 seat = World(*field, kSeats[c.seat]);
        EXPECT_NEAR(landed->NextState().Transformation.GetPosition().x, seat.x, 1e-4f) << c.what;
        EXPECT_NEAR(landed->NextState().Transformation.GetPosition().z, seat.z, 1e-4f) << c.what;
    }
}

TEST_F(AirfieldReceiving, AFullAirfieldSaysSoAndRefuses) {
    const auto field = PlaceAirfield();
    for (int seat = 0; seat < 3; ++seat)
        ParkPlane(*field);
    // A reference into the airfield's description: the name set here changes the description
    // itself, and the last line clears it again.
    std::wstring& voice = FieldDesc().Acknowledges.Sounds[Voice::OutOfSpace];
    voice = L"no_room";
    object_testing::VoiceCapture capture({L"germany.no_room"});
    owner_->Country = 1;
    object_testing::ObjectWorld::MakeCurrent(owner_);
    field->UpdateVisibilityFlags();

    const auto landed = FlyingPlane(World(*field, kSpawn));
    EXPECT_EQ(Load(*field, landed), State::Failed);
    EXPECT_EQ(SeatOf(*field, landed.get()), -1);
    EXPECT_FALSE(landed->GetHolder());
    EXPECT_EQ(capture.Voices(), std::vector<std::wstring>{L"germany.no_room"});
    const std::vector<SoundRequest> requests = capture.Requests();
    // Stops the test on an empty list, since the next line reads the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].object.get(), field.get());
    voice.clear();
}

TEST_F(AirfieldReceiving, ADyingAirplaneOrAGroundUnitIsNotSeated) {
    const auto field = PlaceAirfield();
    const auto dying = FlyingPlane(World(*field, kSpawn));
    dying->GameObjectFlags |= objects::object_flags::kDying;
    // A dying airplane ends the order as done without a seat, while the truck below, alive but
    // unable to park, makes it fail.
    EXPECT_EQ(Load(*field, dying), State::Done) << "gone the same tick: done";
    EXPECT_EQ(SeatOf(*field, dying.get()), -1);
    dying->GameObjectFlags &= ~objects::object_flags::kDying;

    const auto truck = unit_testing::UnitWorld::MakeTruck(World(*field, kSpawn));
    EXPECT_EQ(Load(*field, truck), State::Failed);
    EXPECT_EQ(SeatOf(*field, truck.get()), -1);
    truck->Deactivate();
}

TEST_F(AirfieldReceiving, ARunningLoadEndsWhenInterruptedOrWhenItsAirplaneDies) {
    const auto field = PlaceAirfield();
    const auto plane = FlyingPlane(World(*field, kSpawn));
    struct Case {
        const char* what;
        State state;
        bool dying;
        State after;
    };
    const Case cases[] = {
        {"running", State::Running, false, State::Running},
        {"interrupted", State::Interrupted, false, State::Done},
        {"its airplane died", State::Running, true, State::Done},
    };
    for (const Case& c : cases) {
        GameObjectCommandPtr order(new objects::LoadCommand(23, objects::ObjectPayload{plane},
                                                            objects::order_types::kKindRoutine));
        // The state is set by hand and the order stays out of the queue, so ExecuteLoad meets it
        // exactly as the case describes.
        order->SetState(c.state);
        if (c.dying) plane->GameObjectFlags |= objects::object_flags::kDying;
        field->ExecuteLoad(*order, plane);
        EXPECT_EQ(order->GetState(), c.after) << c.what;
        // The cases share one airplane, so the flag must not carry over to the next one.
        plane->GameObjectFlags &= ~objects::object_flags::kDying;
    }
}

} // namespace
