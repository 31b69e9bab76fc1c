/*
 * Writes a small set of unit, tree and house descs with matching models, then makes lists of
 * objects from them for the benchmarks. WriteUnitKindDescs has to run before the Make functions,
 * which create objects by the same path constants. Those functions also take players 1 and 2 from
 * the object manager, except for trees, which are given no owner. The lists have one entry for
 * each place; crews, garrisons and parked airplanes belong to their units and are not added.
 */
#include "UnitKinds.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/ModelFile.h"

namespace benchmarks {

namespace {

// Paths below the desc folder, used both to write a desc and to create its objects. MakeMixedUnits
// tells kinds apart by comparing these pointers, not the text, so a kind has to be passed on as
// the constant itself.
const wchar_t* const kKindSoldier = L"Units/kinds/soldier.dsc";
const wchar_t* const kKindTank = L"Units/kinds/tank.dsc";
const wchar_t* const kKindTruck = L"Units/kinds/truck.dsc";
const wchar_t* const kKindCannon = L"Units/kinds/cannon.dsc";
const wchar_t* const kKindAirfield = L"Units/kinds/airfield.dsc";
const wchar_t* const kKindAirplane = L"Units/kinds/airplane.dsc";
const wchar_t* const kKindTurret = L"Units/kinds/turret.dsc";
const wchar_t* const kKindShip = L"Units/kinds/ship.dsc";
const wchar_t* const kKindHarbor = L"Units/kinds/harbor.dsc";
const wchar_t* const kKindSubmarine = L"Units/kinds/submarine.dsc";
const wchar_t* const kKindLocomotive = L"Units/kinds/locomotive.dsc";
const wchar_t* const kKindWagon = L"Units/kinds/wagon.dsc";
const wchar_t* const kKindTorpedo = L"Shells/kinds/torpedo.dsc";
const wchar_t* const kKindTree = L"Trees/kinds/oak.dsc";
const wchar_t* const kKindHouse = L"Houses/kinds/house.dsc";

// The order the kinds take turns in; the wagon follows the locomotive it is coupled to.
const wchar_t* const kKindTurns[] = {kKindTank,      kKindTruck,      kKindCannon, kKindSoldier,
                                     kKindAirfield,  kKindAirplane,   kKindShip,   kKindHarbor,
                                     kKindSubmarine, kKindLocomotive, kKindWagon,  kKindTorpedo};
// Twelve, so a list of 24 holds each kind twice, once for each player.
constexpr int kKindTurnCount = static_cast<int>(sizeof(kKindTurns) / sizeof(kKindTurns[0]));

// The desc's folders made below "Descs/" as needed.
void WriteKindDesc(const std::wstring& name, const descs::DescPtr& desc) {
    poly::PolyContext folder = DescManager::Instance().GetDescsFolder();
    // For Units/kinds/tank.dsc the loop opens Units, then kinds within it, and leaves tank.dsc as
    // the file name. A name with no slash skips the loop and is saved whole in the top folder, as
    // rfind's npos plus one wraps to 0.
    for (std::size_t start = 0, slash; (slash = name.find(L'/', start)) != std::wstring::npos;
         start = slash + 1)
        folder = folder.OpenDirectory(name.substr(start, slash - start),
                                      poly::PolyContext::CreateMissing);
    descs::SaveDescXml(desc, name.substr(name.rfind(L'/') + 1), folder);
}

// Sets what most kinds share; with no model given, ModelFile keeps the desc's default.
template <class Desc>
boost::intrusive_ptr<Desc> KindDesc(const wchar_t* title, float health,
                                    const wchar_t* model = nullptr) {
    boost::intrusive_ptr<Desc> desc(new Desc);
    desc->Name = title;
    desc->Health = health;
    if (model) desc->ModelFile = model;
    return desc;
}

// Three subsets over one triangle: two rigid meshes of a frame each and a billboard, so that
// every object of the kind draws through three effect instances.
void AddKindSubsets(models::Model& model) {
    geometry::Mesh triangle;
    triangle.GetVertexBuffer().Create(geometry::fvf::Xyz, 3);
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    triangle.GetVertexBuffer().AppendVertices(positions, 0, 3);
    triangle.GetIndexBuffer().AddTriangle(0, 1, 2);
    triangle.UpdateSubset();
    model.Meshes.push_back(std::make_unique<render::Mesh>(triangle));
    const std::int32_t classes[] = {0, 0, models::Subset::Billboard};
    for (std::int32_t i = 0; i < 3; ++i) {
        models::Subset subset;
        subset.GeometryMeshSubset = triangle.GetSubset();
        // Frames 0, 1, 0: the billboard shares the first mesh's frame, so the model needs at least
        // two frames, which WriteKindModel ensures.
        subset.StartFrame = i % 2;
        subset.FrameCount = 1;
        // The only bone there is, the root that WriteKindModel adds.
        subset.BonePalette = {0};
        subset.EffectClass = classes[i];
        model.Subsets.push_back(subset);
    }
}

// Saves under shape.name, which must match the ModelFile of the desc meant to use it. A model of
// three groups gets three frames, and one of none still gets two.
void WriteKindModel(desc_testing::ModelShape shape) {
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    // A frame of its own per group, and at least the two the subsets draw.
    model->Frames.resize(std::max<std::size_t>(model->Groups.size(), 2));
    // Group i gets frame i alone, so no two groups share a frame, though the subsets draw only
    // frames 0 and 1.
    for (std::size_t i = 0; i < model->Groups.size(); ++i)
        model->Groups[i].SubFrames = {static_cast<std::int32_t>(i)};
    model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    // The frames hang on one bone, as a stored model's must.
    model->RootBone = std::make_unique<models::Bone>();
    model->RootBone->Name = L"root";
    model->BoneCount = 1;
    AddKindSubsets(*model);
    models::SaveModelFile(model, shape.name);
}

objects::GameObjectPtr MakeKind(const wchar_t* name, const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    return objects::CreateGameObject(name, place);
}

} // namespace

// Descs come first, models after them. A desc and its model are tied by the file name alone, so
// renaming one means renaming the other; kinds such as the tank name no model and need none
// written here.
void WriteUnitKindDescs() {
    // "Models/" is mounted over "Media/Models/", which a fresh data tree lacks.
    poly::GetFileSystem()
        .OpenDirectory(L"Media", poly::PolyContext::CreateMissing)
        .OpenDirectory(L"Models", poly::PolyContext::CreateMissing);
    auto soldier = KindDesc<objects::SoldierDesc>(L"Rifleman", 10.0f, L"kinds_soldier.xmdl");
    soldier->CanBeCrew = true;
    WriteKindDesc(kKindSoldier, soldier);

    auto tank = KindDesc<objects::TankDesc>(L"Panzer", 120.0f);
    tank->Fuel = 60;
    // CrewDescriptors has an entry for each of the Crew places, so the two numbers change
    // together; so do Passengers and PassengersDescriptors of the truck and the airfield.
    tank->Crew = 2;
    tank->CrewDescName = kKindSoldier;
    tank->CrewDescriptors.resize(2);
    WriteKindDesc(kKindTank, tank);

    auto truck = KindDesc<objects::VehicleDesc>(L"Truck", 60.0f);
    truck->Passengers = 2;
    truck->PassengersDescriptors.resize(2);
    WriteKindDesc(kKindTruck, truck);

    auto cannon = KindDesc<objects::CannonDesc>(L"Pak", 40.0f, L"kinds_cannon.xmdl");
    cannon->Crew = 2;
    cannon->CrewDescName = kKindSoldier;
    cannon->CrewDescriptors.resize(2);
    cannon->MinDragging = 2;
    // Indexes into the groups of the cannon's model below, where battle stands first and march
    // second.
    cannon->BattleFrameGroupId = 0;
    cannon->MarchFrameGroupId = 1;
    WriteKindDesc(kKindCannon, cannon);

    auto airfield = KindDesc<objects::AirfieldDesc>(L"Field", 500.0f);
    airfield->Passengers = 3;
    airfield->PassengersDescriptors.resize(3);
    WriteKindDesc(kKindAirfield, airfield);
    auto airplane = KindDesc<objects::AirplaneDesc>(L"Hawk", 50.0f, L"kinds_airplane.xmdl");
    airplane->Fuel = 100;
    WriteKindDesc(kKindAirplane, airplane);

    WriteKindDesc(kKindTurret, KindDesc<objects::VehicleDesc>(L"Turret", 30.0f));
    auto ship = KindDesc<objects::ShipDesc>(L"Cruiser", 900.0f, L"kinds_ship.xmdl");
    // Two turrets, for the two locator_turret_main locators of the ship's model below. Both name
    // the turret desc, which is not among the kinds MakeMixedUnits makes by itself.
    ship->ShipTurrets.resize(2);
    ship->ShipTurrets[0].DescName = kKindTurret;
    ship->ShipTurrets[1].DescName = kKindTurret;
    WriteKindDesc(kKindShip, ship);
    WriteKindDesc(kKindHarbor,
                  KindDesc<objects::HarborDesc>(L"Dock", 1000.0f, L"kinds_harbor.xmdl"));
    WriteKindDesc(kKindSubmarine, KindDesc<objects::SubmarineDesc>(L"Eel", 200.0f));
    WriteKindDesc(kKindLocomotive, KindDesc<objects::TrainDesc>(L"Engine", 300.0f));
    WriteKindDesc(kKindWagon, KindDesc<objects::TrainDesc>(L"Wagon", 150.0f));
    // Built without KindDesc, so it gets a name but no health here.
    boost::intrusive_ptr<objects::TorpedoDesc> torpedo(new objects::TorpedoDesc);
    torpedo->Name = L"Fish";
    WriteKindDesc(kKindTorpedo, torpedo);
    WriteKindDesc(kKindTree, KindDesc<objects::TreeDesc>(L"Oak", 20.0f));
    auto house = KindDesc<objects::HouseDesc>(L"Farm", 1000.0f, L"kinds_house.xmdl");
    house->Garrison = 4;
    WriteKindDesc(kKindHouse, house);

    desc_testing::ModelShape soldierModel;
    soldierModel.name = L"kinds_soldier.xmdl";
    soldierModel.damageZones = {L"damagezone_stand", L"damagezone_crouch", L"damagezone_prone"};
    soldierModel.tracks = {L"standing_idle_01", L"running_idle_01", L"cargo_sitting_01"};
    WriteKindModel(soldierModel);
    desc_testing::ModelShape cannonModel;
    cannonModel.name = L"kinds_cannon.xmdl";
    cannonModel.groups = {L"battle", L"march"};
    cannonModel.tracks = {L"march_to_battle", L"battle_to_march"};
    WriteKindModel(cannonModel);
    desc_testing::ModelShape airplaneModel;
    airplaneModel.name = L"kinds_airplane.xmdl";
    airplaneModel.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    WriteKindModel(airplaneModel);
    desc_testing::ModelShape shipModel;
    shipModel.name = L"kinds_ship.xmdl";
    shipModel.locators = {{L"locator_turret_main_01"}, {L"locator_turret_main_02"}};
    shipModel.groups = {L"trap_01", L"trap_02"};
    WriteKindModel(shipModel);
    desc_testing::ModelShape harborModel;
    harborModel.name = L"kinds_harbor.xmdl";
    harborModel.locators = {{L"locator_waypoint_01"},
                            {L"locator_waypoint_02"},
                            {L"locator_unload_01"},
                            {L"locator_load"}};
    WriteKindModel(harborModel);
    desc_testing::ModelShape houseModel;
    houseModel.name = L"kinds_house.xmdl";
    houseModel.damageZones = {L"damagezone_1", L"damagezone_2", L"damagezone_roof"};
    houseModel.groups = {L"wall_1", L"wall_2", L"roof"};
    // The fire positions end in the names of the wall groups, wall_1 and wall_2; the roof has
    // none.
    houseModel.locators = {
        {L"locator_fireposition_wall_1"}, {L"locator_fireposition_wall_2"}, {L"locator_entrance"}};
    WriteKindModel(houseModel);
}

// Kinds go by position, so a count that is not a multiple of twelve ends mid-round: 10 stops at a
// locomotive with no wagon, while a wagon always has its locomotive at the place before.
ObjectList MakeMixedUnits(int count, const PlaceOf& place) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Places 0 to 11 go to player 1, 12 to 23 to player 2, and 24 to 35 to player 1 again.
        const wchar_t* const kind = kKindTurns[i % kKindTurnCount];
        // The sides take whole rounds of kinds in turn: each kind, with the crews, airplanes
        // and turrets it brings, is split between both, and a coupled pair has one owner.
        const boost::intrusive_ptr<objects::Player> owner =
            manager.GetPlayer(1 + (i / kKindTurnCount) % 2);
        objects::GameObjectPtr object = MakeKind(kind, place(i));
        object->SetPlayer(owner);
        if (kind == kKindAirfield) {
            // Made at the airfield's own place for the same player. It is not added to the list,
            // so this turn makes two objects but one entry; the check below stops a run that would
            // measure empty airfields.
            objects::GameObjectPtr parked = MakeKind(kKindAirplane, place(i));
            parked->SetPlayer(owner);
            static_cast<objects::Unit&>(*object).AddPassenger(parked, -1);
            if (parked->GetHolder() != object) throw std::runtime_error("no airplane parked");
        }
        // The turn before a wagon's is its locomotive's.
        if (kind == kKindWagon) {
            // The locomotive is taken from the back of the list before the wagon is pushed, and
            // the link is set on both sides. The casts are unchecked and rely on both train kinds
            // being units.
            const objects::UnitPtr engine(static_cast<objects::Unit*>(list.back().get()));
            const objects::UnitPtr wagon(static_cast<objects::Unit*>(object.get()));
            engine->SetChild(wagon);
            wagon->SetParent(engine);
        }
        list.push_back(std::move(object));
    }
    return list;
}

ObjectList MakeTrees(int count, const PlaceOf& place) {
    ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.push_back(MakeKind(kKindTree, place(i)));
    return list;
}

ObjectList MakeGarrisonedHouses(int count, int garrison, const PlaceOf& place) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    // The same soldier desc once for each man: a garrison of 3 gives three equal names.
    const std::vector<std::wstring> soldiers(static_cast<std::size_t>(garrison), kKindSoldier);
    ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        objects::GameObjectPtr house = MakeKind(kKindHouse, place(i));
        auto& manned = static_cast<objects::House&>(*house);
        // Houses change sides one by one, not by rounds: even places go to player 1, odd ones to
        // player 2.
        manned.AssignCrew(soldiers, manager.GetPlayer(1 + i % 2));
        // A house that took fewer men would leave the benchmark measuring a smaller load than
        // asked for, so the setup fails at once.
        if (manned.Garrison.GetCount() != garrison)
            throw std::runtime_error("a benchmark house was not manned");
        list.push_back(std::move(house));
    }
    return list;
}

} // namespace benchmarks
