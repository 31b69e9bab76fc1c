#pragma once

#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <memory>
#include <string>

// The tree of the unit desc: the common fields, then the unit's own, among them the armament,
// the armour, speeds per terrain, trails and exhausts, crew and passenger seats.
namespace objects::descriptors {

// The whole unit tree; the unit kinds with fields of their own append them to it.
std::unique_ptr<GameObjectDescFieldDescriptor> CreateUnitDescFieldDescriptor(UnitDesc& desc);

// "Default", "Front", "Back", "Side", "Turret".
std::unique_ptr<common::StructFieldDescriptor> CreateArmorFieldDescriptor(UnitDesc::Armor& armor,
                                                                          std::wstring name);
// "MaxSpeed", "MaxAcceleration".
std::unique_ptr<common::StructFieldDescriptor>
CreateTerrainSpeedFieldDescriptor(UnitDesc::TerrainDescriptor& terrain, std::wstring name);
// "Name", "Locator", and "Particles": a particle system per ground terrain type.
std::unique_ptr<common::StructFieldDescriptor>
CreateTraceFieldDescriptor(UnitDesc::TraceDescriptor& trace, std::wstring name);
// "Name", "Locator", "ParticleSystem".
std::unique_ptr<common::StructFieldDescriptor>
CreateExhaustFieldDescriptor(UnitDesc::ExhaustDescriptor& exhaust, std::wstring name);
// "Locator", "Animation".
std::unique_ptr<common::StructFieldDescriptor> CreateSeatFieldDescriptor(CargoDescription& seat,
                                                                         std::wstring name);

// The name a trace or exhaust is shown with: its locator in decimal, " - ", its name.
std::wstring GetLocatedPartName(int locator, const std::wstring& name);

// Item descriptors of the unit's lists. The terrain table has one entry per ground terrain
// type and cannot grow; inserted traces, exhausts and seats have the values of new ones.
const common::FieldDescriptorHelper::ArrayItemDescriptor<UnitDesc::TerrainDescriptor>&
TerrainSpeedItemDescriptor();
const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::TraceDescriptor>&
TraceItemDescriptor();
const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::ExhaustDescriptor>&
ExhaustItemDescriptor();
const common::FieldDescriptorHelper::VectorItemDescriptor<CargoDescription>& SeatItemDescriptor();

} // namespace objects::descriptors
