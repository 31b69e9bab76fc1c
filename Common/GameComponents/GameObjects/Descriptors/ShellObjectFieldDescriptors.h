#pragma once

#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"

#include <memory>
#include <string>

// The tree shells and torpedoes share: the common tree, the flight speed and the trails
// (ShellObjectDesc::CreateDescriptor).
namespace objects::descriptors {

// "Locator", "ParticleSystem".
std::unique_ptr<common::StructFieldDescriptor>
CreateShellTraceFieldDescriptor(ShellObjectDesc::TraceDescriptor& trace, std::wstring name);

// The item descriptor of shell trail lists: an inserted trail has no particle system and no
// name, and locator 0.
const common::FieldDescriptorHelper::VectorItemDescriptor<ShellObjectDesc::TraceDescriptor>&
ShellTraceItemDescriptor();

} // namespace objects::descriptors
