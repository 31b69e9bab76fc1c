/*
 * Builds the trees of named fields that present the descs of ships, soldiers, airplanes, cannons,
 * tanks and trains. Each CreateDescriptor starts from the unit tree made for the same object and
 * appends the kind's own fields, in the order of its AddField calls. Fields are given addresses of
 * the desc's members or references to them, so a tree belongs to one desc and must not be used
 * after that desc is gone. Parts that are structures of their own come from helper functions,
 * which nest: the soldier's tree holds the sapper's, and that one holds the disarm chances.
 */
#include "Common/GameComponents/GameObjects/Descriptors/UnitKindFieldDescriptors.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/StructureLists.h"
#include "Common/GameComponents/GameObjects/Descriptors/UnitDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace objects::descriptors {

using common::StructFieldDescriptor;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;

// The caller chooses the label: the ship's turret list passes the turret's own name, so turrets of
// one ship can be told apart.
std::unique_ptr<StructFieldDescriptor>
CreateShipTurretFieldDescriptor(ShipDesc::ShipTurretDescriptor& turret, std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&turret, std::move(name));
    s->AddField(CreateFileFieldDescriptor(&turret.DescName, L"DescName", DescFileKind(), L"Units"));
    return s;
}

// The sapper's values become one nested node. Times go through the converting maker instead of the
// plain numeric one, and the ammunition index is picked from a list of items instead of being
// typed as a number.
std::unique_ptr<StructFieldDescriptor>
CreateSapperFieldDescriptor(SoldierDesc::SapperDescription& sapper, std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&sapper, std::move(name));
    s->AddField(CreateTimeFieldDescriptor(&sapper.MineScanTime, L"MineScanTime"));
    s->AddField(CreateTimeFieldDescriptor(&sapper.SetMineTime, L"SetMineTime"));
    // The range runs from -FLT_MAX because that is the lowest finite float; FLT_MIN would be the
    // smallest positive normal one.
    s->AddField(CreateNumericFieldDescriptor<float>(&sapper.MineScanRadius, L"MineScanRadius", 1.0f,
                                                    -FLT_MAX, FLT_MAX));
    s->AddField(CreateEnumFieldDescriptor(&sapper.MineAmmoIndex, L"MineAmmoIndex", AmmoItems()));
    // The amount starts at 0, so a negative count of mines is outside the range.
    s->AddField(CreateNumericFieldDescriptor<int>(&sapper.MineAmmoAmount, L"MineAmmoAmount", 1, 0,
                                                  INT_MAX));
    s->AddField(CreateFileFieldDescriptor(&sapper.MineDescName, L"MineDescName", DescFileKind(),
                                          L"Objects/Fortifications/mines"));
    // The chances are passed by reference and get a node inside the sapper's. The node is named
    // "MineDisarmChance" while the member is DisarmChance, so a search for one name does not find
    // the other.
    s->AddField(CreateMineDisarmChanceFieldDescriptor(sapper.DisarmChance, L"MineDisarmChance"));
    return s;
}

// Both chances are fractions bounded to 0..1, not percentages: one in four is 0.25. The 0.05 is a
// twentieth of that range.
std::unique_ptr<StructFieldDescriptor>
CreateMineDisarmChanceFieldDescriptor(SoldierDesc::MineDisarmChance& chance, std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&chance, std::move(name));
    s->AddField(CreateNumericFieldDescriptor<float>(&chance.TankDisarmChance, L"TankDisarmChance",
                                                    0.05f, 0.0f, 1.0f));
    s->AddField(CreateNumericFieldDescriptor<float>(&chance.PersonnelDisarmChance,
                                                    L"PersonnelDisarmChance", 0.05f, 0.0f, 1.0f));
    return s;
}

// The creating function is a template argument here, so a change to the signature of
// CreateShipTurretFieldDescriptor has to fit DescribeElement as well.
const common::FieldDescriptorHelper::VectorItemDescriptor<ShipDesc::ShipTurretDescriptor>&
ShipTurretItemDescriptor() {
    // Being a local static, the descriptor is built on the first call and shared by later ones, so
    // the returned reference stays valid after the call.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<ShipDesc::ShipTurretDescriptor>
        items(&DescribeElement<ShipDesc::ShipTurretDescriptor, &CreateShipTurretFieldDescriptor>);
    return items;
}

} // namespace objects::descriptors

