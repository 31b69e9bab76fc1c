#pragma once

#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/PathSurfaceDescriptor.h"

#include <memory>
#include <string>

// The trees of the standing and special kinds with fields of their own: the common tree with
// the kind's fields appended (BridgeDesc, HouseDesc, MineDesc, ObstacleDesc, SupplyDesc and
// TreeDesc::CreateDescriptor), and the ruin's, which shows only a few of the common fields
// (RuinDesc::CreateDescriptor).
namespace objects::descriptors {

// "VehiclePassabiulity" (so spelled), "HumanPassability", "TerrainType", "Transparency".
std::unique_ptr<common::StructFieldDescriptor>
CreatePathSurfaceFieldDescriptor(PathSurfaceDescriptor& surface, std::wstring name);

} // namespace objects::descriptors
