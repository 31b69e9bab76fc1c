#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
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
