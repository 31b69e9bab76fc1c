// An airplane meeting the ground or running dry, and where it is drawn between two ticks: in
// the air between its placements, on the runway tail down at rest and level at speed.
#include <cmath>
#include <cstdint>

#include "AirplaneWorld.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;

class AirplaneContact : public AirplaneFlightWorld {
protected:
    AirplaneContact() {
        // Nose wheel ahead, tail wheel behind and higher: at rest the airplane leans back.
        desc_testing::ModelShape aircraft;
        aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        aircraft.locators = {{L"pivot_a", -1, {2, 0, 0}}, {L"pivot_b", -1, {-3, 1, 0}}};
        SeaAirWorld::GiveModel(SeaAirWorld::kAirplane, aircraft);
    }
};

TEST_F(AirplaneContact, ALiveAirplaneAtTheGroundCrashes) {
    // Its underside lies 1 below its position; the ground counts within 0.03.
    struct Case {
        const char* what;
        float height;
        bool crashes;
    };
    const Case cases[] = {
        {"well above", 20.0f, false},
        {"just clear", -0.96f, false},
        {"touching", -0.98f, true},
        {"below the ground", -3.0f, true},
    };
    for (const Case& c : cases) {
        const auto plane = FlyingPlane({100, c.height, 100});
        plane->CheckGroundContact();
        EXPECT_EQ(plane->IsDyingOrDead(), c.crashes) << c.what;
    }
}

TEST_F(AirplaneContact, AnAirplaneOutOfFuelInTheAirFalls) {
    PlaneDesc().FuelRate = 1.0f;
    struct Case {
        const char* what;
        float fuel;
        bool dies;
    };
    const Case cases[] = {{"fuel left", 5.0f, false}, {"the last drop", 0.5f, true}};
    for (const Case& c : cases) {
        const auto plane = FlyingPlane({100, 100, 100});
        plane->SetFuel(c.fuel);
        plane->SetTracksFlag();
        plane->FuelCountdown = 1;
        EXPECT_EQ(plane->UpdateFuelConsumption(), !c.dies) << c.what;
        EXPECT_EQ(plane->IsDyingOrDead(), c.dies) << c.what;
    }
    PlaneDesc().FuelRate = 0.0f;
}

TEST_F(AirplaneContact, InTheAirTheDrawnPlacementLiesBetweenTheTwoStates) {
    const auto plane = FlyingPlane({0, 100, 0});
    static_cast<AirplaneState&>(plane->CurrentStateRef())
        .RenderTransform.SetPlacement({0, 100, 0}, math::vec3::UNIT_Y, 0.0f);
    AirplaneState& next = plane->NextAirplaneState();
    next.RenderTransform.SetPlacement({10, 104, 0}, math::Normalized({0.2f, 1, 0}), 0.4f);
    plane->InterpolateRenderTransform(0.5f);
    const math::mat4x4& drawn = plane->GetRenderPlacement();
    EXPECT_NEAR(drawn.GetTranslation().x, 5.0f, 1e-4f);
    EXPECT_NEAR(drawn.GetTranslation().y, 102.0f, 1e-4f);
    const math::vec3 up(drawn(1, 0), drawn(1, 1), drawn(1, 2));
    EXPECT_GT(up.x, 0.0f);

    // Parked, nothing is drawn anew unless the save record was just relinked.
    next.ActionState = objects::AAS_Parked;
    const math::mat4x4 before = plane->GetRenderPlacement();
    plane->InterpolateRenderTransform(1.0f);
    EXPECT_EQ(plane->GetRenderPlacement(), before);
    plane->Restored = true;
    plane->InterpolateRenderTransform(1.0f);
    EXPECT_NEAR(plane->GetRenderPlacement().GetTranslation().x, 10.0f, 1e-4f);
}

TEST_F(AirplaneContact, OnTheRunwayTheTailRisesWithTheSpeed) {
    // The wheels' line (-5, 1, 0) across the side axis, turned round: the up vector leans
    // back to (-1, 5, 0) / |.| at rest and stands upright at the runway's speed.
    const auto field = PlaceAirfield();
    const auto plane = FlyingPlane({0, 0, 0});
    plane->SetContainer(field);
    AirplaneState& next = plane->NextAirplaneState();
    next.ActionState = objects::AAS_TakeOffRun;
    plane->CopyLeafState();
    const math::vec3 lean = math::Normalized({-1, 5, 0});
    struct Case {
        float speed;
        float share; // squared speed share toward upright
    };
    const Case cases[] = {{0.0f, 0.0f}, {kStripSpeed * 0.5f, 0.25f}, {kStripSpeed * 2, 1.0f}};
    for (const Case& c : cases) {
        next.CurrentSpeed = c.speed;
        plane->InterpolateRenderTransform(0.0f);
        const math::mat4x4& drawn = plane->GetRenderPlacement();
        const math::vec3 up(drawn(1, 0), drawn(1, 1), drawn(1, 2));
        const math::vec3 expected = math::Normalized(lean + (math::vec3::UNIT_Y - lean) * c.share);
        EXPECT_NEAR(up.x, expected.x, 1e-4f) << c.speed;
        EXPECT_NEAR(up.y, expected.y, 1e-4f) << c.speed;
    }
    plane->ClearContainer();
}

} // namespace
