/*
 * Keeps one table that ties each concrete desc class to its type name, leaf id, creator and
 * archive registration, and answers lookups and makes registrations from it. RegisterDescClasses
 * hands the creators to the desc manager, RegisterDescArchiveTypes declares the inheritance steps
 * and exported classes, and FindDescKind searches the rows by class. The table is built on first
 * use, so none of the three needs a set-up call. A class without a row is unknown to all of them.
 */
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/Descs/LeafIds.h"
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
    // A type_info lives until the program ends, so a plain pointer to it is enough.
    const std::type_info* descClass;
    DescKind kind;
    DescManager::Creator create;
    // A plain function pointer lets rows of different classes share one vector; each row points at
    // its own instantiation of RegisterLeafArchiveTypes.
    void (*registerArchiveTypes)();
};

// A leaf's export key and pointer serializers, and the step to its base class.
template <class Desc>
void RegisterLeafArchiveTypes() {
    // Covers only the step from the leaf to its direct base; RegisterDescArchiveTypes makes the
    // steps above that.
    poly::RegisterBaseClass<Desc, typename Desc::BaseDesc>();
    poly::RegisterExportedClass<Desc>();
}

// The type_info, creator and archive registration all follow from the template argument, so they
// cannot disagree. The name and leaf id are passed by hand and must belong to the same class.
template <class Desc>
KindRow Kind(const wchar_t* typeName, int leafId) {
    return KindRow{&typeid(Desc), DescKind{typeName, leafId}, &Desc::Create,
                   &RegisterLeafArchiveTypes<Desc>};
}

// The 24 desc kinds by object-type name and leaf id, in the order the tool lists them.
const std::vector<KindRow>& Kinds() {
    // The rows do not change after this, so the references FindDescKind returns into them stay
    // valid.
    static const std::vector<KindRow> kinds = {
        Kind<AirfieldDesc>(L"Airfield", descs::kAirfieldLeaf),
        Kind<AirplaneDesc>(L"Airplane", descs::kAirplaneLeaf),
        Kind<BridgeDesc>(L"Bridge", descs::kBridgeLeaf),
        Kind<CannonDesc>(L"Cannon", descs::kCannonLeaf),
        Kind<DetonationDesc>(L"Detonation", descs::kDetonationLeaf),
        Kind<EffectDesc>(L"Effect", descs::kEffectLeaf),
        Kind<HarborDesc>(L"Harbor", descs::kHarborLeaf),
        Kind<HouseDesc>(L"House", descs::kHouseLeaf),
        Kind<MineDesc>(L"Mine", descs::kMineLeaf),
        Kind<ObstacleDesc>(L"Obstacle", descs::kObstacleLeaf),
        Kind<RuinDesc>(L"Ruin", descs::kRuinLeaf),
        Kind<ShellDesc>(L"Shell", descs::kShellLeaf),
        Kind<ShipDesc>(L"Ship", descs::kShipLeaf),
        Kind<SoldierDesc>(L"Soldier", descs::kSoldierLeaf),
        Kind<StandDesc>(L"Stand", descs::kStandLeaf),
        Kind<SubmarineDesc>(L"Submarine", descs::kSubmarineLeaf),
        Kind<SupplyDesc>(L"Supply", descs::kSupplyLeaf),
        Kind<TankDesc>(L"Tank", descs::kTankLeaf),
        Kind<TorpedoDesc>(L"Torpedo", descs::kTorpedoLeaf),
        Kind<TrainDesc>(L"Train", descs::kTrainLeaf),
        Kind<TreeDesc>(L"Tree", descs::kTreeLeaf),
        Kind<TrenchDesc>(L"Trench", descs::kTrenchLeaf),
        Kind<TriggerDesc>(L"Trigger", descs::kTriggerLeaf),
        Kind<VehicleDesc>(L"Vehicle", descs::kVehicleLeaf),
    };
    return kinds;
}

} // namespace

// Compares the type_info objects and not their addresses, since one class may have more than one
// such object. The match is exact: an intermediate class such as UnitDesc has no row and is not
// found.
const DescKind& FindDescKind(const std::type_info& descClass) {
    for (const KindRow& row : Kinds())
        if (*row.descClass == descClass) return row.kind;
    // The text of name() depends on the compiler and may be a mangled form of the class name.
    throw std::logic_error(std::string("No desc kind for the class ") + descClass.name());
}

void RegisterDescClasses() {
    for (const KindRow& row : Kinds())
        DescManager::RegisterDescClass(row.kind.typeName, row.create);
}

void RegisterDescArchiveTypes() {
    // The intermediate classes have no key: they never are the class of a stored desc.
    poly::RegisterBaseClass<GameObjectDesc, descs::BasicDesc>();
    // These four classes sit directly under GameObjectDesc. A cannon, for example, reaches
    // descs::BasicDesc in three steps: CannonDesc to UnitDesc, UnitDesc to GameObjectDesc, and
    // GameObjectDesc to descs::BasicDesc.
    poly::RegisterBaseClass<UnitDesc, GameObjectDesc>();
    poly::RegisterBaseClass<StandingObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<SpecialObjectDesc, GameObjectDesc>();
    poly::RegisterBaseClass<ShellObjectDesc, GameObjectDesc>();

    // Adds the leaf end of each chain, together with the export of the leaf class itself.
    for (const KindRow& row : Kinds())
        row.registerArchiveTypes();
}

} // namespace objects
