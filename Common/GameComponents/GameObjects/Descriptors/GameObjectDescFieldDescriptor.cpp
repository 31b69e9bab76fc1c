/*
 * Builds the tree of the fields that game objects have in common. GameObjectDesc::CreateDescriptor
 * makes a GameObjectDescFieldDescriptor, whose constructor prepares the shared file kinds and
 * sound list and then adds the fields one after another, each tied to a member of the desc. Lists
 * of files and rotations come from the helper functions further down, and enumerations take their
 * names from the shared tables.
 */
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace objects::descriptors {

using common::ArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;
using common::FieldDescriptorHelper::CreateValueFieldDescriptor;
using Rotation = GameObjectDesc::RotationDescriptor;

GameObjectDescFieldDescriptor::GameObjectDescFieldDescriptor(GameObjectDesc& desc)
    : BasicDescDescriptor(desc) {
    // Must precede the fields: CreateDecalDescsFieldDescriptor reads the decal kind's initial
    // folder at once, and that kind is empty until this call.
    EnsureFileKinds();
    EnsureSoundSchemeList();

    AddField(CreateValueFieldDescriptor(&desc.Name, L"Name"));
    AddField(CreateNumericFieldDescriptor<int>(&desc.NameId, L"NameId", 1, INT_MIN, INT_MAX));
    // The shown name need not match the member: ModelFile appears as "ModelName", and
    // SupplyingRate below as "SupplyRate".
    AddField(CreateModelFileFieldDescriptor(&desc.ModelFile, L"ModelName"));
    AddField(CreateNumericFieldDescriptor<float>(&desc.BoundingRadius, L"BoundingRadius", 0.5f,
                                                 0.0f, FLT_MAX));
    AddField(CreateEnumFieldDescriptor(&desc.UnitType, L"UnitType", UnitTypeItems()));
    AddField(CreateEnumFieldDescriptor(&desc.TargetType, L"TargetType", TargetTypeItems()));
    AddField(CreateNumericFieldDescriptor<int>(&desc.TargetCost, L"TargetCost", 1, 0, INT_MAX));
    AddField(CreateNumericFieldDescriptor<int>(&desc.Tag, L"Tag", 1, 0, INT_MAX));
    // The lower limit of -1 lets this index hold one value below the first valid array position,
    // which Tag and the costs around it do not allow.
    AddField(CreateNumericFieldDescriptor<int>(&desc.DamageDiagramIndex, L"DamageDiagramIndex", 1,
                                               -1, INT_MAX));
    AddField(CreateNumericFieldDescriptor<int>(&desc.Fuel, L"Fuel", 1, 0, INT_MAX));
    AddField(CreateNumericFieldDescriptor<int>(&desc.Ammo, L"Ammo", 1, 0, INT_MAX));
    AddField(CreateEnumFieldDescriptor(&desc.SupplyType, L"SupplyType", SupplyTypeItems()));
    // Converted like a speed: held per tick and edited per second, so the number shown differs
    // from the one in memory.
    AddField(CreateSpeedFieldDescriptor(&desc.SupplyingRate, L"SupplyRate"));
    // The lower limit is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one; using it would shut out zero and negative health.
    AddField(CreateNumericFieldDescriptor<float>(&desc.Health, L"Health", 1.0f, -FLT_MAX, FLT_MAX));
    AddField(
        CreateNumericFieldDescriptor<int>(&desc.HealthBarSize, L"HealthBarSize", 1, 0, INT_MAX));
    // With a step of 0.01, the range from 0 to 1 takes a hundred steps.
    AddField(CreateNumericFieldDescriptor<float>(&desc.Transparency, L"Transparency", 0.01f, 0.0f,
                                                 1.0f));
    AddField(CreateNumericFieldDescriptor<int>(&desc.VehiclePassability, L"VehiclePassability", 1,
                                               0, 100));
    AddField(
        CreateNumericFieldDescriptor<int>(&desc.HumanPassability, L"HumanPassability", 1, 0, 100));
    AddField(CreateRuinDescsFieldDescriptor(desc));
    AddField(CreateDecalDescsFieldDescriptor(desc));
    AddField(CreateEffectDescsFieldDescriptor(desc));
    // Accepts -1, whereas the locator of a rotation starts at 0.
    AddField(
        CreateNumericFieldDescriptor<int>(&desc.EffectLocator, L"EffectLocator", 1, -1, INT_MAX));
    // Existing rotations are labelled with their own names, copied when the tree is built. The
    // element descriptors receive addresses inside the vector's elements, so code that resizes
    // desc.Rotations behind the tree's back can leave them pointing at freed memory.
    AddField(CreateArrayFieldDescriptor(
        desc.Rotations, L"Rotations", L"Rotation", RotationItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures,
        [](Rotation& rotation) { return CreateRotationFieldDescriptor(rotation, rotation.Name); }));
    AddField(CreateGameObjectSoundFieldDescriptor(desc.Sounds, L"Sounds"));
    AddField(CreateNumericFieldDescriptor<int>(&desc.IconIndex, L"IconIndex", 1, INT_MIN, INT_MAX));
    AddField(CreateNumericFieldDescriptor<int>(&desc.StrategicIconIndex, L"StrategicIconIndex", 1,
                                               INT_MIN, INT_MAX));
    // Held in whole ticks and edited in seconds, so a delay entered between two ticks is cut to a
    // whole one.
    AddField(CreateTimeFieldDescriptor(&desc.UnloadDelay, L"UnloadDelay"));
    AddField(
        CreateEnumFieldDescriptor(&desc.CollisionType, L"CollisionType", CollisionTypeItems()));
    AddField(
        CreateEnumFieldDescriptor(&desc.VisibilityType, L"VisibilityType", VisibilityTypeItems()));
}

} // namespace objects::descriptors

