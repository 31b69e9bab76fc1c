/*
 * Builds the field tree of units on top of the common object tree, and the smaller trees for
 * armor, terrain speeds, trails, exhausts and seats that it contains. Lists that can grow use one
 * maker twice: a callback describes the elements present now, and a static item descriptor
 * describes an element inserted later. Per-terrain values are kept in fixed arrays indexed by
 * ground terrain type, and the terrain names are indexed the same way. The fields work on
 * addresses inside the desc, so the desc must outlive the tree.
 */
#include "Common/GameComponents/GameObjects/Descriptors/UnitDescFieldDescriptor.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ArmamentFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/StructureLists.h"
#include "Common/GameComponents/GameObjects/TerrainTypes.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace objects::descriptors {

using common::ArrayFieldDescriptor;
using common::StructFieldDescriptor;
using common::FieldDescriptorHelper::CreateArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateBoolFieldDescriptor;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;
using common::FieldDescriptorHelper::CreateValueFieldDescriptor;

// The loops below run to GroundTerrainTypeCount while indexing the speed and particle arrays of
// UnitDesc. With a smaller array they would read past its end, and with a larger one the last
// entries would never be shown, so a new ground terrain type has to be added to both counts
// together.
static_assert(UnitDesc::TerrainCount == GroundTerrainTypeCount &&
                  UnitDesc::TraceSystemCount == GroundTerrainTypeCount,
              "unit speeds and trails are kept per ground terrain type");

namespace {

// Describes one speed entry per ground terrain type. The elements are added by hand here, because
// each takes its caption from the terrain names, while the growable lists leave this to a
// callback.
std::unique_ptr<ArrayFieldDescriptor> CreateTerrainSpeedsFieldDescriptor(UnitDesc& desc) {
    // The number of entries is fixed by the array, hence FixedStructures. The item descriptor is
    // passed by address, which stays valid because it is a function-local static.
    auto array = std::make_unique<ArrayFieldDescriptor>(
        desc.TerrainDescriptors, L"TerrainDescriptors", L"TerrainDescriptor",
        &TerrainSpeedItemDescriptor(), ArrayFieldDescriptor::FixedStructures);
    // The index is the terrain type itself, so the speeds and TerrainTypeNames must follow the
    // same order; otherwise an edit would land on another terrain than the caption says.
    for (int type = 0; type < GroundTerrainTypeCount; ++type)
        array->AddField(CreateTerrainSpeedFieldDescriptor(desc.TerrainDescriptors[type],
                                                          TerrainTypeNames[type]));
    return array;
}

// Crew and passenger seats: every seat is shown under the list's item name.
std::unique_ptr<ArrayFieldDescriptor>
CreateSeatsFieldDescriptor(std::vector<CargoDescription>& seats, std::wstring name,
                           const std::wstring& itemName) {
    // The callback borrows itemName by reference, and callers pass a literal that becomes a
    // temporary string, so the callback must run only during this call and must not be stored.
    return CreateArrayFieldDescriptor(
        seats, std::move(name), itemName, SeatItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures,
        [&](CargoDescription& seat) { return CreateSeatFieldDescriptor(seat, itemName); });
}

} // namespace

