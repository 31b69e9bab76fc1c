/*
 * Fills a test world with the descs of the air, sea and rail kinds, then completes some of them in
 * memory. The constructor first writes each desc under its path and only then looks up the cached
 * ones to add the turret's ammunition and the models of ship, harbor and airplane. Tests call
 * GiveModel again to swap a model, for example for a ship with a runway, and do so before they
 * create the object.
 */
#include "SeaAirWorld.h"

#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"

namespace sea_air_testing {

namespace {

// Sets the two values that the unit descs here have in common. The torpedo's desc is built without
// it and gets just a name.
template <class Desc>
boost::intrusive_ptr<Desc> SeaAirUnitDesc(const wchar_t* name, float health) {
    boost::intrusive_ptr<Desc> desc(new Desc);
    desc->Name = name;
    desc->Health = health;
    return desc;
}

} // namespace

SeaAirWorld::SeaAirWorld() {
    auto airfield = SeaAirUnitDesc<objects::AirfieldDesc>(L"Field", 500.0f);
    // The number of seats and the length of the descriptor list are set to the same value, here
    // and for the ship and the wagon.
    airfield->Passengers = 3;
    airfield->PassengersDescriptors.resize(3);
    WriteDesc(kAirfield, airfield);

    auto plane = SeaAirUnitDesc<objects::AirplaneDesc>(L"Hawk", 50.0f);
    plane->Fuel = 100;
    plane->TerrainDescriptors[1].MaxSpeed = 3.0f;
    plane->ModelFile = L"plane.xmdl";
    WriteDesc(kAirplane, plane);

    WriteDesc(kTurret, SeaAirUnitDesc<objects::VehicleDesc>(L"Turret", 30.0f));

    auto ship = SeaAirUnitDesc<objects::ShipDesc>(L"Cruiser", 900.0f);
    ship->ShipTurrets.resize(2);
    // Both seats name the same desc, so the two turrets are alike until a test changes one of
    // them. ShipShape supplies a numbered locator for each seat.
    ship->ShipTurrets[0].DescName = kTurret;
    ship->ShipTurrets[1].DescName = kTurret;
    ship->Passengers = 2;
    ship->PassengersDescriptors.resize(2);
    ship->TerrainDescriptors[9].MaxSpeed = 0.8f;
    ship->ModelFile = L"ship.xmdl";
    WriteDesc(kShip, ship);

    auto harbor = SeaAirUnitDesc<objects::HarborDesc>(L"Dock", 1000.0f);
    harbor->ModelFile = L"harbor.xmdl";
    WriteDesc(kHarbor, harbor);

    auto submarine = SeaAirUnitDesc<objects::SubmarineDesc>(L"Eel", 200.0f);
    submarine->HeightSpeed = 0.25f;
    WriteDesc(kSubmarine, submarine);

    auto locomotive = SeaAirUnitDesc<objects::TrainDesc>(L"Engine", 300.0f);
    locomotive->TerrainDescriptors[2].MaxSpeed = 1.0f;
    WriteDesc(kLocomotive, locomotive);
    auto wagon = SeaAirUnitDesc<objects::TrainDesc>(L"Wagon", 150.0f);
    wagon->Passengers = 1;
    wagon->PassengersDescriptors.resize(1);
    WriteDesc(kWagon, wagon);

    boost::intrusive_ptr<objects::TorpedoDesc> torpedo(new objects::TorpedoDesc);
    torpedo->Name = L"Fish";
    WriteDesc(kTorpedo, torpedo);

    // Files keep ammunition only with guns: given to the cached desc.
    objects::ArmamentDesc& guns = dynamic_cast<objects::UnitDesc&>(Desc(kTurret)).Armament;
    // The name is a reference into the cached desc, so these values change that desc itself and
    // not a copy.
    guns.Ammo1 = 40;
    guns.Ammo2 = 6;
    // The plain shape, without a runway. A test that needs a carrier replaces it with
    // ShipShape(true).
    GiveModel(kShip, ShipShape());
    desc_testing::ModelShape port;
    port.locators = {{L"locator_waypoint_01"},
                     {L"locator_waypoint_02"},
                     {L"locator_unload_01"},
                     {L"locator_load"}};
    GiveModel(kHarbor, port);
    desc_testing::ModelShape aircraft;
    aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    GiveModel(kAirplane, aircraft);
}

desc_testing::ModelShape SeaAirWorld::ShipShape(bool carrier) {
    desc_testing::ModelShape shape;
    shape.locators = {{L"locator_turret_main_01"}, {L"locator_turret_main_02"}};
    if (carrier) {
        // Start, end and spawn are added together, so a shape has either the whole runway or none
        // of it.
        shape.locators.push_back({L"locator_airfield_start"});
        shape.locators.push_back({L"locator_airfield_end"});
        shape.locators.push_back({L"locator_airfield_spawn"});
    }
    shape.groups = {L"trap_01", L"trap_02"};
    return shape;
}

// The shape is taken by value because its name is overwritten. The desc must already be written,
// with its ModelFile set, since the model's name comes from there.
void SeaAirWorld::GiveModel(const std::wstring& descName, desc_testing::ModelShape shape) {
    objects::GameObjectDesc& desc = Desc(descName);
    shape.name = desc.ModelFile;
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    // A frame of its own per group, so that groups show and hide apart.
    model->Frames.resize(model->Groups.size());
    // Group i shows frame i alone: for the ship, trap_01 gets frame 0 and trap_02 gets frame 1. A
    // shape without groups gets no frames and the loop does nothing.
    for (std::size_t i = 0; i < model->Groups.size(); ++i)
        model->Groups[i].SubFrames = {static_cast<std::int32_t>(i)};
    model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    // Handed over last, when frames, groups and box are in place, so the desc never takes a
    // half-finished model.
    desc.TakeModel(model);
}

} // namespace sea_air_testing