namespace objects {

using namespace descriptors;
using common::ArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateBoolFieldDescriptor;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;
using common::FieldDescriptorHelper::CreateValueFieldDescriptor;

std::unique_ptr<common::FieldDescriptor> AirplaneDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    tree->AddField(CreateFileFieldDescriptor(&ExplosionDescName, L"ExplosionDescName",
                                             DescFileKind(), L"Detonations"));
    // The fall smoke uses the same maker as the unit's exhausts, so a field added there appears
    // here too. The label is "FallSmokeDescriptor", the member FallSmokeDesc.
    tree->AddField(CreateExhaustFieldDescriptor(FallSmokeDesc, L"FallSmokeDescriptor"));
    tree->AddField(CreateValueFieldDescriptor(&AccelerationSound, L"AccelerationSound"));
    tree->AddField(CreateValueFieldDescriptor(&SlowdownSound, L"SlowdownSound"));
    // Both heights of the airplane have 1.0 as their lower bound, which keeps zero and negative
    // heights out of the range.
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&FlyingHeight, L"FlyingHeight", 1.0f, 1.0f, FLT_MAX));
    tree->AddField(CreateAngleFieldDescriptor(&AssaultAngle, L"AssaultAngle"));
    tree->AddField(CreateNumericFieldDescriptor<float>(&AssaultMinHeight, L"AssaultMinHeight", 1.0f,
                                                       1.0f, FLT_MAX));
    // The two climb values are kept per tick and the assault angle in radians, so they need the
    // converting makers; a plain numeric field would show the raw stored numbers.
    tree->AddField(CreateSpeedFieldDescriptor(&HeightSpeed, L"HeightSpeed"));
    tree->AddField(CreateSpeedFieldDescriptor(&HeightAcceleration, L"HeightAcceleration"));
    // The member is a plain int, and the item table gives its values their names. A new airplane
    // type needs an entry there to be selectable.
    tree->AddField(CreateEnumFieldDescriptor(&AirplaneType, L"AirplaneType", AirplaneTypeItems()));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> CannonDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    // For this and the next field the range begins at -1, not 0, so -1 stays a value that can be
    // entered.
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&DeadAnimation, L"DeadAnimation", 1, -1, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&MinDragging, L"MinDragging", 1, -1, INT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&DraggingRange, L"DraggingRange", 0.1f, 0.0f, FLT_MAX));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> ShipDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    // The list may change its length, and each element's node is made by the lambda from a
    // reference to that element. Growth of a vector can move its elements, so a node built before
    // the growth would hold an old address. The label is a copy of the turret's name, taken when
    // the node is built.
    tree->AddField(CreateArrayFieldDescriptor(
        ShipTurrets, L"ShipTurrets", L"ShipTurret", ShipTurretItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures, [](ShipTurretDescriptor& turret) {
            return CreateShipTurretFieldDescriptor(turret, turret.Name);
        }));
    tree->AddField(CreateEnumFieldDescriptor(&UnloadType, L"UnloadType", ShipUnloadTypeItems()));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> SoldierDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&Experience, L"Experience", 0.1f, 0.0f, FLT_MAX));
    // Two labels differ from their members in this tree: Type is shown as "SoldierType" and
    // Position as "FirePosition".
    tree->AddField(CreateEnumFieldDescriptor(&Type, L"SoldierType", SoldierTypeItems()));
    tree->AddField(CreateBoolFieldDescriptor(&CanBeCrew, L"CanBeCrew"));
    tree->AddField(CreateBoolFieldDescriptor(&CanBePilot, L"CanBePilot"));
    tree->AddField(CreateSapperFieldDescriptor(SapperDesc, L"SapperDesc"));
    tree->AddField(CreateEnumFieldDescriptor(&Position, L"FirePosition", FirePositionItems()));
    tree->AddField(CreateTimeFieldDescriptor(&ChangePositionTime, L"ChangePositionTime"));
    tree->AddField(CreateNumericFieldDescriptor<float>(&BinocularDistance, L"BinocularDistance",
                                                       1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateAngleFieldDescriptor(&BinocularSector, L"BinocularSector"));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> TankDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    // This names a particle system file, so it uses that file kind, unlike the desc names
    // elsewhere in these trees.
    tree->AddField(
        CreateFileFieldDescriptor(&TrackParticles, L"TrackParticles", ParticleSystemFileKind()));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> TrainDesc::CreateDescriptor() {
    auto tree = CreateUnitDescFieldDescriptor(*this);
    // Both connectors accept the full range of int, negative numbers included.
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&ConnectorFront, L"ConnectorFront", 1, INT_MIN, INT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&ConnectorBack, L"ConnectorBack", 1, INT_MIN, INT_MAX));
    return tree;
}

} // namespace objects