// Returns the concrete tree type rather than a plain FieldDescriptor, so that a caller can append
// further fields after the unit's own. The order of the calls below is the order in which the
// fields appear.
std::unique_ptr<GameObjectDescFieldDescriptor> CreateUnitDescFieldDescriptor(UnitDesc& desc) {
    // Goes first: its constructor fills the file kinds and the sound scheme list, which the file
    // and sound fields further down rely on.
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(desc);
    tree->AddField(CreateValueFieldDescriptor(&desc.UnitTypeName, L"UnitTypeName"));
    // Made by the same maker as the turn speed and acceleration below, so the fuel rate is
    // presented the way those are and not as a plain number.
    tree->AddField(CreateSpeedFieldDescriptor(&desc.FuelRate, L"FuelRate"));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.CriticalSupplying, L"CriticalSupplying",
                                                     1, 0, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.SupplyRepairCost, L"SupplyRepairCost", 1,
                                                     0, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.SupplyAmmo1Cost, L"SupplyAmmo1Cost", 1,
                                                     0, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.SupplyAmmo2Cost, L"SupplyAmmo2Cost", 1,
                                                     0, INT_MAX));
    tree->AddField(CreateArmamentFieldDescriptor(desc.Armament, L"Armaments"));
    // The field is named "Armor" although the member is Armour, so a lookup in the tree has to use
    // the field's spelling.
    tree->AddField(CreateArmorFieldDescriptor(desc.Armour, L"Armor"));
    tree->AddField(CreateAcknowledgeSoundFieldDescriptor(desc.Acknowledges, L"AcknowledgeSound"));
    tree->AddField(CreateUnitSoundFieldDescriptor(desc.MovingSound, L"UnitSound"));
    tree->AddField(CreateTerrainSpeedsFieldDescriptor(desc));
    tree->AddField(CreateTimeFieldDescriptor(&desc.MicroAIMinTimeout, L"MicroAIMinTimeout"));
    tree->AddField(CreateTimeFieldDescriptor(&desc.MicroAIMaxTimeout, L"MicroAIMaxTimeout"));
    tree->AddField(CreateTimeFieldDescriptor(&desc.MicroAIMoveTimeout, L"MicroAIMoveTimeout"));
    // Uses the cosine maker, unlike the angle fields below. The two makers are not
    // interchangeable, since swapping them would change how the stored number is read and written.
    tree->AddField(CreateCosFieldDescriptor(&desc.VisibleSector, L"VisibleSector"));
    // Some field names differ from their members: VisibleRange appears as "VisibilityRange",
    // DistanceToDestination as "DistanceToDest" and FiringRangeIncCoef as "FiringRangeCoef".
    // Renaming a member must not silently rename its field.
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.VisibleRange, L"VisibilityRange", 0.5f,
                                                       0.0f, FLT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&desc.AlarmRange, L"AlarmRange", 0.5f, 0.0f, FLT_MAX));
    tree->AddField(CreateSpeedFieldDescriptor(&desc.MaxTurnSpeed, L"MaxTurnSpeed"));
    tree->AddField(CreateSpeedFieldDescriptor(&desc.TurnAcceleration, L"TurnAcceleration"));
    tree->AddField(CreateAngleFieldDescriptor(&desc.AngleToDestination, L"AngleToDestination"));
    // The distance starts at 1 rather than 0, so a zero distance lies outside the range.
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.DistanceToDestination,
                                                       L"DistanceToDest", 0.5f, 1.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.SmoothingFactor, L"SmoothingFactor", 1,
                                                     0, INT_MAX));
    tree->AddField(CreateArrayFieldDescriptor(
        desc.Traces, L"Traces", L"Trace", TraceItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures, [](UnitDesc::TraceDescriptor& trace) {
            // The caption is put together when the callback runs, from the locator and name held
            // at that moment; a trail with locator 3 and name "left" is headed "3 - left".
            return CreateTraceFieldDescriptor(trace, GetLocatedPartName(trace.Locator, trace.Name));
        }));
    tree->AddField(CreateArrayFieldDescriptor(
        desc.Exhausts, L"Exhausts", L"Exhaust", ExhaustItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures, [](UnitDesc::ExhaustDescriptor& exhaust) {
            // Exhausts are captioned like trails, so entries that share a name can still be told
            // apart by their locators.
            return CreateExhaustFieldDescriptor(exhaust,
                                                GetLocatedPartName(exhaust.Locator, exhaust.Name));
        }));
    tree->AddField(CreateEnumFieldDescriptor(&desc.UnitBattleState, L"UnitBattleState",
                                             UnitBattleStateItems()));
    // Both frame group ids take the full int range, so negative ids are accepted as well.
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.BattleFrameGroupId,
                                                     L"BattleFrameGroupId", 1, INT_MIN, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.MarchFrameGroupId, L"MarchFrameGroupId",
                                                     1, INT_MIN, INT_MAX));
    tree->AddField(CreateAngleFieldDescriptor(&desc.BackMovingAngle, L"BackMovingAngle"));
    // The coefficient starts at 0.1, which keeps zero and negative factors out of the range.
    tree->AddField(CreateNumericFieldDescriptor<float>(
        &desc.BackMovingSpeedCoef, L"BackMovingSpeedCoef", 0.05f, 0.1f, FLT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&desc.WaterDepth, L"WaterDepth", 0.05f, 0.0f, FLT_MAX));
    // Also starts at 0.1 and not at 0, so the extent stays positive within the range.
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.ObstacleExtent, L"ObstacleExtent",
                                                       0.05f, 0.1f, FLT_MAX));
    // The number of crew and the list of crew seats further down are separate fields, and the same
    // holds for passengers. Nothing in this tree derives one from the other.
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.Crew, L"Crew", 1, 0, INT_MAX));
    tree->AddField(
        CreateFileFieldDescriptor(&desc.CrewDescName, L"CrewDescName", DescFileKind(), L"Units"));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&desc.Passengers, L"Passengers", 1, 0, INT_MAX));
    tree->AddField(CreateFileFieldDescriptor(&desc.PassengersDescName, L"PassengersDescName",
                                             DescFileKind(), L"Units"));
    tree->AddField(CreateEnumFieldDescriptor(&desc.CargoType, L"CargoType", CargoTypeItems()));
    // The last argument heads every seat, so all crew seats carry the same caption, unlike trails
    // and exhausts, whose captions include the locator.
    tree->AddField(
        CreateSeatsFieldDescriptor(desc.CrewDescriptors, L"CrewDescriptors", L"CrewDescriptor"));
    tree->AddField(CreateSeatsFieldDescriptor(desc.PassengersDescriptors, L"PassengersDescriptors",
                                              L"PassengersDescriptor"));
    // The connector and the waterline locators may be -1, whereas the locators of trails and
    // exhausts begin at 0.
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.ConnectorLocator, L"ConnectorLocator", 1,
                                                     -1, INT_MAX));
    tree->AddField(CreateBoolFieldDescriptor(&desc.IsAmphibian, L"IsAmphibian"));
    tree->AddField(CreateNumericFieldDescriptor<int>(&desc.WaterlineLocator, L"WaterlineLocator", 1,
                                                     -1, INT_MAX));
    // One of the few numbers here with a small upper limit: whole values from 0 to 10.
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&desc.PathfindDelay, L"PathfindDelay", 1, 0, 10));
    tree->AddField(
        CreateNumericFieldDescriptor<int>(&desc.MaxPassability, L"MaxPassability", 1, 0, INT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.ExperiencePerWound,
                                                       L"ExperiencePerWound", 0.1f, 0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.ExperiencePerAmmo1,
                                                       L"ExperiencePerAmmo1", 0.1f, 0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.ExperiencePerAmmo2,
                                                       L"ExperiencePerAmmo2", 0.1f, 0.0f, FLT_MAX));
    // Runs from 0 to 0.1 in steps of 0.01, so ten steps cover the whole range.
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&desc.RockPower, L"RockPower", 0.01f, 0.0f, 0.1f));
    tree->AddField(CreateFileFieldDescriptor(&desc.EngineFireParticles, L"EngineFireParticles",
                                             ParticleSystemFileKind()));
    tree->AddField(CreateFileFieldDescriptor(&desc.CargoExplosionDesc, L"CargoExplosionDesc",
                                             DescFileKind(), L"Effects"));
    tree->AddField(CreateFileFieldDescriptor(&desc.DieExplosionDesc, L"DieExplosionDesc",
                                             DescFileKind(), L"Detonations"));
    // The last argument names a nested folder with a forward slash, where the other desc fields
    // here pass a single name.
    tree->AddField(CreateFileFieldDescriptor(&desc.AmmoBoxesDesc, L"AmmoBoxesDesc", DescFileKind(),
                                             L"Objects/ammo_boxes"));
    // A plain number, not made by the angle maker that AngleToDestination and BackMovingAngle use,
    // so it is shown as it is stored.
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.FloodTurnAngle, L"FloodTurnAngle",
                                                       0.01f, 0.0f, FLT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&desc.FloodDepth, L"FloodDepth", 0.01f, 0.0f, FLT_MAX));
    // Has no upper limit short of FLT_MAX, while the house field of the same name ends at 1.
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.DamageToInside, L"DamageToInside",
                                                       0.01f, 0.0f, FLT_MAX));
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&desc.AshesPerHit, L"AshesPerHit", 0.01f, 0.0f, 1.0f));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.DamageDecCoef, L"DamageDecCoef", 1.0f,
                                                       0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.FiringRangeIncCoef, L"FiringRangeCoef",
                                                       1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(
        &desc.VisibilityRangeIncCoef, L"VisibilityRangeIncCoef", 1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&desc.SupplyIncCoef, L"SupplyIncCoef", 1.0f,
                                                       0.0f, FLT_MAX));
    tree->AddField(CreateTimeFieldDescriptor(&desc.RegenerateTimeOut, L"RegenerateTimeOut"));
    return tree;
}

