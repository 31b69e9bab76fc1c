#include "BattleKinds.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "BattleWorld.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/TrainCars.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/HouseWorld.h"
#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/ModelFile.h"

namespace battle_soak {

namespace {

const std::vector<KindRow> kBattleKindRows = {
    {Kind::Rifleman, L"Units/rifleman.dsc", "rifleman"},
    {Kind::Sapper, L"Units/sapper.dsc", "sapper"},
    {Kind::Medic, L"Units/medic.dsc", "medic"},
    {Kind::Engineer, L"Units/engineer.dsc", "engineer"},
    {Kind::Crewman, L"Units/crewman.dsc", "crewman"},
    {Kind::Tank, L"Units/panzer.dsc", "tank"},
    {Kind::Tractor, L"Units/tractor.dsc", "tractor"},
    {Kind::HitchGun, L"Units/pak.dsc", "towed gun"},
    {Kind::FieldGun, L"Units/fieldgun.dsc", "field gun"},
    {Kind::FuelTruck, L"Units/fueltruck.dsc", "fuel truck"},
    {Kind::RepairTruck, L"Units/repairtruck.dsc", "repair truck"},
    {Kind::AmmoTruck, L"Units/ammotruck.dsc", "ammunition truck"},
    {Kind::Ambulance, L"Units/ambulance.dsc", "ambulance"},
    {Kind::Engine, L"Units/engine.dsc", "engine"},
    {Kind::Wagon, L"Units/wagon.dsc", "wagon"},
    {Kind::Ferry, L"Units/ferry.dsc", "ferry"},
    {Kind::Harbor, L"Units/pier.dsc", "harbor"},
    {Kind::Carrier, L"Units/flattop.dsc", "carrier"},
    {Kind::Airfield, L"Units/strip.dsc", "airfield"},
    {Kind::Airplane, L"Units/swift.dsc", "airplane"},
    {Kind::Fighter, L"Units/hawk.dsc", "fighter"},
    {Kind::Barn, L"Houses/barn.dsc", "house"},
    {Kind::Trench, L"Trenches/line.dsc", "trench"},
    {Kind::Bridge, L"Bridges/span.dsc", "bridge"},
    {Kind::Mine, L"Mines/teller.dsc", "mine"},
    {Kind::AmmoBox, L"Supplies/ammobox.dsc", "ammunition box"},
    {Kind::FuelBox, L"Supplies/fuelbox.dsc", "fuel box"},
    {Kind::Warship, L"Units/cruiser.dsc", "warship"},
    {Kind::Submarine, L"Units/uboat.dsc", "submarine"},
    {Kind::Torpedo, L"Shells/torpedo.dsc", "torpedo"},
};

// Kind, may be left out, may be massed, spawned by scripts. Riflemen and tanks are the core,
// never left out.
const std::vector<MakeupRow> kMakeupRows = {
    {Kind::Rifleman, false, true, true},  {Kind::Sapper, true, true, true},
    {Kind::Medic, true, true, true},      {Kind::Engineer, true, true, true},
    {Kind::Tank, false, true, true},      {Kind::Tractor, true, true, true},
    {Kind::HitchGun, true, true, true},   {Kind::FieldGun, true, true, true},
    {Kind::FuelTruck, true, true, true},  {Kind::RepairTruck, true, true, true},
    {Kind::AmmoTruck, true, true, true},  {Kind::Ambulance, true, true, true},
    {Kind::Engine, true, false, false},   {Kind::Wagon, true, false, false},
    {Kind::Ferry, true, true, true},      {Kind::Harbor, true, false, false},
    {Kind::Carrier, true, false, false},  {Kind::Airfield, true, false, false},
    {Kind::Airplane, true, false, false}, {Kind::Fighter, true, false, false},
    {Kind::Barn, true, false, false},     {Kind::Trench, true, false, false},
    {Kind::Bridge, true, false, false},   {Kind::Mine, true, true, true},
    {Kind::AmmoBox, true, true, true},    {Kind::FuelBox, true, true, true},
    {Kind::Warship, true, true, true},    {Kind::Submarine, true, true, true},
    {Kind::Torpedo, true, false, true},
};

constexpr const wchar_t* kSoakSoldierModel = L"soldier.xmdl";
constexpr const wchar_t* kSoakBlast = L"Detonations/blast.dsc";
constexpr const wchar_t* kSoakRound = L"Shells/round.dsc";

// The soldiers' model: the land unit world's postures, idle and seat tracks, with the tracks
// of laying mines, of supplying and of dying, each a second long.
boost::intrusive_ptr<models::Model> SoakSoldierModel() {
    desc_testing::ModelShape shape = object_testing::LandUnitWorld::SoldierModelShape();
    shape.name = kSoakSoldierModel;
    for (const wchar_t* track : {L"mine_sitting", L"mine_crawling", L"supplying", L"death_walking",
                                 L"death_running", L"death_sitting", L"death_crawling"})
        shape.tracks.push_back(track);
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
    for (models::AnimationTrack& track : model->Animation.Tracks)
        track.TrackTime = 1.0f;
    return model;
}

// A soldier of the battles: the walking soldier of the resave world, stronger, who may man guns
// and vehicles and serves at rate 2 when his supply type gives him a service.
void ShapeSoakSoldier(objects::SoldierDesc& soldier, std::int32_t supplyType) {
    soldier.Health = 40.0f;
    soldier.CanBeCrew = true;
    soldier.BoundingRadius = 0.5f;
    soldier.DistanceToDestination = 1.0f;
    soldier.SupplyType = supplyType;
    soldier.SupplyingRate = 2.0f;
    soldier.SupplyIncCoef = 1.0f;
}

// A truck of the supply type, manned by one crewman who carries the goods out, with two
// passenger seats: the resave world's tractor with the service truck's values.
void ShapeSoakTruck(objects::VehicleDesc& truck, std::int32_t type, const wchar_t* boxes) {
    truck.Name = L"Truck";
    truck.Health = 80.0f;
    truck.Fuel = 300;
    truck.Ammo = 100;
    truck.Crew = 1;
    truck.CrewDescName = RowOf(Kind::Crewman).desc;
    truck.CrewDescriptors.resize(1);
    truck.Passengers = 2;
    truck.PassengersDescriptors.resize(2);
    truck.SupplyType = type;
    truck.SupplyingRate = 2.0f;
    truck.SupplyIncCoef = 1.0f;
    truck.RegenerateTimeOut = 3;
    truck.AmmoBoxesDesc = boxes;
    truck.BoundingRadius = 3.0f;
    truck.MicroAIMinTimeout = 5;
    truck.MicroAIMaxTimeout = 20;
    truck.AlarmRange = 40.0f;
    truck.SupplyRepairCost = 2;
}

boost::intrusive_ptr<objects::SupplyDesc> SoakBox(std::int32_t type, std::int32_t fuel,
                                                  std::int32_t ammo) {
    boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
    box->SupplyType = type;
    box->Fuel = fuel;
    box->Ammo = ammo;
    box->BoundingRadius = 1.0f;
    box->SupplyingRate = 2.0f;
    return box;
}

objects::ArmamentDesc SoakArmament();

// The terrain type of the sea's cells.
constexpr std::size_t kWaterTerrain = 9;

// The armed tank of the firing resave test: a turret gun firing bursts of five and a hull gun,
// 30 rounds of each, on the armament fixture's model, crewed by two and driving at 0.5.
boost::intrusive_ptr<objects::TankDesc> SoakTank() {
    boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
    tank->Name = L"Panzer";
    tank->Health = 200.0f;
    tank->Fuel = 100;
    tank->ModelFile = L"panzer.xmdl";
    tank->Crew = 2;
    tank->CrewDescName = RowOf(Kind::Crewman).desc;
    tank->CrewDescriptors.resize(2);
    tank->BoundingRadius = 2.5f;
    tank->SupplyRepairCost = 2;
    tank->SupplyAmmo1Cost = 1;
    tank->SupplyAmmo2Cost = 1;
    for (auto& terrain : tank->TerrainDescriptors) {
        terrain.MaxSpeed = 0.5f;
        terrain.MaxAcceleration = 0.1f;
    }
    tank->Armament = SoakArmament();
    return tank;
}

// The naval units' hull: the armament fixture's model, long and low.
void SaveSoakHull(const wchar_t* name, const math::vec3& halfExtents) {
    boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModelWithHull();
    model->Box = math::box(math::vec3::ZERO, halfExtents);
    model->DamageZones.front().Box = model->Box;
    models::SaveModelFile(model, name);
}

// A gun-armed warship with its guns on its own hull: it takes the sea lanes, sinks when sunk.
boost::intrusive_ptr<objects::ShipDesc> SoakWarship() {
    boost::intrusive_ptr<objects::ShipDesc> ship(new objects::ShipDesc);
    ship->Name = L"Cruiser";
    ship->Health = 600.0f;
    ship->Fuel = 200;
    ship->WaterDepth = 2.0f;
    ship->FloodDepth = 0.01f;
    ship->BoundingRadius = 4.0f;
    ship->DistanceToDestination = 5.0f;
    ship->MaxTurnSpeed = 0.1f;
    ship->TurnAcceleration = 0.05f;
    for (auto& terrain : ship->TerrainDescriptors) {
        terrain.MaxSpeed = 0.8f;
        terrain.MaxAcceleration = 0.2f;
    }
    ship->ModelFile = L"cruiser.xmdl";
    ship->Armament = SoakArmament();
    ship->SupplyAmmo1Cost = 1;
    ship->SupplyAmmo2Cost = 1;
    return ship;
}

// A submarine: a plain unit that moves on water alone (the land's terrain gives it no speed)
// and fights with its deck gun.
boost::intrusive_ptr<objects::SubmarineDesc> SoakSubmarine() {
    boost::intrusive_ptr<objects::SubmarineDesc> boat(new objects::SubmarineDesc);
    boat->Name = L"Uboat";
    boat->Health = 300.0f;
    boat->Fuel = 200;
    // No sea of the map is too deep for it.
    boat->WaterDepth = 50.0f;
    boat->BoundingRadius = 3.0f;
    boat->DistanceToDestination = 3.0f;
    boat->HeightSpeed = 0.1f;
    boat->HeightAcceleration = 0.02f;
    for (auto& terrain : boat->TerrainDescriptors)
        terrain.MaxSpeed = 0.0f;
    objects::UnitDesc::TerrainDescriptor& water = boat->TerrainDescriptors[kWaterTerrain];
    water.MaxSpeed = 0.6f;
    water.MaxAcceleration = 0.1f;
    boat->ModelFile = L"uboat.xmdl";
    boat->Armament = SoakArmament();
    return boat;
}

// The tank's armament: a turret gun firing bursts of five and a hull gun, 30 rounds of each.
objects::ArmamentDesc SoakArmament() {
    objects::ArmamentDesc armament = armament_testing::ArmamentTestDesc();
    armament.TurretDescs[0].RotationSpeed = 1.0f;
    for (objects::GunDescriptor& gun : armament.GunDescs) {
        gun.DefaultFireType = 0;
        gun.MinShooting = 0;
        gun.AmmoAmount = 1;
    }
    objects::GunDescriptor& main = armament.GunDescs[0];
    main.BurstShots = 5;
    main.BurstDispersion = 0;
    main.ReloadTime = 3;
    main.BurstReloadTime = 20;
    armament.Ammo1 = armament.Ammo2 = 30;
    return armament;
}

// The airplane of the airplane resave tests: speed 2 in the air, 1 on the runway, cruising at 40.
boost::intrusive_ptr<objects::AirplaneDesc> SoakAirplane(const wchar_t* name, const wchar_t* model,
                                                         std::int32_t icon) {
    boost::intrusive_ptr<objects::AirplaneDesc> plane(new objects::AirplaneDesc);
    plane->Name = name;
    plane->Health = 40.0f;
    plane->Fuel = 100;
    plane->IconIndex = icon;
    plane->ModelFile = model;
    airplane_testing::GiveFlight(*plane, 2.0f, 1.0f);
    plane->FlyingHeight = 40.0f;
    plane->DistanceToDestination = 4.0f;
    plane->BoundingRadius = 2.0f;
    return plane;
}

// The airfield's (and the carrier's) strip: the runway along x from -20 to 20, two seats
// behind its start; the model holds its locators.
void GiveSoakStrip(objects::UnitDesc& desc, const wchar_t* model) {
    desc.Health = 500.0f;
    desc.ModelFile = model;
    desc.Passengers = 2;
    desc.PassengersDescriptors.resize(2);
    desc.PassengersDescriptors[0].Locator = 5;
    desc.PassengersDescriptors[1].Locator = 6;
}

} // namespace

const std::vector<KindRow>& KindRows() {
    return kBattleKindRows;
}

const KindRow& RowOf(Kind kind) {
    return kBattleKindRows[static_cast<std::size_t>(kind)];
}

const KindRow* RowOfDesc(const std::wstring& descName) {
    for (const KindRow& row : kBattleKindRows) {
        if (descName == row.desc) return &row;
    }
    return nullptr;
}

const std::vector<MakeupRow>& MakeupRows() {
    return kMakeupRows;
}

bool IsNavalKind(Kind kind) {
    return kind == Kind::Ferry || kind == Kind::Carrier || kind == Kind::Warship ||
           kind == Kind::Submarine || kind == Kind::Torpedo;
}

void BattleWorld::WriteKinds() {
    const std::filesystem::path& root = world_.Root();
    std::filesystem::create_directories(root / "Media/Models");
    // The barn's ruin decal, which the map keeps among its decals.
    std::filesystem::create_directories(root / "Media/Decals");
    std::filesystem::copy_file(HV3_TEST_DATA_DIR "/map/decals/crater.dcd",
                               root / "Media/Decals/crater.dcd",
                               std::filesystem::copy_options::overwrite_existing);
    models::SaveModelFile(SoakSoldierModel(), kSoakSoldierModel);

    // Soldiers.
    const struct {
        Kind kind;
        const wchar_t* name;
        std::int32_t supplyType;
        bool sapper;
    } soldiers[] = {{Kind::Rifleman, L"Rifleman", 0, false},
                    {Kind::Sapper, L"Sapper", 0, true},
                    {Kind::Medic, L"Medic", objects::supply_types::kMedical, false},
                    {Kind::Engineer, L"Engineer", objects::supply_types::kRepair, false},
                    {Kind::Crewman, L"Crewman", 0, false}};
    for (const auto& soldier : soldiers) {
        boost::intrusive_ptr<objects::SoldierDesc> desc =
            WalkingSoldierDesc(soldier.name, kSoakSoldierModel);
        ShapeSoakSoldier(*desc, soldier.supplyType);
        if (soldier.sapper) {
            desc->Type = objects::SoldierDesc::Sapper;
            desc->SapperDesc.SetMineTime = 40;
            desc->SapperDesc.MineScanTime = 40;
            desc->SapperDesc.MineScanRadius = 10.0f;
            desc->SapperDesc.MineAmmoAmount = 0;
            desc->SapperDesc.MineDescName = RowOf(Kind::Mine).desc;
        }
        WriteDesc(RowOf(soldier.kind).desc, desc);
    }

    // The armed tank.
    WriteDesc(RowOf(Kind::Tank).desc, SoakTank());
    WriteDesc(kSoakRound, new objects::ShellDesc);
    boost::intrusive_ptr<models::Model> tankModel = armament_testing::ArmamentTestModelWithHull();
    tankModel->Box = math::box(math::vec3::ZERO, {2.0f, 1.5f, 2.0f});
    models::SaveModelFile(tankModel, L"panzer.xmdl");

    // The tractor that backs onto a gun and hitches it, and the gun of two crewmen.
    SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
    SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f});
    WriteDesc(RowOf(Kind::Tractor).desc, BackingTractorDesc());
    WriteDesc(RowOf(Kind::HitchGun).desc, HitchedGunDesc(RowOf(Kind::Crewman).desc));

    // The armed field gun of three whose crewmen fetch rounds from a box.
    boost::intrusive_ptr<objects::CannonDesc> fieldGun = TowedGunDesc(RowOf(Kind::Crewman).desc, 3);
    fieldGun->Name = L"Field gun";
    fieldGun->ModelFile = L"fieldgun.xmdl";
    fieldGun->ConnectorLocator = -1;
    fieldGun->BoundingRadius = 2.0f;
    fieldGun->Armament = armament_testing::ArmamentTestDesc();
    fieldGun->SupplyAmmo1Cost = 1;
    fieldGun->SupplyAmmo2Cost = 1;
    WriteDesc(RowOf(Kind::FieldGun).desc, fieldGun);
    boost::intrusive_ptr<models::Model> gunModel = armament_testing::ArmamentTestModel();
    gunModel->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    models::SaveModelFile(gunModel, L"fieldgun.xmdl");

    // Trucks of every supply type and their boxes.
    const struct {
        Kind kind;
        std::int32_t type;
        const wchar_t* boxes;
    } trucks[] = {{Kind::FuelTruck, objects::supply_types::kFuel, RowOf(Kind::FuelBox).desc},
                  {Kind::RepairTruck, objects::supply_types::kRepair, L""},
                  {Kind::AmmoTruck, objects::supply_types::kAmmo, RowOf(Kind::AmmoBox).desc},
                  {Kind::Ambulance, objects::supply_types::kMedical, L""}};
    for (const auto& truck : trucks) {
        boost::intrusive_ptr<objects::VehicleDesc> desc = TractorDesc();
        ShapeSoakTruck(*desc, truck.type, truck.boxes);
        WriteDesc(RowOf(truck.kind).desc, desc);
    }
    WriteDesc(RowOf(Kind::FuelBox).desc, SoakBox(objects::supply_types::kFuel, 100, 0));
    WriteDesc(RowOf(Kind::AmmoBox).desc, SoakBox(objects::supply_types::kAmmo, 0, 100));

    // Rail cars.
    models::SaveModelFile(train_testing::CarModel(L"railcar.xmdl"), L"railcar.xmdl");
    WriteDesc(RowOf(Kind::Engine).desc, train_testing::CarDesc(L"Engine", 0.5f, L"railcar.xmdl"));
    WriteDesc(RowOf(Kind::Wagon).desc, train_testing::CarDesc(L"Wagon", 0.0f, L"railcar.xmdl"));

    // The ferry that docks at the pier, of the ship resave tests.
    boost::intrusive_ptr<objects::ShipDesc> ferry(new objects::ShipDesc);
    ferry->Name = L"Ferry";
    ferry->Health = 400.0f;
    ferry->UnloadType = 2;
    ferry->WaterDepth = 2.0f;
    // Sunk, it goes down a centimetre a tick or more: a slower sink is not told from a wreck
    // that floats.
    ferry->FloodDepth = 0.01f;
    ferry->BoundingRadius = 4.0f;
    ferry->DistanceToDestination = 6.0f;
    ferry->MaxTurnSpeed = 0.1f;
    ferry->TurnAcceleration = 0.05f;
    ferry->Passengers = 2;
    ferry->PassengersDescriptors.resize(2);
    for (auto& terrain : ferry->TerrainDescriptors) {
        terrain.MaxSpeed = 1.0f;
        terrain.MaxAcceleration = 0.2f;
    }
    ferry->ModelFile = L"ferry.xmdl";
    WriteDesc(RowOf(Kind::Ferry).desc, ferry);
    desc_testing::ModelShape hull;
    hull.name = L"ferry.xmdl";
    hull.groups = {L"trap_01", L"trap_02"};
    SaveGroupedModel(hull, {3.0f, 1.0f, 1.0f});
    boost::intrusive_ptr<objects::HarborDesc> pier(new objects::HarborDesc);
    pier->Name = L"Pier";
    pier->Health = 1000.0f;
    pier->ModelFile = L"pier.xmdl";
    WriteDesc(RowOf(Kind::Harbor).desc, pier);
    desc_testing::ModelShape port;
    port.name = L"pier.xmdl";
    port.locators = {{L"locator_waypoint_01", -1, {-24, 0, 0}},
                     {L"locator_waypoint_02", -1, {-12, 0, 0}},
                     {L"locator_waypoint_03", -1, {0, 0, 0}},
                     {L"locator_unload_01", -1, {0, 0, 6}}};
    SaveGroupedModel(port, {3.0f, 1.0f, 1.0f});

    // The airfield, the carrier on its strip, and the airplanes.
    boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
    field->Name = L"Strip";
    field->UnloadDelay = 4;
    GiveSoakStrip(*field, L"strip.xmdl");
    WriteDesc(RowOf(Kind::Airfield).desc, field);
    boost::intrusive_ptr<objects::ShipDesc> carrier(new objects::ShipDesc);
    carrier->Name = L"Flattop";
    GiveSoakStrip(*carrier, L"deck.xmdl");
    carrier->WaterDepth = 2.0f;
    carrier->FloodDepth = 0.01f;
    carrier->BoundingRadius = 6.0f;
    WriteDesc(RowOf(Kind::Carrier).desc, carrier);
    // The carrier's deck stands above the water, as a real one does: what falls off it, or
    // dies rolling on it as it sinks, has a height to come down from.
    constexpr float kDeckHeight = 4.0f;
    for (const auto& [model, height] :
         {std::pair{L"strip.xmdl", 0.0f}, {L"deck.xmdl", kDeckHeight}}) {
        desc_testing::ModelShape strip;
        strip.name = model;
        strip.locators = {{L"locator_airfield_start", -1, {-20, height, 0}},
                          {L"locator_airfield_end", -1, {20, height, 0}},
                          {L"locator_airfield_spawn", -1, {0, height, 8}},
                          {L"locator_landing_start", -1, {-10, height, 0}},
                          {L"locator_landing_end", -1, {20, height, 0}},
                          {L"locator_seat_01", -1, {-28, height, 0}},
                          {L"locator_seat_02", -1, {-28, height, 8}}};
        SaveGroupedModel(strip);
    }
    WriteDesc(RowOf(Kind::Airplane).desc, SoakAirplane(L"Swift", L"swift.xmdl", kPlaneIcon));
    desc_testing::ModelShape swift;
    swift.name = L"swift.xmdl";
    swift.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    SaveGroupedModel(swift);
    boost::intrusive_ptr<objects::AirplaneDesc> hawk =
        SoakAirplane(L"Hawk", L"hawk.xmdl", kFighterIcon);
    // Pulling out of its dive above the ground.
    hawk->HeightAcceleration = 0.1f;
    // A bomber: the carriers' scripts send it (the swift is a scout).
    hawk->AirplaneType = 2;
    airplane_testing::GiveFighterArms(*hawk);
    WriteDesc(RowOf(Kind::Fighter).desc, hawk);
    desc_testing::ModelShape fighter = airplane_testing::FighterShape();
    fighter.name = L"hawk.xmdl";
    SaveGroupedModel(fighter);

    // The barn of two places that the house resave tests storm and shell.
    boost::intrusive_ptr<objects::HouseDesc> barn(new objects::HouseDesc);
    barn->Name = L"Barn";
    barn->Health = 1000.0f;
    barn->Garrison = 2;
    barn->ModelFile = L"barn.xmdl";
    barn->DeadDecal = L"crater.dcd";
    // Above every unit's passability: a unit that runs into it does not flatten it, or the
    // first truck across the open ground would, and no storm would come.
    barn->VehiclePassability = barn->HumanPassability = 101;
    WriteDesc(RowOf(Kind::Barn).desc, barn);
    boost::intrusive_ptr<models::Model> barnModel = house_testing::HouseWorld::MakeHouseModel(
        barn->ModelFile, house_testing::HouseWorld::BarnShape());
    // Its frames hang on one root bone, as a file's must.
    barnModel->RootBone = std::make_unique<models::Bone>();
    barnModel->BoneCount = 1;
    models::SaveModelFile(barnModel, barn->ModelFile);

    // The trench, the bridge a sapper mends, the mine with its blast.
    boost::intrusive_ptr<objects::TrenchDesc> trench(new objects::TrenchDesc);
    trench->BoundingRadius = 2.0f;
    WriteDesc(RowOf(Kind::Trench).desc, trench);
    boost::intrusive_ptr<objects::BridgeDesc> bridge(new objects::BridgeDesc);
    bridge->Name = L"Span";
    bridge->ModelFile = L"span.xmdl";
    bridge->Health = 100.0f;
    bridge->FixedHealth = 40.0f;
    bridge->SupplyRepairCost = 4;
    bridge->BoundingRadius = 3.0f;
    WriteDesc(RowOf(Kind::Bridge).desc, bridge);
    desc_testing::ModelShape span;
    span.name = L"span.xmdl";
    span.groups = {L"all", L"body", L"body_destroyed", L"body_fixed"};
    SaveGroupedModel(span);
    boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
    mine->Name = L"Teller";
    mine->DetonationDescName = kSoakBlast;
    WriteDesc(RowOf(Kind::Mine).desc, mine);
    WriteDesc(kSoakBlast, new objects::DetonationDesc);

    // The warship, the submarine and the torpedo a script puts on the water.
    WriteDesc(RowOf(Kind::Warship).desc, SoakWarship());
    SaveSoakHull(L"cruiser.xmdl", {4.0f, 1.5f, 1.5f});
    WriteDesc(RowOf(Kind::Submarine).desc, SoakSubmarine());
    SaveSoakHull(L"uboat.xmdl", {3.0f, 0.8f, 1.0f});
    boost::intrusive_ptr<objects::TorpedoDesc> torpedo(new objects::TorpedoDesc);
    torpedo->Name = L"Torpedo";
    torpedo->Speed = 6.0f;
    WriteDesc(RowOf(Kind::Torpedo).desc, torpedo);

    // The blast a script sets off among the units: it hurts what stands within 5 of it.
    boost::intrusive_ptr<objects::DetonationDesc> burst(new objects::DetonationDesc);
    burst->Damage = 60.0f;
    burst->Radius = 5.0f;
    burst->TimeToLive = 10;
    WriteDesc(kBurstDesc, burst);
}

} // namespace battle_soak
