#pragma once
// Airplanes over the moving tests' 6 x 6 grid (cells of 40, centred at c x 40 - 100): a fighter
// (3 a tick in the air) whose model has the propeller, wheel and body groups and a smoke locator
// behind, its sea explosion a detonation; an airfield with a runway along x and two seats with
// locators and one without.
#include <cstdint>

#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "SeaAirWorld.h"

namespace airplane_testing {

class AirplaneWorld : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kFighter = L"Units/fighter.dsc";
    static constexpr const wchar_t* kField = L"Units/field.dsc";
    static constexpr const wchar_t* kSplash = L"Detonations/splash.dsc";
    // Model locators: the smoke behind the fighter; the airfield's seats.
    static constexpr int kSmokeLocator = 0;
    static constexpr int kFirstSeatLocator = 3;

    AirplaneWorld() {
        boost::intrusive_ptr<objects::AirplaneDesc> fighter(new objects::AirplaneDesc);
        fighter->Name = L"Fighter";
        fighter->Health = 50.0f;
        fighter->Fuel = 100;
        fighter->ModelFile = L"fighter.xmdl";
        fighter->ExplosionDescName = kSplash;
        fighter->FallSmokeDesc.Locator = kSmokeLocator;
        fighter->TerrainDescriptors[1].MaxSpeed = 3.0f;
        fighter->TerrainDescriptors[1].MaxAcceleration = 0.2f;
        fighter->MaxTurnSpeed = 0.06f;
        fighter->TurnAcceleration = 0.01f;
        fighter->HeightSpeed = 0.06f;
        fighter->HeightAcceleration = 0.02f;
        fighter->DistanceToDestination = 8.0f;
        world_.WriteDesc(kFighter, fighter);
        desc_testing::ModelShape plane;
        plane.locators = {{L"locator_smoke", -1, {-2, 0, 0}}};
        plane.groups = {L"propeller_started", L"propeller_stopped", L"wheels", L"body",
                        L"body_destroyed"};
        sea_air_testing::SeaAirWorld::GiveModel(kFighter, plane);

        boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
        field->Name = L"Field";
        field->Health = 500.0f;
        field->ModelFile = L"field.xmdl";
        field->Passengers = 3;
        field->PassengersDescriptors.resize(3);
        world_.WriteDesc(kField, field);
        desc_testing::ModelShape runway;
        runway.locators = {{L"locator_airfield_start", -1, {-20, 0, 0}},
                           {L"locator_airfield_end", -1, {20, 0, 0}},
                           {L"locator_airfield_spawn", -1, {0, 0, 10}},
                           {L"locator_seat_01", -1, {-5, 0, -10}},
                           {L"locator_seat_02", -1, {5, 0, -10}}};
        sea_air_testing::SeaAirWorld::GiveModel(kField, runway);
        auto& seats = static_cast<objects::UnitDesc&>(Desc(kField)).PassengersDescriptors;
        seats[0].Locator = kFirstSeatLocator;
        seats[1].Locator = kFirstSeatLocator + 1;

        world_.WriteDesc(kSplash, new objects::DetonationDesc);
    }

    static objects::GameObjectDesc& Desc(const wchar_t* name) {
        return object_testing::ObjectWorld::Desc(name);
    }
    static objects::AirplaneDesc& FighterDesc() {
        return static_cast<objects::AirplaneDesc&>(Desc(kFighter));
    }

    // A fighter in the air at the point, heading along +x, in the game.
    boost::intrusive_ptr<objects::Airplane> Fighter(const math::vec3& at) {
        return Place<objects::Airplane>(at, 0.0f, kFighter);
    }
    boost::intrusive_ptr<objects::Airfield> Field(const math::vec3& at) {
        return Place<objects::Airfield>(at, 0.0f, kField);
    }
    // A smoke trail of one emitter, stopped, as the desc would make it.
    static void GiveSmoke(objects::Airplane& plane) {
        plane.FallSmoke = new partsys::ParticleSystem;
        plane.FallSmoke->AddEmitter(new partsys::Emitter(L"Trail"));
        plane.FallSmoke->Stop();
    }
    static objects::AirplaneState& Flight(objects::Airplane& plane) {
        return static_cast<objects::AirplaneState&>(plane.NextStateRef());
    }
    static math::vec3 At(const objects::GameObject& object) {
        return object.NextState().Transformation.GetPosition();
    }
    // The next state moved to the height, its drawn and current placement along.
    static void Lift(objects::Airplane& plane, float height) {
        math::vec3 position = At(plane);
        position.y = height;
        plane.NextStateRef().Transformation.MoveTo(position);
        plane.SyncRenderState();
        plane.CopyLeafState();
    }
};

} // namespace airplane_testing
