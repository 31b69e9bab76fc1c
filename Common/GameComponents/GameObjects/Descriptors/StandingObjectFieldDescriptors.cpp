/*
 * Describes the fields of bridges, houses, mines, obstacles, supplies, trees and ruins for
 * editors. Except for ruins, a desc starts from the common tree, whose constructor also prepares
 * the file kinds, and then appends its own fields; the order of the AddField calls is the order of
 * the tree. Ruins start from the bare desc tree and must prepare the file kinds themselves. Fields
 * are bound to addresses of the desc's members, so the desc has to outlive the tree returned to
 * the caller.
 */
#include "Common/GameComponents/GameObjects/Descriptors/StandingObjectFieldDescriptors.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ArmamentFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace objects::descriptors {

using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;

// Shared by the three surfaces of a bridge, so a change of a name or range here shows up in all of
// them.
std::unique_ptr<common::StructFieldDescriptor>
CreatePathSurfaceFieldDescriptor(PathSurfaceDescriptor& surface, std::wstring name) {
    auto s = std::make_unique<common::StructFieldDescriptor>(&surface, std::move(name));
    s->AddField(CreateNumericFieldDescriptor<int>(&surface.VehiclePassability,
                                                  L"VehiclePassabiulity", 1, 0, 100));
    s->AddField(CreateNumericFieldDescriptor<int>(&surface.HumanPassability, L"HumanPassability", 1,
                                                  0, 100));
    s->AddField(
        CreateEnumFieldDescriptor(&surface.TerrainType, L"TerrainType", TerrainTypeItems()));
    // Transparency runs from 0 to 1 in steps of 0.05, so twenty steps lead from one end to the
    // other. The ruin's own transparency is finer, with steps of 0.01.
    s->AddField(CreateNumericFieldDescriptor<float>(&surface.Transparency, L"Transparency", 0.05f,
                                                    0.0f, 1.0f));
    return s;
}

} // namespace objects::descriptors

namespace objects {

using namespace descriptors;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;
using common::FieldDescriptorHelper::CreateValueFieldDescriptor;

// Shows the three path surfaces as separate structures of the same shape, followed by the bridge's
// plain numbers. The caller owns the returned tree.
std::unique_ptr<common::FieldDescriptor> BridgeDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    tree->AddField(
        CreatePathSurfaceFieldDescriptor(PathSurfaceDescPassable, L"PathSurfaseDescPassable"));
    tree->AddField(
        CreatePathSurfaceFieldDescriptor(PathSurfaceDescImpassable, L"PathSurfaceDescImpassable"));
    tree->AddField(
        CreatePathSurfaceFieldDescriptor(PathSurfaceDescBroken, L"PathSurfaceDescBroken"));
    // Ends at 1 and moves in steps of 0.01. The house field of the same name moves in steps of 1
    // up to FLT_MAX, so the two ranges must not be swapped or merged.
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&AshesPerHit, L"AshesPerHit", 0.01f, 0.0f, 1.0f));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&SupplyRepairCost, L"SupplyRepairCost", 1, 0, INT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&FixedHealth, L"FixedHealth", 1.0f, 0.0f, FLT_MAX));
    return tree;
}

