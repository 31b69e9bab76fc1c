#pragma once
// Airplanes and their airfields for the airplane tests, in two worlds that share the flight,
// the runway's model and the names:
// - AirplaneFlightWorld: a flat map of 2000 (cells of 40, centred on the origin) with the
//   sea-and-air world's airplane and an airfield whose runway runs along its +x: three seats
//   behind the runway start, the runway start and end, the spawn place, the landing start and
//   end. The airplane flies at 3 per tick and rolls at 1.5.
// - AirplaneWorld: the moving tests' 6 x 6 grid (cells of 40, centred at c x 40 - 100) with a
//   fighter (3 a tick in the air) whose model has the propeller, wheel and body groups and a
//   smoke locator behind, its sea explosion a detonation; an airfield with a runway along x and
//   two seats with locators and one without.
// Both run the tick driver with the game generator at 1.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "AirplaneFighter.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

namespace airplane_testing {

// How near the tests' airplanes come to a way point before they take the next.
constexpr float kPlaneArrival = 8.0f;

// An airfield's runway: its start and end, the spawn place, the landing start and end when it
// has them (else both stay unresolved), and the seats.
struct Runway {
    math::vec3 start, end, spawn;
    std::vector<math::vec3> landing;
    std::vector<math::vec3> seats;
};

// The airfield desc's model gets the runway's locators in that order, one a seat last; the
// desc's first seats sit on them.
inline void GiveRunway(const std::wstring& fieldDesc, const Runway& runway) {
    desc_testing::ModelShape shape;
    shape.locators = {{L"locator_airfield_start", -1, runway.start},
                      {L"locator_airfield_end", -1, runway.end},
                      {L"locator_airfield_spawn", -1, runway.spawn}};
    const wchar_t* const landing[] = {L"locator_landing_start", L"locator_landing_end"};
    for (std::size_t i = 0; i < runway.landing.size() && i < 2; ++i)
        shape.locators.push_back({landing[i], -1, runway.landing[i]});
    const int firstSeat = static_cast<int>(shape.locators.size());
    for (std::size_t seat = 0; seat < runway.seats.size(); ++seat)
        shape.locators.push_back(
            {L"locator_seat_0" + std::to_wstring(seat + 1), -1, runway.seats[seat]});
    sea_air_testing::SeaAirWorld::GiveModel(fieldDesc, shape);
    auto& seats = dynamic_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(fieldDesc))
                      .PassengersDescriptors;
    for (std::size_t seat = 0; seat < runway.seats.size() && seat < seats.size(); ++seat)
        seats[seat].Locator = firstSeat + static_cast<int>(seat);
}

// The names the airplane tests share, and what they read of an airplane.
class AirplaneNames {
public:
    using Airfield = objects::Airfield;
    using Airplane = objects::Airplane;
    using AirplaneState = objects::AirplaneState;
    using GameObjectCommandPtr = objects::GameObjectCommandPtr;
    using State = objects::GameObjectCommand::State;
    using SeaAirWorld = sea_air_testing::SeaAirWorld;

    static AirplaneState& Flight(Airplane& plane) {
        return static_cast<AirplaneState&>(plane.NextStateRef());
    }
    static math::vec3 At(const objects::GameObject& object) {
        return object.NextState().Transformation.GetPosition();
    }
    // The model position of the airfield's (or carrier's) locator in the world.
    static math::vec3 World(const objects::GameObject& field, const math::vec3& local) {
        return local.Transformed(field.CurrentState().Transformation.GetMatrix());
    }
};

class AirplaneFlightWorld : public ::testing::Test, public AirplaneNames {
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
    static constexpr float kAirSpeed = airplane_testing::kAirSpeed;
    static constexpr float kStripSpeed = 1.5f;
    static constexpr float kArrival = kPlaneArrival;

