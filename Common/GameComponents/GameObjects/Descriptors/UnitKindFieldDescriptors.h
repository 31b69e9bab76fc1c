#pragma once

#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"

#include <memory>
#include <string>

// The parts of the unit kinds' trees that are structures of their own. The kinds' trees are
// the unit tree with the kind's fields appended (AirplaneDesc, CannonDesc, ShipDesc, SoldierDesc,
// TankDesc and TrainDesc::CreateDescriptor).
namespace objects::descriptors {

// "DescName": the desc of the unit that forms the turret.
std::unique_ptr<common::StructFieldDescriptor>
CreateShipTurretFieldDescriptor(ShipDesc::ShipTurretDescriptor& turret, std::wstring name);
// "MineScanTime", "SetMineTime", "MineScanRadius", "MineAmmoIndex", "MineAmmoAmount",
// "MineDescName", "MineDisarmChance".
std::unique_ptr<common::StructFieldDescriptor>
CreateSapperFieldDescriptor(SoldierDesc::SapperDescription& sapper, std::wstring name);
// "TankDisarmChance", "PersonnelDisarmChance".
std::unique_ptr<common::StructFieldDescriptor>
CreateMineDisarmChanceFieldDescriptor(SoldierDesc::MineDisarmChance& chance, std::wstring name);

// The item descriptor of ship turret lists: an inserted turret names no desc.
const common::FieldDescriptorHelper::VectorItemDescriptor<ShipDesc::ShipTurretDescriptor>&
ShipTurretItemDescriptor();

} // namespace objects::descriptors