std::unique_ptr<StructFieldDescriptor> CreateArmorFieldDescriptor(UnitDesc::Armor& armor,
                                                                  std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&armor, std::move(name));
    // Pairs each member's address with its caption, so one loop can give all sides the same step
    // and range. The fields appear in table order.
    const std::pair<float*, const wchar_t*> sides[] = {{&armor.Default, L"Default"},
                                                       {&armor.Front, L"Front"},
                                                       {&armor.Back, L"Back"},
                                                       {&armor.Side, L"Side"},
                                                       {&armor.Turret, L"Turret"}};
    for (const auto& [value, side] : sides)
        s->AddField(CreateNumericFieldDescriptor<float>(value, side, 0.5f, 0.0f, FLT_MAX));
    return s;
}

// Used for each entry of the fixed terrain array; the caller supplies the terrain name as the
// caption. Both values go through the speed maker, so they are presented alike.
std::unique_ptr<StructFieldDescriptor>
CreateTerrainSpeedFieldDescriptor(UnitDesc::TerrainDescriptor& terrain, std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&terrain, std::move(name));
    s->AddField(CreateSpeedFieldDescriptor(&terrain.MaxSpeed, L"MaxSpeed"));
    s->AddField(CreateSpeedFieldDescriptor(&terrain.MaxAcceleration, L"MaxAcceleration"));
    return s;
}

