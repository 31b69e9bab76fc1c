/*
 * Prepares a repeatable world of land units: it registers the object creators, writes the desc
 * files, and resets the random generator and the game timer. The descs refer to one another by
 * file name, as the tank and the cannon do to the rifleman for their crews. Once the files are
 * written, the rifleman, the sapper and the cannon get models built in memory, bound to their
 * cached descs. The manager, the random generator and the timer are shared by the whole process,
 * so their state reaches beyond one world object.
 */
#include "LandUnitWorld.h"

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameTimer.h"

namespace object_testing {

// The fixed random state and tick 0 give each test the same start, whatever an earlier one left in
// these shared objects.
LandUnitWorld::LandUnitWorld() {
    managers::ObjectManager::Instance().RegisterCreators();
    WriteLandUnitDescs(*this);
    math::GetGameRandom().SetState(1);
    GameTimer::Instance().SetTick(0);
}

void WriteLandUnitDescs(const ObjectWorld& world) {
    using LU = LandUnitWorld;
    boost::intrusive_ptr<objects::SoldierDesc> rifleman(new objects::SoldierDesc);
    rifleman->Name = L"Grenadier";
    rifleman->ModelFile = L"grenadier.xmdl";
    rifleman->Health = 10.0f;
    rifleman->CanBeCrew = true;
    rifleman->Experience = 250.0f;
    rifleman->RegenerateTimeOut = 15;
    world.WriteDesc(LU::kLuRifleman, rifleman);

    boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
    mine->Name = L"Teller";
    world.WriteDesc(LU::kLuMine, mine);

    boost::intrusive_ptr<objects::SoldierDesc> sapper(new objects::SoldierDesc);
    sapper->Name = L"Sapper";
    sapper->ModelFile = L"sapper.xmdl";
    sapper->Health = 10.0f;
    sapper->Type = objects::SoldierDesc::Sapper;
    sapper->SapperDesc.SetMineTime = 50;
    sapper->SapperDesc.MineScanTime = 30;
    sapper->SapperDesc.MineDescName = LU::kLuMine;
    sapper->BinocularDistance = 200.0f;
    sapper->BinocularSector = 0.5f;
    world.WriteDesc(LU::kLuSapper, sapper);

    boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
    tank->Name = L"Panzer";
    tank->Health = 120.0f;
    tank->Fuel = 60;
    tank->Crew = 2;
    tank->CrewDescName = LU::kLuRifleman;
    // One descriptor for each of the two crew seats; the size goes with the Crew count above.
    tank->CrewDescriptors.resize(2);
    tank->TerrainDescriptors[2].MaxSpeed = 0.8f;
    world.WriteDesc(LU::kLuTank, tank);

    boost::intrusive_ptr<objects::VehicleDesc> tractor(new objects::VehicleDesc);
    tractor->Name = L"Tractor";
    tractor->Health = 60.0f;
    tractor->Fuel = 40;
    tractor->TerrainDescriptors[2].MaxSpeed = 0.6f;
    tractor->Passengers = 2;
    tractor->PassengersDescriptors.resize(2);
    world.WriteDesc(LU::kLuTractor, tractor);

    boost::intrusive_ptr<objects::CannonDesc> cannon(new objects::CannonDesc);
    cannon->Name = L"Pak";
    cannon->ModelFile = L"pak.xmdl";
    cannon->Health = 40.0f;
    cannon->Crew = 2;
    cannon->CrewDescName = LU::kLuRifleman;
    cannon->CrewDescriptors.resize(2);
    cannon->MinDragging = 2;
    cannon->DraggingRange = 30.0f;
    // These ids are places in the list of the cannon model's groups below: 0 is "battle", 1 is
    // "march". Reordering that list means changing the ids too.
    cannon->BattleFrameGroupId = 0;
    cannon->MarchFrameGroupId = 1;
    world.WriteDesc(LU::kLuCannon, cannon);

    // Models are bound after the files are written, because the binding looks the desc up by its
    // name and changes the cached object, not the file.
    LU::GiveLuModel(LU::kLuRifleman, LU::SoldierModelShape());
    // First ammunition without guns is not stored: given to the cached desc.
    static_cast<objects::UnitDesc&>(LU::Desc(LU::kLuRifleman)).Armament.Ammo1 = 30;
    LU::GiveLuModel(LU::kLuSapper, LU::SoldierModelShape());
    desc_testing::ModelShape pak;
    pak.groups = {L"battle", L"march"};
    pak.tracks = {L"march_to_battle", L"battle_to_march"};
    LU::GiveLuModel(LU::kLuCannon, pak);
}

LandUnitWorld::~LandUnitWorld() {
    managers::ObjectManager::Instance().RegisterCreators();
}

// The order of the zones counts: GiveLuModel halves the height from one to the next, so standing
// gets 1.0, crouching 0.5 and prone 0.25. The name is left to GiveLuModel, which takes it from the
// desc.
desc_testing::ModelShape LandUnitWorld::SoldierModelShape() {
    desc_testing::ModelShape shape;
    shape.damageZones = {L"damagezone_stand", L"damagezone_crouch", L"damagezone_prone"};
    shape.tracks = {L"standing_idle_01", L"standing_idle_02", L"running_idle_01",
                    L"running_idle_02",  L"cargo_sitting_01", L"move_running"};
    return shape;
}

// The shape is taken by value because its name is overwritten with the desc's model file; the
// caller's shape stays as it was.
void LandUnitWorld::GiveLuModel(const std::wstring& descName, desc_testing::ModelShape shape) {
    objects::GameObjectDesc& desc = Desc(descName);
    shape.name = desc.ModelFile;
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
    // Each zone a box of its own height, so that fire origins differ by posture.
    float height = 1.0f;
    for (models::DamageZone& zone : model->DamageZones) {
        zone.Box = math::box({0.0f, height, 0.0f}, {0.4f, height, 0.4f});
        height *= 0.5f;
    }
    for (models::AnimationTrack& track : model->Animation.Tracks)
        track.TrackTime = 2.0f;
    // A frame of its own per group, so that groups show and hide apart.
    model->Frames.resize(model->Groups.size());
    // Group i shows frame i: for the cannon, "battle" gets frame 0 and "march" frame 1. The frames
    // are resized first so that these indexes exist.
    for (std::size_t i = 0; i < model->Groups.size(); ++i)
        model->Groups[i].SubFrames = {static_cast<std::int32_t>(i)};
    // The desc gets the model last, when its boxes, track times and frames are in place.
    desc.TakeModel(model);
}

} // namespace object_testing
