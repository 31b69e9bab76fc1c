#pragma once

#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"

#include <memory>
#include <string>

// The trees of detonations and effects. Their files hold (almost) none of the common fields,
// so their trees start from the bare desc structure and show only their own
// (DetonationDesc and EffectDesc::CreateDescriptor).
namespace objects::descriptors {

// "Particles", "DecalDescs": what a detonation leaves on one terrain type.
std::unique_ptr<common::StructFieldDescriptor>
CreateDetonationTerrainFieldDescriptor(DetonationDesc::TerrainDescriptor& terrain,
                                       std::wstring name);

// The terrain table has one entry per terrain type and cannot grow.
const common::FieldDescriptorHelper::ArrayItemDescriptor<DetonationDesc::TerrainDescriptor>&
DetonationTerrainItemDescriptor();

// The effects' own particle system kind, made at their first tree; its values are those of the
// shared particle system kind.
const FileKind& EffectParticleSystemFileKind();

} // namespace objects::descriptors