// Describes one trail of a unit, with a particle system for each ground terrain type. The name
// argument is only the caption; the trail's own name is an editable field inside.
std::unique_ptr<StructFieldDescriptor> CreateTraceFieldDescriptor(UnitDesc::TraceDescriptor& trace,
                                                                  std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&trace, std::move(name));
    s->AddField(CreateValueFieldDescriptor(&trace.Name, L"Name"));
    s->AddField(CreateNumericFieldDescriptor<int>(&trace.Locator, L"Locator", 1, 0, INT_MAX));
    // This level exists to group the files in the tree. It is bound to the array itself, and its
    // fields point at the single elements.
    auto particles = std::make_unique<StructFieldDescriptor>(trace.ParticleSystems, L"Particles");
    // The index selects both the file and its terrain caption, under the size rule asserted at the
    // top.
    for (int type = 0; type < GroundTerrainTypeCount; ++type)
        particles->AddField(CreateFileFieldDescriptor(
            &trace.ParticleSystems[type], TerrainTypeNames[type], ParticleSystemFileKind()));
    // Hands the group over to the trail's structure; particles is null afterwards, so its fields
    // have to be added before this step.
    s->AddField(std::move(particles));
    return s;
}

// Like a trail, but with one particle system for all terrains instead of a group.
std::unique_ptr<StructFieldDescriptor>
CreateExhaustFieldDescriptor(UnitDesc::ExhaustDescriptor& exhaust, std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&exhaust, std::move(name));
    s->AddField(CreateValueFieldDescriptor(&exhaust.Name, L"Name"));
    s->AddField(CreateNumericFieldDescriptor<int>(&exhaust.Locator, L"Locator", 1, 0, INT_MAX));
    s->AddField(CreateFileFieldDescriptor(&exhaust.ParticleSystem, L"ParticleSystem",
                                          ParticleSystemFileKind()));
    return s;
}

std::unique_ptr<StructFieldDescriptor> CreateSeatFieldDescriptor(CargoDescription& seat,
                                                                 std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&seat, std::move(name));
    // A seat may have locator -1, which trails and exhausts do not allow.
    s->AddField(CreateNumericFieldDescriptor<int>(&seat.Locator, L"Locator", 1, -1, INT_MAX));
    s->AddField(CreateEnumFieldDescriptor(&seat.Animation, L"Animation", SeatAnimationItems()));
    return s;
}

// Joins the number and the name with " - ". An empty name is not treated specially, so locator 3
// without a name gives "3 - ".
std::wstring GetLocatedPartName(int locator, const std::wstring& name) {
    return std::to_wstring(locator) + L" - " + name;
}

const common::FieldDescriptorHelper::ArrayItemDescriptor<UnitDesc::TerrainDescriptor>&
TerrainSpeedItemDescriptor() {
    // Built without a maker, unlike the vector item descriptors below: the terrain array has a
    // fixed size, so there is no inserted element to describe.
    static const common::FieldDescriptorHelper::ArrayItemDescriptor<UnitDesc::TerrainDescriptor>
        items;
    return items;
}

const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::TraceDescriptor>&
TraceItemDescriptor() {
    // An inserted trail is described by the same maker as an existing one, but under the name the
    // list passes in, not under a caption from GetLocatedPartName.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::TraceDescriptor>
        items(&DescribeElement<UnitDesc::TraceDescriptor, &CreateTraceFieldDescriptor>);
    return items;
}

const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::ExhaustDescriptor>&
ExhaustItemDescriptor() {
    // DescribeElement adapts the maker to the signature the list expects: it takes the name by
    // const reference and returns the structure as a general field.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<UnitDesc::ExhaustDescriptor>
        items(&DescribeElement<UnitDesc::ExhaustDescriptor, &CreateExhaustFieldDescriptor>);
    return items;
}

const common::FieldDescriptorHelper::VectorItemDescriptor<CargoDescription>& SeatItemDescriptor() {
    // Serves both the crew and the passenger list, so a change here affects both.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<CargoDescription> items(
        &DescribeElement<CargoDescription, &CreateSeatFieldDescriptor>);
    return items;
}

} // namespace objects::descriptors

namespace objects {

// The entry point for a plain unit. It gives up the concrete tree type, so code that wants to
// append fields should call CreateUnitDescFieldDescriptor directly.
std::unique_ptr<common::FieldDescriptor> UnitDesc::CreateDescriptor() {
    return descriptors::CreateUnitDescFieldDescriptor(*this);
}

} // namespace objects
