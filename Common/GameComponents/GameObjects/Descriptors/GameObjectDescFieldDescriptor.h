#pragma once

#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include <memory>
#include <string>

namespace objects::descriptors {

// The tree of the fields every object desc shares, named after the desc's object type
// ("StandDesc"). The unit and leaf descs append their own fields after these.
class GameObjectDescFieldDescriptor : public descs::BasicDescDescriptor {
public:
    // Makes sure the file kinds and the sound scheme list are filled, then appends the
    // common fields in display order.
    explicit GameObjectDescFieldDescriptor(GameObjectDesc& desc);
};

// The follow-up lists of ruin, decal and effect descs, as the common tree and the ruin tree
// show them: "RuinDescs", "DecalDescs", "EffectDescs". The file kinds must be filled.
std::unique_ptr<common::ArrayFieldDescriptor> CreateRuinDescsFieldDescriptor(GameObjectDesc& desc);
std::unique_ptr<common::ArrayFieldDescriptor> CreateDecalDescsFieldDescriptor(GameObjectDesc& desc);
std::unique_ptr<common::ArrayFieldDescriptor>
CreateEffectDescsFieldDescriptor(GameObjectDesc& desc);

// A rotating part: "Name", "Locator", "Speed".
std::unique_ptr<common::StructFieldDescriptor>
CreateRotationFieldDescriptor(GameObjectDesc::RotationDescriptor& rotation, std::wstring name);

// The item descriptor of rotation lists: a new rotation has no name, locator 0 and speed 0.
const common::FieldDescriptorHelper::VectorItemDescriptor<GameObjectDesc::RotationDescriptor>&
RotationItemDescriptor();

} // namespace objects::descriptors
