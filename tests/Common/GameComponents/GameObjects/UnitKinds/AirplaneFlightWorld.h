#pragma once
// Airplanes over a flat map of 2000 (cells of 40, centred on the origin) with an airfield whose
// runway runs along its +x: three seats behind the runway start, the runway start and end, the
// spawn place, the landing start and end. The airplane flies at 3 per tick and rolls at 1.5;
// the tick driver runs the world with the game generator at 1.
#include <cstdint>
#include <ostream>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/Model.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

namespace flight_testing {

using objects::Airfield;
using objects::Airplane;
using objects::AirplaneState;
using sea_air_testing::SeaAirWorld;

class AirplaneFlightWorld : public ::testing::Test {
public:
    // One change of an airplane's flight state: the tick it was seen first, and the state.
    struct Change {
        std::int32_t tick;
        std::int32_t state;
        bool operator==(const Change& o) const { return tick == o.tick && state == o.state; }
        friend std::ostream& operator<<(std::ostream& out, const Change& c) {
            return out << "{" << c.tick << ", " << c.state << "}";
        }
    };

protected:
    static constexpr int kCellSize = 40;
    static constexpr int kCells = 50;
    // Runway locators in the airfield's model.
    static constexpr math::vec3 kSeats[3] = {{-40, 0, 20}, {-30, 0, 20}, {-20, 0, 20}};
    static constexpr math::vec3 kRunwayStart{-20, 0, 0};
    static constexpr math::vec3 kRunwayEnd{180, 0, 0};
    static constexpr math::vec3 kSpawn{-10, 0, 10};
    static constexpr math::vec3 kLandingStart{20, 0, 0};
    static constexpr math::vec3 kLandingEnd{200, 0, 0};
    static constexpr float kAirSpeed = 3.0f;
    static constexpr float kStripSpeed = 1.5f;
    static constexpr float kArrival = 8.0f;

    AirplaneFlightWorld() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), kCells, kCellSize, 0.0f);
        testing_support::TickDriver::SetRandomState(1);
        objects::AirplaneDesc& plane = PlaneDesc();
        plane.TerrainDescriptors[1].MaxSpeed = kAirSpeed;
        plane.TerrainDescriptors[1].MaxAcceleration = 0.2f;
        plane.TerrainDescriptors[2].MaxSpeed = kStripSpeed;
        plane.TerrainDescriptors[2].MaxAcceleration = 0.1f;
        plane.MaxTurnSpeed = 0.06f;
        plane.TurnAcceleration = 0.01f;
        plane.HeightSpeed = 0.06f;
        plane.HeightAcceleration = 0.02f;
        plane.FlyingHeight = 100.0f;
        plane.DistanceToDestination = kArrival;
        plane.BoundingRadius = 3.0f;
        plane.Fuel = 100;
        plane.Armament.Ammo1 = 40;
        plane.Armament.Ammo2 = 4;
        objects::AirfieldDesc& field = FieldDesc();
        field.UnloadDelay = 4;
        field.ModelFile = L"airfield.xmdl";
        GiveRunway(kLandingStart);
        owner_ = object_testing::ObjectWorld::AddPlayer(1, 1);
    }
    ~AirplaneFlightWorld() override {
        for (const objects::GameObjectPtr& object : placed_)
            object->Deactivate();
        map_.Clear();
    }

    // The airfield's model with the landing start at the place; the seats on their locators.
    static void GiveRunway(const math::vec3& landingStart) {
        desc_testing::ModelShape runway;
        runway.locators = {{L"locator_airfield_start", -1, kRunwayStart},
                           {L"locator_airfield_end", -1, kRunwayEnd},
                           {L"locator_airfield_spawn", -1, kSpawn},
                           {L"locator_landing_start", -1, landingStart},
                           {L"locator_landing_end", -1, kLandingEnd}};
        for (const math::vec3& seat : kSeats)
            runway.locators.push_back({L"locator_seat", -1, seat});
        SeaAirWorld::GiveModel(SeaAirWorld::kAirfield, runway);
        for (int seat = 0; seat < 3; ++seat)
            FieldDesc().PassengersDescriptors[seat].Locator = 5 + seat;
    }
    static objects::AirplaneDesc& PlaneDesc() {
        return dynamic_cast<objects::AirplaneDesc&>(SeaAirWorld::Desc(SeaAirWorld::kAirplane));
    }
    static objects::AirfieldDesc& FieldDesc() {
        return dynamic_cast<objects::AirfieldDesc&>(SeaAirWorld::Desc(SeaAirWorld::kAirfield));
    }

    // The airfield at the position, turned by the heading, in the game.
    boost::intrusive_ptr<Airfield> PlaceAirfield(const math::vec3& position = {},
                                                 float heading = 0.0f) {
        auto field = SeaAirWorld::Make<Airfield>(SeaAirWorld::kAirfield, position);
        objects::Transformation place;
        place.Set(position, math::vec3::UNIT_Y, heading);
        field->SetTransform(place.GetMatrix());
        field->CopyLeafState();
        Enter(field);
        return field;
    }
    // An airplane parked on the airfield's next empty seat.
    boost::intrusive_ptr<Airplane> ParkPlane(Airfield& field) {
        auto plane = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane);
        field.AddPassenger(plane, -1);
        field.PlaceCargo();
        plane->CopyLeafState();
        Enter(plane);
        return plane;
    }
    // A free airplane at the position heading along the heading, cruising.
    boost::intrusive_ptr<Airplane> FlyingPlane(const math::vec3& position, float heading = 0.0f) {
        auto plane = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane);
        objects::Transformation place;
        place.Set(position, math::vec3::UNIT_Y, heading);
        plane->SetTransform(place.GetMatrix());
        plane->CopyLeafState();
        Enter(plane);
        return plane;
    }
    template <class Kind>
    void Enter(const boost::intrusive_ptr<Kind>& object) {
        map_.RegisterObject(object);
        object->SetPlayer(owner_);
        object->Activate();
        placed_.push_back(object);
    }
    // Runs the world until the airplane's flight state is the last one asked for (or the
    // ticks run out); the changes seen after each tick, the first state included.
    std::vector<Change> RunUntil(const Airplane& plane, std::int32_t last, std::int32_t ticks) {
        std::vector<Change> changes{{driver_.GetTick(), plane.LeafNextState().ActionState}};
        for (std::int32_t i = 0; i < ticks && changes.back().state != last; ++i) {
            driver_.Step();
            const std::int32_t state = plane.LeafNextState().ActionState;
            if (state != changes.back().state) changes.push_back({driver_.GetTick(), state});
        }
        return changes;
    }
    // The model position of the airfield's locator in the world.
    static math::vec3 World(const Airfield& field, const math::vec3& local) {
        return local.Transformed(field.CurrentState().Transformation.GetMatrix());
    }

    map_test::ScopedMapParameters parameters_{Parameters()};
    SeaAirWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    boost::intrusive_ptr<objects::Player> owner_;
    std::vector<objects::GameObjectPtr> placed_;
    testing_support::TickDriver driver_;

private:
    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = static_cast<float>(kCells * kCellSize);
        data.PatchSize = 100.0f;
        return data;
    }
};

} // namespace flight_testing
