#pragma once

#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"

#include <memory>
#include <string>

// The weapons of units and houses as editors show them: the armament with its guns and
// turrets.
namespace objects::descriptors {

// "Ammo1", "Ammo2", "Guns", "Turrets", "FiringTimeOut", "NumberOfTries", "DispersionDecCoef",
// "BurstReloadDecCoef", "GrenadeSecondaryFire".
std::unique_ptr<common::StructFieldDescriptor> CreateArmamentFieldDescriptor(ArmamentDesc& armament,
                                                                             std::wstring name);
// The 43 fields of one gun, from "Name" to "ReloadTimeIncCoef".
std::unique_ptr<common::StructFieldDescriptor> CreateGunFieldDescriptor(GunDescriptor& gun,
                                                                        std::wstring name);
// "Name", "BaseLocator", "TurnLeftAngle", "TurnRightAngle", "RotationSpeed",
// "WaitingCommandTime", "TurnTurretSound".
std::unique_ptr<common::StructFieldDescriptor> CreateTurretFieldDescriptor(TurretDescriptor& turret,
                                                                           std::wstring name);

// The name a gun is shown with: its string-table text, else its own name.
std::wstring GetGunDisplayName(const GunDescriptor& gun);

// Item descriptors of the gun and turret lists: an inserted gun or turret has the values of
// a new one.
const common::FieldDescriptorHelper::VectorItemDescriptor<GunDescriptor>& GunItemDescriptor();
const common::FieldDescriptorHelper::VectorItemDescriptor<TurretDescriptor>& TurretItemDescriptor();

} // namespace objects::descriptors