// Appends the house's weapons, garrison, alarm and radar settings and its break effects. File
// fields are made in two groups, because the effects are desc files and the dead decal is a decal
// file.
std::unique_ptr<common::FieldDescriptor> HouseDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    tree->AddField(CreateArmamentFieldDescriptor(Armament, L"Armaments"));
    tree->AddField(CreateNumericFieldDescriptor<int>(&Garrison, L"Garrison", 1, 0, INT_MAX));
    tree->AddField(CreateValueFieldDescriptor(&DestructionRules, L"DestructionRules"));
    tree->AddField(CreateNumericFieldDescriptor<float>(
        &AdjustVisibilityRange, L"AdjustVisibilityRange", 1.0f, 0.0f, FLT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&AlarmRange, L"AlarmRange", 1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateTimeFieldDescriptor(&MicroAIMinTimeout, L"MicroAIMinTimeout"));
    tree->AddField(CreateTimeFieldDescriptor(&MicroAIMaxTimeout, L"MicroAIMaxTimeout"));
    // Named by their folders and filters rather than through the file kinds: the same texts.
    const std::pair<std::wstring*, const wchar_t*> effects[] = {
        {&RoofBreakEffect, L"RoofBreakEffect"},
        {&WallBreakEffect, L"WallBreakEffect"},
        {&SmokeHouseEffect, L"SmokeHouseEffect"}};
    // The table holds pointers to the members, not copies, so each field edits the desc itself. A
    // further effect needs only another row, and the rows appear in the tree in table order.
    for (const auto& [effect, name] : effects)
        tree->AddField(common::FieldDescriptorHelper::CreateFileFieldDescriptor(
            effect, name, DescRootFolder, DescFileFilter, L"", 0));
    // Uses the decal folder and filter in place of the desc ones, so it cannot join the table
    // above.
    tree->AddField(common::FieldDescriptorHelper::CreateFileFieldDescriptor(
        &DeadDecal, L"DeadDecal", DecalRootFolder, DecalFileFilter, L"", 0));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&DamageToInside, L"DamageToInside", 0.01f, 0.0f, 1.0f));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&AshesPerHit, L"AshesPerHit", 1.0f, 0.0f, FLT_MAX));
    // The lower bound is -1, not 0 as for the other ranges of the house, so a desc holding -1
    // stays within the limits of the field.
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&RadarRadius, L"RadarRadius", 1.0f, -1.0f, FLT_MAX));
    tree->AddField(CreateAngleFieldDescriptor(&RadarSector, L"RadarSector"));
    tree->AddField(CreateValueFieldDescriptor(&RadarAlarm, L"RadarAlarm"));
    tree->AddField(CreateValueFieldDescriptor(&RadarAlarmVoice, L"RadarAlarmVoice"));
    tree->AddField(CreateValueFieldDescriptor(&RadarAlarmShip, L"RadarAlarmShip"));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> MineDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    // The file kind is the general one for descs; the last argument, "Detonations", sets this
    // field apart from the tree's effect fields, which pass "Effects" with the same kind.
    tree->AddField(CreateFileFieldDescriptor(&DetonationDescName, L"DetonationDescName",
                                             DescFileKind(), L"Detonations"));
    tree->AddField(CreateEnumFieldDescriptor(&Type, L"Type", MineTypeItems()));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> ObstacleDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    // The lowest value is 1, so an obstacle's damage cannot be set to 0 within this range.
    tree->AddField(CreateNumericFieldDescriptor<float>(&Damage, L"Damage", 1.0f, 1.0f, FLT_MAX));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> SupplyDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    // Takes the same kind and "Detonations" argument as the mine's detonation, so both fields
    // offer files in the same way.
    tree->AddField(CreateFileFieldDescriptor(&DieExplosionDesc, L"DieExplosionDesc", DescFileKind(),
                                             L"Detonations"));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> TreeDesc::CreateDescriptor() {
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    // Moves in steps of 5: starting from 0 it passes 5, 10 and so on, and reaches 100 after twenty
    // steps.
    tree->AddField(CreateNumericFieldDescriptor<int>(&CrownLevel, L"CrownLevel", 5, 0, 100));
    tree->AddField(
        CreateFileFieldDescriptor(&WaveEffect, L"WaveEffect", DescFileKind(), L"Effects"));
    tree->AddField(CreateFileFieldDescriptor(&DestructionEffect, L"DestructionEffect",
                                             DescFileKind(), L"Effects"));
    tree->AddField(
        CreateFileFieldDescriptor(&LeavesEffect, L"LeavesEffect", DescFileKind(), L"Effects"));
    return tree;
}

// A ruin has no model and no common fields of its own to show but its lifetime, look,
// passability and follow-ups.
std::unique_ptr<common::FieldDescriptor> RuinDesc::CreateDescriptor() {
    // The other trees get this from the constructor of the common tree, which a ruin does not use.
    // It must run before the follow-up lists below are made, as those need filled file kinds. The
    // sound scheme list is not needed, because no sound field is shown.
    EnsureFileKinds();
    auto tree = std::make_unique<descs::BasicDescDescriptor>(*this);
    tree->AddField(CreateTimeFieldDescriptor(&TimeToLive, L"TimeToLive"));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&Transparency, L"Transparency", 0.01f, 0.0f, 1.0f));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&VehiclePassability, L"VehiclePassability", 1, 0, 100));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&HumanPassability, L"HumanPassability", 1, 0, 100));
    // The three follow-up lists come from the makers the common tree uses too, so a change to
    // those makers alters both trees.
    tree->AddField(CreateRuinDescsFieldDescriptor(*this));
    tree->AddField(CreateDecalDescsFieldDescriptor(*this));
    tree->AddField(CreateEffectDescsFieldDescriptor(*this));
    // Accepts -1 as its lowest value, so a desc with a locator of -1 fits the range.
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&EffectLocator, L"EffectLocator", 1, -1, INT_MAX));
    return tree;
}

} // namespace objects
