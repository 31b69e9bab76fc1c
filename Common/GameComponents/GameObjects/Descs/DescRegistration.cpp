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

} // namespace

void RegisterDescClasses() {
    DescManager::RegisterDescClass(L"Airfield", &AirfieldDesc::Create);
    DescManager::RegisterDescClass(L"Airplane", &AirplaneDesc::Create);
    DescManager::RegisterDescClass(L"Bridge", &BridgeDesc::Create);
    DescManager::RegisterDescClass(L"Cannon", &CannonDesc::Create);
    DescManager::RegisterDescClass(L"Detonation", &DetonationDesc::Create);
    DescManager::RegisterDescClass(L"Effect", &EffectDesc::Create);
    DescManager::RegisterDescClass(L"Harbor", &HarborDesc::Create);
    DescManager::RegisterDescClass(L"House", &HouseDesc::Create);
    DescManager::RegisterDescClass(L"Mine", &MineDesc::Create);
    DescManager::RegisterDescClass(L"Obstacle", &ObstacleDesc::Create);
    DescManager::RegisterDescClass(L"Ruin", &RuinDesc::Create);
    DescManager::RegisterDescClass(L"Shell", &ShellDesc::Create);
    DescManager::RegisterDescClass(L"Ship", &ShipDesc::Create);
    DescManager::RegisterDescClass(L"Soldier", &SoldierDesc::Create);
    DescManager::RegisterDescClass(L"Stand", &StandDesc::Create);
    DescManager::RegisterDescClass(L"Submarine", &SubmarineDesc::Create);
    DescManager::RegisterDescClass(L"Supply", &SupplyDesc::Create);
    DescManager::RegisterDescClass(L"Tank", &TankDesc::Create);
    DescManager::RegisterDescClass(L"Torpedo", &TorpedoDesc::Create);
    DescManager::RegisterDescClass(L"Train", &TrainDesc::Create);
    DescManager::RegisterDescClass(L"Tree", &TreeDesc::Create);
    DescManager::RegisterDescClass(L"Trench", &TrenchDesc::Create);
    DescManager::RegisterDescClass(L"Trigger", &TriggerDesc::Create);
    DescManager::RegisterDescClass(L"Vehicle", &VehicleDesc::Create);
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

} // namespace objects