    AirplaneFlightWorld() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), kCells, kCellSize, 0.0f);
        testing_support::TickDriver::SetRandomState(1);
        SetFlight(PlaneDesc());
        PlaneDesc().Armament.Ammo1 = 40;
        PlaneDesc().Armament.Ammo2 = 4;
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

    // The flight of the tests' airplanes: 3 a tick in the air, 1.5 on the runway.
    static void SetFlight(objects::AirplaneDesc& plane) {
        GiveFlight(plane, kAirSpeed, kStripSpeed);
        plane.FlyingHeight = 100.0f;
        plane.DistanceToDestination = kArrival;
        plane.BoundingRadius = 3.0f;
        plane.Fuel = 100;
    }
    // The airfield's model with the landing start at the place; the seats on their locators.
    static void GiveRunway(const math::vec3& landingStart) {
        airplane_testing::GiveRunway(SeaAirWorld::kAirfield,
                                     {kRunwayStart,
                                      kRunwayEnd,
                                      kSpawn,
                                      {landingStart, kLandingEnd},
                                      {std::begin(kSeats), std::end(kSeats)}});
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
        return PlaceTurned<Airfield>(SeaAirWorld::kAirfield, position, heading);
    }
    // An airplane of the desc parked on the airfield's (or carrier's) next empty seat.
    boost::intrusive_ptr<Airplane> ParkPlane(objects::Unit& field,
                                             const wchar_t* desc = SeaAirWorld::kAirplane) {
        auto plane = SeaAirWorld::Make<Airplane>(desc);
        field.AddPassenger(plane, -1);
        field.PlaceCargo();
        plane->CopyLeafState();
        Enter(plane);
        return plane;
    }
    // A free airplane at the position heading along the heading, cruising.
    boost::intrusive_ptr<Airplane> FlyingPlane(const math::vec3& position, float heading = 0.0f) {
        return PlaceTurned<Airplane>(SeaAirWorld::kAirplane, position, heading);
    }
    // An object of the desc at the position, turned by the heading, in the game.
    template <class Kind>
    boost::intrusive_ptr<Kind> PlaceTurned(const wchar_t* desc, const math::vec3& position,
                                           float heading) {
        auto object = SeaAirWorld::Make<Kind>(desc, position);
        objects::Transformation place;
        place.Set(position, math::vec3::UNIT_Y, heading);
        object->SetTransform(place.GetMatrix());
        object->CopyLeafState();
        Enter(object);
        return object;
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
    // The airplane's order back to the airfield, as its bombing run gives it.
    static GameObjectCommandPtr BoardOrder(objects::Unit& field) {
        return GameObjectCommandPtr(new objects::BoardCommand(21, objects::ObjectPayload{&field},
                                                              objects::order_types::kKindRoutine));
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

class AirplaneWorld : public moving_testing::MovingWorld, public AirplaneNames {
protected:
    static constexpr const wchar_t* kFighter = L"Units/fighter.dsc";
    static constexpr const wchar_t* kField = L"Units/field.dsc";
    static constexpr const wchar_t* kSplash = L"Detonations/splash.dsc";
    // The smoke's locator behind the fighter.
    static constexpr int kSmokeLocator = 0;

    AirplaneWorld() {
        boost::intrusive_ptr<objects::AirplaneDesc> fighter(new objects::AirplaneDesc);
        fighter->Name = L"Fighter";
        fighter->Health = 50.0f;
        fighter->Fuel = 100;
        fighter->ModelFile = L"fighter.xmdl";
        fighter->ExplosionDescName = kSplash;
        fighter->FallSmokeDesc.Locator = kSmokeLocator;
        GiveFlight(*fighter, airplane_testing::kAirSpeed);
        fighter->DistanceToDestination = kPlaneArrival;
        world_.WriteDesc(kFighter, fighter);
        desc_testing::ModelShape plane;
        plane.locators = {{L"locator_smoke", -1, {-2, 0, 0}}};
        plane.groups = {L"propeller_started", L"propeller_stopped", L"wheels", L"body",
                        L"body_destroyed"};
        SeaAirWorld::GiveModel(kFighter, plane);

        boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
        field->Name = L"Field";
        field->Health = 500.0f;
        field->ModelFile = L"field.xmdl";
        field->Passengers = 3;
        field->PassengersDescriptors.resize(3);
        world_.WriteDesc(kField, field);
        GiveRunway(kField, {{-20, 0, 0}, {20, 0, 0}, {0, 0, 10}, {}, {{-5, 0, -10}, {5, 0, -10}}});

        world_.WriteDesc(kSplash, new objects::DetonationDesc);
    }

    static objects::GameObjectDesc& Desc(const wchar_t* name) {
        return object_testing::ObjectWorld::Desc(name);
    }
    static objects::AirplaneDesc& FighterDesc() {
        return static_cast<objects::AirplaneDesc&>(Desc(kFighter));
    }

    // A fighter in the air at the point, heading along +x, in the game.
    boost::intrusive_ptr<Airplane> Fighter(const math::vec3& at) {
        return Place<Airplane>(at, 0.0f, kFighter);
    }
    boost::intrusive_ptr<Airfield> Field(const math::vec3& at) {
        return Place<Airfield>(at, 0.0f, kField);
    }
    // A smoke trail of one emitter, stopped, as the desc would make it.
    static void GiveSmoke(Airplane& plane) {
        plane.FallSmoke = new partsys::ParticleSystem;
        plane.FallSmoke->AddEmitter(new partsys::Emitter(L"Trail"));
        plane.FallSmoke->Stop();
    }
    // The next state moved to the height, its drawn and current placement along.
    static void Lift(Airplane& plane, float height) {
        math::vec3 position = At(plane);
        position.y = height;
        plane.NextStateRef().Transformation.MoveTo(position);
        plane.SyncRenderState();
        plane.CopyLeafState();
    }
};

} // namespace airplane_testing
