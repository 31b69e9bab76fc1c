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

// 0 "No_pasaran" .. 12 "AntiAir": the shared terrain type names.
const EnumItems& TerrainTypeItems();

// Units and their parts.
// 0 "March", 1 "Battle".
const EnumItems& UnitBattleStateItems();
// 0 "Soldier", "Vehicle", 2 "Cargo".
const EnumItems& CargoTypeItems();
// -1 "None", then 0 "Cargo_standing_01" .. 8 "Cargo_crawling_03".
const EnumItems& SeatAnimationItems();
// 0 "Ammo1", 1 "Ammo2": which ammunition counter a gun or a sapper's mines draw on.
const EnumItems& AmmoItems();
// 0 "DirectFire", "BallisticFire", "ZenithFire", 3 "Bombardment".
const EnumItems& FireTypeItems();

// Kinds of their own.
// 0 "Scout", "Interceptor", "Bomber", "LightBomber", 4 "Transport".
const EnumItems& AirplaneTypeItems();
// 0 "Tank", 1 "Personal".
const EnumItems& MineTypeItems();
// 0 "Anywhere", "OnLand", 2 "InDock".
const EnumItems& ShipUnloadTypeItems();
// 0 "Infantry", "Sapper", "Officer", 3 "Gunner".
const EnumItems& SoldierTypeItems();
// 0 "Standing", "Sitting", 2 "Crawling".
const EnumItems& FirePositionItems();

} // namespace objects::descriptors
