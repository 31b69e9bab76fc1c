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

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace objects {

namespace {

// One desc kind: its class, what the class reports of itself, its creator and its archive
// registrations.
struct KindRow {
    const std::type_info* descClass;
    DescKind kind;
    DescManager::Creator create;
    void (*registerArchiveTypes)();
};

// A leaf's export key and pointer serializers, and the step to its base class.
template <class Desc>
void RegisterLeafArchiveTypes() {
    poly::RegisterBaseClass<Desc, typename Desc::BaseDesc>();
    poly::RegisterExportedClass<Desc>();
}

template <class Desc>
KindRow Kind(const wchar_t* typeName, int leafId) {
    return KindRow{&typeid(Desc), DescKind{typeName, leafId}, &Desc::Create,
                   &RegisterLeafArchiveTypes<Desc>};
}

// The 24 desc kinds by object-type name and leaf id, in the order the tool lists them.
const std::vector<KindRow>& Kinds() {
    static const std::vector<KindRow> kinds = {
        Kind<AirfieldDesc>(L"Airfield", 1),
        Kind<AirplaneDesc>(L"Airplane", 2),
        Kind<BridgeDesc>(L"Bridge", 3),
        Kind<CannonDesc>(L"Cannon", 4),
        Kind<DetonationDesc>(L"Detonation", 5),
        Kind<EffectDesc>(L"Effect", 6),
        Kind<HarborDesc>(L"Harbor", 7),
        Kind<HouseDesc>(L"House", 8),
        Kind<MineDesc>(L"Mine", 9),
        Kind<ObstacleDesc>(L"Obstacle", 10),
        Kind<RuinDesc>(L"Ruin", 11),
        Kind<ShellDesc>(L"Shell", 12),
        Kind<ShipDesc>(L"Ship", 13),
        Kind<SoldierDesc>(L"Soldier", 14),
        Kind<StandDesc>(L"Stand", 15),
        Kind<SubmarineDesc>(L"Submarine", 16),
        Kind<SupplyDesc>(L"Supply", 17),
        Kind<TankDesc>(L"Tank", 18),
        Kind<TorpedoDesc>(L"Torpedo", 19),
        Kind<TrainDesc>(L"Train", 20),
        Kind<TreeDesc>(L"Tree", 21),
        Kind<TrenchDesc>(L"Trench", 22),
        Kind<TriggerDesc>(L"Trigger", 23),
        Kind<VehicleDesc>(L"Vehicle", 24),
    };
    return kinds;
}

} // namespace

const DescKind& FindDescKind(const std::type_info& descClass) {
    for (const KindRow& row : Kinds())
        if (*row.descClass == descClass) return row.kind;
    throw std::logic_error(std::string("No desc kind for the class ") + descClass.name());
}

void RegisterDescClasses() {
    for (const KindRow& row : Kinds())
        DescManager::RegisterDescClass(row.kind.typeName, row.create);
}

void RegisterDescArchiveTypes() {
    // The intermediate classes have no key: they never are the class of a stored desc.
    poly::RegisterBaseClass<GameObjectDesc, descs::BasicDesc>();
    poly::RegisterBaseClass<UnitDesc, GameObjectDesc>();
    poly::RegisterBaseClass<StandingObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<SpecialObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<ShellObjectDesc, GameObjectDesc>();

    for (const KindRow& row : Kinds())
        row.registerArchiveTypes();
}

} // namespace objects
