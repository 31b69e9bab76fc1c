#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"

namespace objects {

namespace {

template <class Leaf, class Base>
void RegisterLeaf() {
    poly::RegisterBaseClass<Leaf, Base>();
    poly::RegisterExportedClass<Leaf>();
}

}  // namespace

void RegisterDescClasses() {
    DescManager& manager = DescManager::Instance();
    manager.RegisterDescClass(L"Airfield", &AirfieldDesc::Create);
    manager.RegisterDescClass(L"Airplane", &AirplaneDesc::Create);
    manager.RegisterDescClass(L"Bridge", &BridgeDesc::Create);
    manager.RegisterDescClass(L"Cannon", &CannonDesc::Create);
    manager.RegisterDescClass(L"Detonation", &DetonationDesc::Create);
    manager.RegisterDescClass(L"Effect", &EffectDesc::Create);
    manager.RegisterDescClass(L"Harbor", &HarborDesc::Create);
    manager.RegisterDescClass(L"House", &HouseDesc::Create);
    manager.RegisterDescClass(L"Mine", &MineDesc::Create);
    manager.RegisterDescClass(L"Obstacle", &ObstacleDesc::Create);
    manager.RegisterDescClass(L"Ruin", &RuinDesc::Create);
    manager.RegisterDescClass(L"Shell", &ShellDesc::Create);
    manager.RegisterDescClass(L"Ship", &ShipDesc::Create);
    manager.RegisterDescClass(L"Soldier", &SoldierDesc::Create);
    manager.RegisterDescClass(L"Stand", &StandDesc::Create);
    manager.RegisterDescClass(L"Submarine", &SubmarineDesc::Create);
    manager.RegisterDescClass(L"Supply", &SupplyDesc::Create);
    manager.RegisterDescClass(L"Tank", &TankDesc::Create);
    manager.RegisterDescClass(L"Torpedo", &TorpedoDesc::Create);
    manager.RegisterDescClass(L"Train", &TrainDesc::Create);
    manager.RegisterDescClass(L"Tree", &TreeDesc::Create);
    manager.RegisterDescClass(L"Trench", &TrenchDesc::Create);
    manager.RegisterDescClass(L"Trigger", &TriggerDesc::Create);
    manager.RegisterDescClass(L"Vehicle", &VehicleDesc::Create);
}

void RegisterDescArchiveTypes() {
    // The intermediate classes have no key: they never are the class of a stored desc.
    poly::RegisterBaseClass<GameObjectDesc, descs::BasicDesc>();
    poly::RegisterBaseClass<UnitDesc, GameObjectDesc>();
    poly::RegisterBaseClass<StandingObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<SpecialObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<ShellObjectDesc, GameObjectDesc>();

    RegisterLeaf<AirfieldDesc, UnitDesc>();
    RegisterLeaf<AirplaneDesc, UnitDesc>();
    RegisterLeaf<BridgeDesc, StandingObjectDesc>();
    RegisterLeaf<CannonDesc, UnitDesc>();
    RegisterLeaf<DetonationDesc, GameObjectDesc>();
    RegisterLeaf<EffectDesc, GameObjectDesc>();
    RegisterLeaf<HarborDesc, UnitDesc>();
    RegisterLeaf<HouseDesc, StandingObjectDesc>();
    RegisterLeaf<MineDesc, SpecialObjectDesc>();
    RegisterLeaf<ObstacleDesc, SpecialObjectDesc>();
    RegisterLeaf<RuinDesc, StandingObjectDesc>();
    RegisterLeaf<ShellDesc, ShellObjectDesc>();
    RegisterLeaf<ShipDesc, UnitDesc>();
    RegisterLeaf<SoldierDesc, UnitDesc>();
    RegisterLeaf<StandDesc, StandingObjectDesc>();
    RegisterLeaf<SubmarineDesc, UnitDesc>();
    RegisterLeaf<SupplyDesc, StandingObjectDesc>();
    RegisterLeaf<TankDesc, UnitDesc>();
    RegisterLeaf<TorpedoDesc, ShellObjectDesc>();
    RegisterLeaf<TrainDesc, UnitDesc>();
    RegisterLeaf<TreeDesc, StandingObjectDesc>();
    RegisterLeaf<TrenchDesc, SpecialObjectDesc>();
    RegisterLeaf<TriggerDesc, GameObjectDesc>();
    RegisterLeaf<VehicleDesc, UnitDesc>();
}

}  // namespace objects