namespace objects {

// The tree is bound to this very object rather than to a copy, so the desc has to outlive it.
std::unique_ptr<common::FieldDescriptor> GameObjectDesc::CreateDescriptor() {
    return std::make_unique<descriptors::GameObjectDescFieldDescriptor>(*this);
}

} // namespace objects

namespace objects::descriptors {

// Ruins are desc files like the effects, so both lists share one kind and differ only in the
// folder where browsing starts.
std::unique_ptr<ArrayFieldDescriptor> CreateRuinDescsFieldDescriptor(GameObjectDesc& desc) {
    return CreateFileListFieldDescriptor(desc.RuinDescs, L"RuinDescs", L"RuinDesc", DescFileKind(),
                                         L"Effects/ruins");
}

// Calls for a filled decal kind, since the starting folder comes from the kind itself and not from
// a literal as in its two neighbours.
std::unique_ptr<ArrayFieldDescriptor> CreateDecalDescsFieldDescriptor(GameObjectDesc& desc) {
    return CreateFileListFieldDescriptor(desc.DecalDescs, L"DecalDescs", L"DecalDesc",
                                         DecalFileKind(), DecalFileKind().GetInitialFolder());
}

std::unique_ptr<ArrayFieldDescriptor> CreateEffectDescsFieldDescriptor(GameObjectDesc& desc) {
    return CreateFileListFieldDescriptor(desc.EffectDescs, L"EffectDescs", L"EffectDesc",
                                         DescFileKind(), L"Effects");
}

// The name is a separate argument because the two callers differ: the constructor passes the
// rotation's own name, while the item descriptor passes on the name it is given.
std::unique_ptr<common::StructFieldDescriptor> CreateRotationFieldDescriptor(Rotation& rotation,
                                                                             std::wstring name) {
    auto structure = std::make_unique<common::StructFieldDescriptor>(&rotation, std::move(name));
    structure->AddField(CreateValueFieldDescriptor(&rotation.Name, L"Name"));
    structure->AddField(
        CreateNumericFieldDescriptor<int>(&rotation.Locator, L"Locator", 1, 0, INT_MAX));
    structure->AddField(CreateSpeedFieldDescriptor(&rotation.Speed, L"Speed"));
    return structure;
}

// One object serves the rotation lists of all descs, so its lambda captures nothing and works
// purely from its arguments. The stated return type turns the structure pointer into the base
// pointer.
const common::FieldDescriptorHelper::VectorItemDescriptor<Rotation>& RotationItemDescriptor() {
    static const common::FieldDescriptorHelper::VectorItemDescriptor<Rotation> items(
        [](Rotation& rotation,
           const std::wstring& name) -> std::unique_ptr<common::FieldDescriptor> {
            return CreateRotationFieldDescriptor(rotation, name);
        },
        Rotation{L"", 0, 0.0f});
    return items;
}

} // namespace objects::descriptors
