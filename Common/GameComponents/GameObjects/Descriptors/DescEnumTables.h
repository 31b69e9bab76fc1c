#pragma once

#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"

// The named values of the desc codes that trees show as enumerations. Each table is built on
// first use and lives until exit, so every descriptor over it may keep pointing into it.
namespace objects::descriptors {

using EnumItems = common::EnumFieldDescriptor::Items;

// 0 "none" .. 30 "structure": the shared unit type names.
const EnumItems& UnitTypeItems();
// 0 "None" .. 15 "Unused3".
const EnumItems& TargetTypeItems();
// 0 "Unknown", "Refueller", "Repairer", "Supplier", "Doctor", 5 "Sapper".
const EnumItems& SupplyTypeItems();
// 0 "Detonation", "Falling", 2 "Unobstructed".
const EnumItems& CollisionTypeItems();
// 0 "Normal", "AlwaysVisible", 2 "FogInvisible".
const EnumItems& VisibilityTypeItems();

} // namespace objects::descriptors
