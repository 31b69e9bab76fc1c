#pragma once
// Units driven tick by tick on the hand-made 6 x 6 grid of the path tests: the game generator
// at state 1, the arrival distance widened to 30 so that the grid's 40-unit steps between path
// points (80 once smoothed) do not count as straying from the path (3 x 30).
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "PathWorld.h"

namespace moving_testing {

namespace ms = objects::moving_flags;

class MovingWorld : public path_testing::PathWorld {
protected:
    static constexpr float kArrival = 30.0f;

    MovingWorld() {
        testing_support::TickDriver::SetRandomState(1);
        objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        // Without crew seats a truck can move on its own.
        truck.Crew = 0;
        truck.CrewDescriptors.clear();
        truck.DistanceToDestination = kArrival;
        truck.AngleToDestination = 0.35f * math::PI;
        truck.BackMovingAngle = 0.8f * math::PI;
        objects::SoldierDesc& rifleman = unit_testing::UnitWorld::RiflemanDesc();
        rifleman.DistanceToDestination = kArrival;
        rifleman.TerrainDescriptors[0].MaxAcceleration = 0.1f;
    }

    // A truck at the point facing the heading, its callbacks recorded in MicroAIFlags.
    boost::intrusive_ptr<path_testing::PwVehicle> Truck(const math::vec3& point,
                                                        float heading = 0.0f) {
        return Place<path_testing::PwVehicle>(point, heading);
    }
    // The unit's model gets a connector locator at the point (model space).
    static void GiveConnector(objects::Unit& unit, const math::vec3& point) {
        desc_testing::ModelShape shape;
        shape.locators = {{L"connector", -1}};
        boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
        model->Locators[0].Transform.SetTranslation(point);
        unit.GetModel().SetModel(model);
    }
    static bool Arrived(const objects::Unit& unit) {
        return (unit.MicroAIFlags & objects::microai_flags::kMoveDone) != 0;
    }
    static bool Failed(const objects::Unit& unit) {
        return (unit.MicroAIFlags & objects::microai_flags::kMoveFailed) != 0;
    }
    static std::int32_t StateOf(const objects::Unit& unit) {
        return unit.NextUnitState().MovingState;
    }
    static math::vec3 PositionOf(const objects::Unit& unit) {
        return unit.NextState().Transformation.GetPosition();
    }

    testing_support::TickDriver driver_;
};

} // namespace moving_testing
