// A unit between two ticks: drawn between the drawn placements of its states and relative to a
// carrier, its turret, exhausts and traces following the pose, its crew drawn with it; and its
// debug overlays.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/PoseSupport.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "MicroAIWorld.h"

namespace {

using object_testing::ExpectMatrixNear;
using object_testing::Pose;

using path_testing::PwVehicle;
namespace ua_rf = objects::render_flags;
using armament_testing::kBaseLocator;
using armament_testing::kFireLocator;

// The drawn placement of the state.
void DrawAt(objects::UnitState& state, const math::mat4x4& pose) {
    // The matrix is written directly, so the transform is then brought in line with it; both steps
    // belong together.
    state.RenderTransform.MatrixRef() = pose;
    state.RenderTransform.UpdateFromMatrix();
}

// The tests set the two states of a unit by hand and ask for a moment between them as a fraction
// from 0 to 1, without running a tick. What they expect is worked out from the same two poses.
class UnitAnimation : public microai_testing::MicroAIWorld {
protected:
    // A tank whose states are drawn at the two poses, its turret turning from 0 to 1.
    boost::intrusive_ptr<PwVehicle> TurningTank(const math::mat4x4& from, const math::mat4x4& to) {
        auto tank = Tank(CellPoint(1, 1));
        // The current state is the pose at fraction 0 and the next state the pose at fraction 1.
        // The turret's two angles below are read the same way, so half way it stands at 0.5.
        DrawAt(tank->CurrentUnitStateRef(), from);
        DrawAt(tank->NextUnitStateRef(), to);
        objects::Armament::Turret& turret = tank->Armament.Turrets[0];
        turret.TurnAngle = 0.0f;
        turret.NextTurnAngle = 1.0f;
        return tank;
    }
    static partsys::ParticleSystemPtr System() { return new partsys::ParticleSystem; }
};

TEST_F(UnitAnimation, AUnitIsDrawnBetweenTheDrawnPlacementsOfItsStates) {
    // The angles 3 and -3 lie on either side of the half turn. The short way between them passes
    // through pi: -3 is the same direction as about 3.283, and the middle of 3 and 3.283 is
    // 3.1416. A plain average would give 0 and face the unit the wrong way round.
    auto tank = TurningTank(Pose({0, 0, 0}, 3.0f), Pose({4, 2, 0}, -3.0f));
    tank->InterpolateRenderTransform(0.5f);
    ExpectMatrixNear(Pose({2, 1, 0}, math::PI), tank->GetRenderPlacement());
    EXPECT_EQ(tank->GetRenderPlacement(), tank->GetRenderTransform());
    // At the very start nothing may be lost to rounding: the result has to equal the current
    // state's matrix exactly.
    tank->InterpolateRenderTransform(0.0f);
    EXPECT_EQ(tank->CurrentUnitState().RenderTransform.GetMatrix(), tank->GetRenderTransform());

    // Carried: its own placement, then the carrier's.
    const math::mat4x4 carrier = Pose({10, 0, 0}, math::HALF_PI);
    // The carrier's matrix comes second in the product, so the unit's pose is taken as lying in
    // the carrier's space. The other order would turn the unit about the wrong origin.
    tank->InterpolateRenderTransformWith(0.5f, carrier);
    ExpectMatrixNear(math::Multiply(Pose({2, 1, 0}, math::PI), carrier),
                     tank->GetRenderTransform());
    // The placement includes the carrier as well and is not left relative to it.
    EXPECT_EQ(tank->GetRenderPlacement(), tank->GetRenderTransform());
}

TEST_F(UnitAnimation, AnAnimatedTanksTurretAndExhaustsFollowItsPose) {
    auto tank = TurningTank(Pose({0, 0, 0}, 0.0f), Pose({4, 0, 0}, 1.0f));
    // Systems and locators are paired by their position in the two lists.
    tank->ExhaustSystems = {System(), System()};
    // The second exhaust names a locator the model lacks: it stays where it is.
    tank->ExhaustLocators = {armament_testing::kLooseLocator, 99};
    tank->RenderFlags |= ua_rf::kApplied;
    tank->DoUpdateAnimation(0.5f);

    // Half way between the two poses: 4 along x becomes 2, and the turn from 0 to 1 becomes 0.5.
    const math::mat4x4 pose = Pose({2, 0, 0}, 0.5f);
    ExpectMatrixNear(pose, tank->GetRenderPlacement());
    // A second model, turned by hand, gives the expected place of the muzzle. The base bone gets
    // 0.5, the turret's angle half way, and UpdateBones has to run before the locator is read.
    objects::ObjectModel turned;
    turned.SetModel(armament_testing::ArmamentTestModel());
    turned.SetBoneRotation(tank->Armament.Turrets[0].BaseBone, math::vec3::UNIT_Y, 0.5f);
    turned.UpdateBones();
    ExpectMatrixNear(turned.GetLocatorTransform(kFireLocator),
                     tank->GetModel().GetLocatorTransform(kFireLocator));
    // Locators are in the model's space, so the unit's pose is applied after them to get the
    // exhaust's place in the world.
    ExpectMatrixNear(
        math::Multiply(tank->GetModel().GetLocatorTransform(armament_testing::kLooseLocator), pose),
        tank->ExhaustSystems[0]->GetTransform());
    EXPECT_EQ(math::mat4x4::Identity(), tank->ExhaustSystems[1]->GetTransform());
}

TEST_F(UnitAnimation, TracesOfAFloatingUnitStayOnTheWaterAndTakeTheAlternativeLocatorsBackward) {
    // The desc is shared with other users of the same truck, which is why the traces put into it
    // are cleared at the end.
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    auto tank = Tank(CellPoint(1, 1));
    truck.Traces.resize(1);
    truck.Traces[0].Locator = kBaseLocator;
    // Matched to the traces by position: the first entry replaces the locator of trace 0.
    truck.AlternativeTraceLocators = {kFireLocator};
    tank->TraceSystems = {System()};
    // The unit lies 2 below the water level of 0, so a trace that follows it and one that stays on
    // the water end up at different heights.
    const math::mat4x4 sunk = Pose({3, -2, 0}, 0.0f);
    const objects::ObjectModel& model = tank->GetModel();
    struct Case {
        const char* what;
        std::uint32_t objectFlags, movingFlags;
        int locator;
        float height;
    };
    // The other locator is taken only when the unit is both afloat and going backward. Backward on
    // land keeps the base locator, and afloat changes the height in both directions of travel.
    const Case cases[] = {
        {"on land", 0, 0, kBaseLocator, -2.0f},
        {"on land backward", 0, objects::moving_flags::kAlternativeTraces, kBaseLocator, -2.0f},
        {"afloat", objects::object_flags::kNaval, 0, kBaseLocator, 0.0f},
        {"afloat backward", objects::object_flags::kNaval,
         objects::moving_flags::kAlternativeTraces, kFireLocator, 0.0f},
    };
    for (const Case& c : cases) {
        // Only the naval bit is exchanged; the tank's other flags carry over from round to round.
        tank->GameObjectFlags =
            (tank->GameObjectFlags & ~objects::object_flags::kNaval) | c.objectFlags;
        tank->MovingFlags = c.movingFlags;
        tank->UpdateAttachedParticles(sunk);
        // Only the height is replaced: the 3 along x stays in all the cases.
        ExpectMatrixNear(
            math::Multiply(model.GetLocatorTransform(c.locator), Pose({3, c.height, 0}, 0.0f)),
            tank->TraceSystems[0]->GetTransform());
    }
    truck.Traces.clear();
    truck.AlternativeTraceLocators.clear();
}

TEST_F(UnitAnimation, CrewOnVisibleSeatsAndALeavingObjectAreDrawnWithTheUnit) {
    auto truck = Truck(CellPoint(1, 1));
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    // One crew seat, seen: its locator is in the model.
    desc.CrewDescriptors.resize(1);
    desc.CrewDescriptors[0].Locator = 0;
    auto member = PlaceSoldier(CellPoint(1, 1));
    truck->Crew.SetCapacity(1);
    truck->Crew.Add(member, -1);
    auto passenger = PlaceSoldier(CellPoint(1, 1));
    auto leaving = PlaceSoldier(CellPoint(1, 1));
    truck->Passengers.Add(passenger, -1);
    // The object that is leaving is held in the same place as a towed one.
    truck->SetTowed(leaving);
    const math::mat4x4 seat = Pose({0, 1, 0}, 0.0f);
    // All three start out drawn at the seat's own pose. One that the truck does not draw therefore
    // keeps exactly that pose, which is how the hidden passenger is told apart below.
    for (objects::Unit* unit :
         {static_cast<objects::Unit*>(member.get()), static_cast<objects::Unit*>(passenger.get()),
          static_cast<objects::Unit*>(leaving.get())}) {
        DrawAt(unit->CurrentUnitStateRef(), seat);
        DrawAt(unit->NextUnitStateRef(), seat);
        unit->InterpolateRenderTransform(0.0f);
    }
    const math::mat4x4 pose = Pose({5, 0, 5}, 1.0f);
    // Only the current state is set, which is enough because the animation is asked for at
    // fraction 0.
    DrawAt(truck->CurrentUnitStateRef(), pose);

    truck->RenderFlags |= ua_rf::kApplied;
    truck->DoUpdateAnimation(0.0f);
    // The desc is shared, so the seat is taken out at once, before the checks.
    desc.CrewDescriptors.clear();

    // The seat's pose first, then the truck's: the crew member sits 1 above the truck's origin and
    // turns with it.
    ExpectMatrixNear(math::Multiply(seat, pose), member->GetRenderTransform());
    SCOPED_TRACE("a passenger on a hidden seat stays");
    ExpectMatrixNear(seat, passenger->GetRenderTransform());
    ExpectMatrixNear(math::Multiply(seat, pose), leaving->GetRenderTransform());
    EXPECT_FALSE(leaving->RenderFlags & ua_rf::kApplied) << "taken by its own frame";
    // The links are undone from the truck's side before the units go out of scope.
    truck->SetTowed(nullptr);
    truck->Passengers.Remove(passenger.get());
    truck->Crew.Remove(member.get());
}

TEST_F(UnitAnimation, EachUnitDebugFlagAddsItsShapes) {
    auto tank = Tank(CellPoint(1, 1));
    tank->SetPath(PathThrough({CellPoint(2, 1), CellPoint(3, 1)}));
    tank->ObstacleRadius = 3.0f;
    struct Case {
        const char* what;
        std::uint32_t debugFlags, movingFlags;
        bool obstacles;
        std::size_t points, lineVertices;
        std::uint32_t boxColour;
    };
    namespace df = objects::debug_flags;
    // Two circles of 16 vertices make 32, and the box adds 8, which makes 40. The flag 0x1000 in
    // the moving flags brings the box, and whether there are obstacles decides its colour.
    const Case cases[] = {
        // Two path points with their circles of 16.
        {"path", df::kDrawBoxes, 0, false, 2, 32, 0},
        {"path and a clear box", df::kDrawBoxes, 0x1000, false, 2, 32 + 8, 0xff00ff00},
        {"path and a blocked box", df::kDrawBoxes, 0x1000, true, 2, 32 + 8, 0xffff0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The debug flags are global to all units, so they are set back to 0 at the end of the
        // test.
        objects::DebugFlags() = c.debugFlags;
        tank->MovingFlags = c.movingFlags;
        tank->PathObstacles.clear();
        // One entry makes the list not empty; the tank itself will do for that.
        if (c.obstacles) tank->PathObstacles.push_back(tank);
        map::DebugShapeBatch batch;
        tank->RenderDebugInfo(batch);
        ASSERT_FALSE(batch.GetPointMeshes().empty());
        EXPECT_EQ(c.points, batch.GetPointMeshes()[0].GetVertexBuffer().GetSize());
        const geometry::Mesh& lines = batch.GetLineMeshes()[0];
        ASSERT_EQ(c.lineVertices, lines.GetVertexBuffer().GetSize());
        if (c.boxColour != 0) {
            // The circles fill vertices 0 to 31, so vertex 32 is the first of the box. Its colour
            // is the four bytes at offset 12, copied out because the buffer gives plain bytes.
            std::uint32_t colour = 0;
            std::memcpy(&colour, lines.GetVertexBuffer().GetVertex(32) + 12, 4);
            EXPECT_EQ(c.boxColour, colour);
        }
    }
    tank->PathObstacles.clear();

    // Sectors: the view's and one per gun whose fire locator the model has.
    objects::DebugFlags() = df::kDrawSectors;
    map::DebugShapeBatch sectors;
    tank->RenderDebugInfo(sectors);
    const std::size_t withGuns = sectors.GetLineMeshes()[0].GetVertexBuffer().GetSize();
    // The model has no locator 99, so this gun loses its sector. The count must fall but not to
    // zero, because the view's sector remains.
    Guns().GunDescs[0].FireLocators = {99};
    map::DebugShapeBatch fewer;
    tank->RenderDebugInfo(fewer);
    EXPECT_LT(fewer.GetLineMeshes()[0].GetVertexBuffer().GetSize(), withGuns);
    EXPECT_GT(fewer.GetLineMeshes()[0].GetVertexBuffer().GetSize(), 0u);
    Guns().GunDescs[0].FireLocators = {kFireLocator};
    objects::DebugFlags() = 0;
}

} // namespace
