/*
 * Compares descriptor trees with tables of expected children, and finds, reads and sets single
 * fields in them. The builders turn a name, a member accessor and the details of a shape into a
 * Child, and the static tables list these in tree order. ExpectChildren walks a table and a
 * structure side by side, checking name, kind, described address, concrete class and settings. It
 * looks at one level only, so nested structures need a call with their own table. Find, ShownBy
 * and SetShown serve tests that work with values, which travel in a variant whose alternative must
 * match the field.
 */
#include "TreeExpectations.h"

#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ScaledFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/ArmamentFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/UnitDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

namespace tree_testing {

namespace descriptors = objects::descriptors;
using common::ArrayFieldDescriptor;
using common::FieldDescriptor;
using common::StructFieldDescriptor;

namespace {

// Value-initialises the Child first, so details that a shape does not use hold defaults instead of
// leftover memory.
Child Make(const wchar_t* name, Shape shape, Member member) {
    Child child{};
    child.name = name;
    child.shape = shape;
    child.member = member;
    return child;
}

// The limits are taken as double, which holds any 32-bit int and any float exactly. One builder
// can thus serve both number types, and ExpectRange can cast back without loss.
Child Ranged(const wchar_t* name, Shape shape, Member member, double step, double minimum,
             double maximum) {
    Child child = Make(name, shape, member);
    child.step = step;
    child.minimum = minimum;
    child.maximum = maximum;
    return child;
}

// Keeps the address of the item descriptor, which is later compared by identity. Pass the shared
// descriptor that the tree itself uses, never a temporary or an equal copy.
Child Listed(const wchar_t* name, Shape shape, Member member, const wchar_t* itemName,
             const common::ItemDescriptor& items) {
    Child child = Make(name, shape, member);
    child.itemName = itemName;
    child.itemDescriptor = &items;
    return child;
}

// Gives the kind number that a field of this shape must report. The value kinds are the same
// numbers that ShownBy and SetShown use as template arguments: 1 for int, 2 for float, 3 for text,
// 5 for file and 6 for a choice. Structures are 8 and lists 9.
int KindOf(Shape shape) {
    switch (shape) {
        case Shape::Text:
            return 3;
        case Shape::Int:
            return 1;
        case Shape::Float:
        case Shape::Scaled:
        case Shape::Speed:
        case Shape::Time:
        case Shape::Angle:
        case Shape::Cos:
            // The converting shapes count as float whatever the member's own type is; a time, for
            // example, describes an int but is edited as a float.
            return 2;
        case Shape::File:
            return 5;
        case Shape::Enum:
        case Shape::Bool:
        case Shape::Sound:
            // Enums, flags and sounds share a kind because each is edited as an int choice;
            // ExpectShape tells them apart by class.
            return 6;
        case Shape::Structure:
            return 8;
        case Shape::Files:
        case Shape::Ints:
        case Shape::Structures:
        case Shape::FixedStructures:
            return 9;
    }
    // Matches none of the kinds above, so a shape added without a case here fails the kind check
    // instead of passing unnoticed.
    return 0;
}

// The folder and filter each kind of file is offered from.
struct FileTexts {
    const wchar_t* rootFolder;
    const wchar_t* filter;
};
// The strings must match the field's exactly. A filter is a row of description and pattern pairs
// split by bars and closed by a double bar, so the model filter offers three choices.
FileTexts TextsOf(Files files) {
    switch (files) {
        case Files::Descs:
            return {L"Descs/", L"Desc files (*.dsc)|*.dsc||"};
        case Files::Decals:
            return {L"Decals/", L"Decals files (*.dcd)|*.dcd||"};
        case Files::Particles:
            return {L"Particles/", L"Particle Systems|*.psy||"};
        case Files::Models:
            return {L"Models/", L"Model files|*.mdl|XML Model files|*.xmdl|All files|*.*||"};
    }
    return {};
}

// Number may be a base class of the field: scaled, speed, time, angle and cosine fields are all
// checked through the float numeric class. The exact class is left to ExpectShape.
template <class Number>
void ExpectRange(const FieldDescriptor& field, const Child& child) {
    const auto* number = dynamic_cast<const Number*>(&field);
    // Leaves this helper before the null pointer is used; the caller carries on with its other
    // checks.
    ASSERT_NE(nullptr, number);
    using Value = decltype(number->GetStep());
    // Casting to the field's own type makes exact comparison work. A step of 0.1f widened to
    // double narrows back to the same float, whereas a double 0.1 would not equal it.
    EXPECT_EQ(static_cast<Value>(child.step), number->GetStep());
    EXPECT_EQ(static_cast<Value>(child.minimum), number->GetMinimum());
    EXPECT_EQ(static_cast<Value>(child.maximum), number->GetMaximum());
}

// A field that is no list makes the reference cast throw, which the test framework reports as a
// failure. The flags tell plain values, growable structures and fixed structures apart.
void ExpectList(const FieldDescriptor& field, const Child& child, int flags) {
    const auto& array = dynamic_cast<const ArrayFieldDescriptor&>(field);
    EXPECT_EQ(flags, array.GetFlags());
    EXPECT_EQ(child.itemName, array.GetItemName());
    // Compares addresses, so an equal but separate item descriptor fails.
    EXPECT_EQ(child.itemDescriptor, array.GetItemDescriptor());
}

// Checks the exact class of a field and then the settings that belong to that class. The caller
// has already compared the name, kind and address.
void ExpectShape(const FieldDescriptor& field, const Child& child) {
    // On a reference to a polymorphic object typeid gives the run-time class. This catches a plain
    // float field standing where a speed field is expected, which the base-class cast in
    // ExpectRange would accept.
    const std::type_info& type = typeid(field);
    switch (child.shape) {
        case Shape::Text:
            EXPECT_EQ(typeid(common::TextFieldDescriptor), type);
            break;
        case Shape::Int:
            EXPECT_EQ(typeid(common::NumericFieldDescriptor<int>), type);
            ExpectRange<common::NumericFieldDescriptor<int>>(field, child);
            break;
        case Shape::Float:
            EXPECT_EQ(typeid(common::NumericFieldDescriptor<float>), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::Scaled:
            EXPECT_EQ(typeid(common::ScaledFieldDescriptor), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::Speed:
            EXPECT_EQ(typeid(descriptors::SpeedFieldDescriptor<float>), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::Time:
            // The member is an int while the limits are floats, so the range is read through the
            // float base and not through an int one.
            EXPECT_EQ(typeid(descriptors::TimeFieldDescriptor<int>), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::Angle:
            EXPECT_EQ(typeid(descriptors::AngleFieldDescriptor<float>), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::Cos:
            EXPECT_EQ(typeid(descriptors::CosFieldDescriptor), type);
            ExpectRange<common::NumericFieldDescriptor<float>>(field, child);
            break;
        case Shape::File: {
            EXPECT_EQ(typeid(common::FileFieldDescriptor), type);
            const auto& file = dynamic_cast<const common::FileFieldDescriptor&>(field);
            // The root folder and filter follow from the kind of file; only the initial folder is
            // set per child.
            const FileTexts texts = TextsOf(child.files);
            EXPECT_EQ(texts.rootFolder, file.GetRootFolder());
            EXPECT_EQ(texts.filter, file.GetFilter());
            EXPECT_EQ(child.initialFolder, file.GetInitialFolder());
            EXPECT_EQ(0, file.GetFlags());
            break;
        }
        case Shape::Enum: {
            EXPECT_EQ(typeid(common::EnumFieldDescriptor), type);
            const auto& enumeration = dynamic_cast<const common::EnumFieldDescriptor&>(field);
            // Both ends are compared as addresses. The field must point at the shared item table
            // itself, and the end pointer also proves that it covers the whole table.
            EXPECT_EQ(child.items->data(), enumeration.GetItemsBegin());
            EXPECT_EQ(child.items->data() + child.items->size(), enumeration.GetItemsEnd());
            break;
        }
        case Shape::Bool:
            EXPECT_EQ(typeid(common::BoolFieldDescriptor), type);
            break;
        case Shape::Sound:
            // Only the class is checked, because the choices depend on the scheme list loaded at
            // run time and not on the expectation table.
            EXPECT_EQ(typeid(common::StringEnumFieldDescriptor), type);
            break;
        case Shape::Files:
        case Shape::Ints:
            // File and int lists look alike here; what separates them is the item descriptor that
            // ExpectList compares.
            ExpectList(field, child, ArrayFieldDescriptor::PlainValues);
            break;
        case Shape::Structures:
            ExpectList(field, child, ArrayFieldDescriptor::GrowableStructures);
            break;
        case Shape::FixedStructures:
            ExpectList(field, child, ArrayFieldDescriptor::FixedStructures);
            break;
        case Shape::Structure:
            // The members of a nested structure are not visited; check them with ExpectChildren
            // and the table for that structure.
            EXPECT_EQ(typeid(StructFieldDescriptor), type);
            break;
    }
}

} // namespace

Child Text(const wchar_t* name, Member member) {
    return Make(name, Shape::Text, member);
}
Child Int(const wchar_t* name, Member member, int step, int minimum, int maximum) {
    return Ranged(name, Shape::Int, member, step, minimum, maximum);
}
Child Float(const wchar_t* name, Member member, float step, float minimum, float maximum) {
    return Ranged(name, Shape::Float, member, step, minimum, maximum);
}
Child Scaled(const wchar_t* name, Member member, float step, float minimum, float maximum) {
    return Ranged(name, Shape::Scaled, member, step, minimum, maximum);
}
// Speeds share one set of limits, from -1 up in steps of 0.1, so a table entry cannot choose its
// own. A field with other limits needs a different builder.
Child Speed(const wchar_t* name, Member member) {
    return Ranged(name, Shape::Speed, member, 0.1f, -1.0f, FLT_MAX);
}
// Uses the same bounds as a speed but a step of 0.25. They are limits on the float being edited,
// not on the int member behind it.
Child Time(const wchar_t* name, Member member) {
    return Ranged(name, Shape::Time, member, 0.25f, -1.0f, FLT_MAX);
}
Child Angle(const wchar_t* name, Member member) {
    return Ranged(name, Shape::Angle, member, 0.25f, -1.0f, FLT_MAX);
}
// The one converting shape with an upper bound below FLT_MAX: 0 to 180 in whole steps.
Child Cos(const wchar_t* name, Member member) {
    return Ranged(name, Shape::Cos, member, 1.0f, 0.0f, 180.0f);
}
// Keeps the initial folder as a bare pointer, so pass a literal or other text that lives as long
// as the Child.
Child File(const wchar_t* name, Member member, Files files, const wchar_t* initialFolder) {
    Child child = Make(name, Shape::File, member);
    child.files = files;
    child.initialFolder = initialFolder;
    return child;
}
// Stores the address of the table, so the items must outlive the Child. A temporary would compile
// here and leave a dangling pointer.
Child Enum(const wchar_t* name, Member member, const common::EnumFieldDescriptor::Items& items) {
    Child child = Make(name, Shape::Enum, member);
    child.items = &items;
    return child;
}
Child Bool(const wchar_t* name, Member member) {
    return Make(name, Shape::Bool, member);
}
// Expects a choice from the scheme list. A sound that is edited as free text belongs in Text
// instead, as the gun's SoundScheme does.
Child Sound(const wchar_t* name, Member member) {
    return Make(name, Shape::Sound, member);
}
Child FileList(const wchar_t* name, Member member, const wchar_t* itemName,
               const common::ItemDescriptor& items) {
    return Listed(name, Shape::Files, member, itemName, items);
}
Child IntList(const wchar_t* name, Member member, const wchar_t* itemName,
              const common::ItemDescriptor& items) {
    return Listed(name, Shape::Ints, member, itemName, items);
}
// For lists that must be marked as growable; FixedStructureList expects the other flag, and mixing
// the two fails in ExpectList.
Child StructureList(const wchar_t* name, Member member, const wchar_t* itemName,
                    const common::ItemDescriptor& items) {
    return Listed(name, Shape::Structures, member, itemName, items);
}
Child FixedStructureList(const wchar_t* name, Member member, const wchar_t* itemName,
                         const common::ItemDescriptor& items) {
    return Listed(name, Shape::FixedStructures, member, itemName, items);
}
Child Structure(const wchar_t* name, Member member) {
    return Make(name, Shape::Structure, member);
}

// Expects the structure to describe object and to hold just these children, in this order. The
// object must be of the type the table's accessors were written for, since it arrives as a void
// pointer that cannot be checked.
void ExpectChildren(const StructFieldDescriptor& structure, void* object,
                    const Children& children) {
    EXPECT_EQ(object, structure.GetData());
    // Stops on a wrong count, because the loop uses one index for both the table and the fields.
    ASSERT_EQ(children.size(), structure.GetFields().size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Child& child = children[i];
        const FieldDescriptor& field = *structure.GetFields()[i];
        // Failures name the child and its place counted from 1, so "child 3" is element 2 of the
        // table.
        SCOPED_TRACE(testing::Message() << "child " << i + 1 << " " << child.name);
        EXPECT_EQ(child.name, field.GetName());
        EXPECT_EQ(KindOf(child.shape), field.GetKind());
        // The accessor works out where the member lies in this object. Comparing addresses catches
        // a field tied to the wrong member of the same type, such as SupplyAmmo2Cost under the
        // name SupplyAmmo1Cost.
        EXPECT_EQ(child.member(object), field.GetDescribedData());
        ExpectShape(field, child);
    }
}

// The leading children of a unit's tree, as CommonAndUnitChildren joins them. The table is built
// on the first call and lives until the program ends, so the reference can be kept.
const Children& CommonChildren() {
    using objects::GameObjectDesc;
    // The text is the name in the tree and the second argument names the C++ member. They need not
    // agree: ModelName describes ModelFile and SupplyRate describes SupplyingRate. Entries must
    // stay in tree order, since they are matched by position.
    static const Children children{
        Text(L"Name", TREE_MEMBER(GameObjectDesc, Name)),
        Int(L"NameId", TREE_MEMBER(GameObjectDesc, NameId), 1, INT_MIN, INT_MAX),
        File(L"ModelName", TREE_MEMBER(GameObjectDesc, ModelFile), Files::Models),
        Float(L"BoundingRadius", TREE_MEMBER(GameObjectDesc, BoundingRadius), 0.5f, 0, FLT_MAX),
        Enum(L"UnitType", TREE_MEMBER(GameObjectDesc, UnitType), descriptors::UnitTypeItems()),
        Enum(L"TargetType", TREE_MEMBER(GameObjectDesc, TargetType),
             descriptors::TargetTypeItems()),
        Int(L"TargetCost", TREE_MEMBER(GameObjectDesc, TargetCost), 1, 0, INT_MAX),
        Int(L"Tag", TREE_MEMBER(GameObjectDesc, Tag), 1, 0, INT_MAX),
        Int(L"DamageDiagramIndex", TREE_MEMBER(GameObjectDesc, DamageDiagramIndex), 1, -1, INT_MAX),
        Int(L"Fuel", TREE_MEMBER(GameObjectDesc, Fuel), 1, 0, INT_MAX),
        Int(L"Ammo", TREE_MEMBER(GameObjectDesc, Ammo), 1, 0, INT_MAX),
        Enum(L"SupplyType", TREE_MEMBER(GameObjectDesc, SupplyType),
             descriptors::SupplyTypeItems()),
        Speed(L"SupplyRate", TREE_MEMBER(GameObjectDesc, SupplyingRate)),
        Float(L"Health", TREE_MEMBER(GameObjectDesc, Health), 1, -FLT_MAX, FLT_MAX),
        Int(L"HealthBarSize", TREE_MEMBER(GameObjectDesc, HealthBarSize), 1, 0, INT_MAX),
        Float(L"Transparency", TREE_MEMBER(GameObjectDesc, Transparency), 0.01f, 0, 1),
        Int(L"VehiclePassability", TREE_MEMBER(GameObjectDesc, VehiclePassability), 1, 0, 100),
        Int(L"HumanPassability", TREE_MEMBER(GameObjectDesc, HumanPassability), 1, 0, 100),
        FileList(L"RuinDescs", TREE_MEMBER(GameObjectDesc, RuinDescs), L"RuinDesc",
                 descriptors::DescFileKind()),
        FileList(L"DecalDescs", TREE_MEMBER(GameObjectDesc, DecalDescs), L"DecalDesc",
                 descriptors::DecalFileKind()),
        FileList(L"EffectDescs", TREE_MEMBER(GameObjectDesc, EffectDescs), L"EffectDesc",
                 descriptors::DescFileKind()),
        Int(L"EffectLocator", TREE_MEMBER(GameObjectDesc, EffectLocator), 1, -1, INT_MAX),
        StructureList(L"Rotations", TREE_MEMBER(GameObjectDesc, Rotations), L"Rotation",
                      descriptors::RotationItemDescriptor()),
        Structure(L"Sounds", TREE_MEMBER(GameObjectDesc, Sounds)),
        Int(L"IconIndex", TREE_MEMBER(GameObjectDesc, IconIndex), 1, INT_MIN, INT_MAX),
        Int(L"StrategicIconIndex", TREE_MEMBER(GameObjectDesc, StrategicIconIndex), 1, INT_MIN,
            INT_MAX),
        Time(L"UnloadDelay", TREE_MEMBER(GameObjectDesc, UnloadDelay)),
        Enum(L"CollisionType", TREE_MEMBER(GameObjectDesc, CollisionType),
             descriptors::CollisionTypeItems()),
        Enum(L"VisibilityType", TREE_MEMBER(GameObjectDesc, VisibilityType),
             descriptors::VisibilityTypeItems()),
    };
    return children;
}

// Holds only what a unit adds. Comparing it alone with a whole unit tree fails on the count, so
// use CommonAndUnitChildren there.
const Children& UnitChildren() {
    using objects::UnitDesc;
// Shortens the entries below and is undefined after the table, so the one-letter macro cannot
// touch later code.
#define U(field) TREE_MEMBER(UnitDesc, field)
    // As in the common table, tree names and members can differ: Armor describes Armour, and
    // FiringRangeCoef describes FiringRangeIncCoef. TerrainDescriptors is the one list here that
    // must have a fixed length. The four nested structures are checked for class and address only,
    // so their contents need checks of their own.
    static const Children children{
        Text(L"UnitTypeName", U(UnitTypeName)),
        Speed(L"FuelRate", U(FuelRate)),
        Int(L"CriticalSupplying", U(CriticalSupplying), 1, 0, INT_MAX),
        Int(L"SupplyRepairCost", U(SupplyRepairCost), 1, 0, INT_MAX),
        Int(L"SupplyAmmo1Cost", U(SupplyAmmo1Cost), 1, 0, INT_MAX),
        Int(L"SupplyAmmo2Cost", U(SupplyAmmo2Cost), 1, 0, INT_MAX),
        Structure(L"Armaments", U(Armament)),
        Structure(L"Armor", U(Armour)),
        Structure(L"AcknowledgeSound", U(Acknowledges)),
        Structure(L"UnitSound", U(MovingSound)),
        FixedStructureList(L"TerrainDescriptors", U(TerrainDescriptors), L"TerrainDescriptor",
                           descriptors::TerrainSpeedItemDescriptor()),
        Time(L"MicroAIMinTimeout", U(MicroAIMinTimeout)),
        Time(L"MicroAIMaxTimeout", U(MicroAIMaxTimeout)),
        Time(L"MicroAIMoveTimeout", U(MicroAIMoveTimeout)),
        Cos(L"VisibleSector", U(VisibleSector)),
        Float(L"VisibilityRange", U(VisibleRange), 0.5f, 0, FLT_MAX),
        Float(L"AlarmRange", U(AlarmRange), 0.5f, 0, FLT_MAX),
        Speed(L"MaxTurnSpeed", U(MaxTurnSpeed)),
        Speed(L"TurnAcceleration", U(TurnAcceleration)),
        Angle(L"AngleToDestination", U(AngleToDestination)),
        Float(L"DistanceToDest", U(DistanceToDestination), 0.5f, 1, FLT_MAX),
        Int(L"SmoothingFactor", U(SmoothingFactor), 1, 0, INT_MAX),
        StructureList(L"Traces", U(Traces), L"Trace", descriptors::TraceItemDescriptor()),
        StructureList(L"Exhausts", U(Exhausts), L"Exhaust", descriptors::ExhaustItemDescriptor()),
        Enum(L"UnitBattleState", U(UnitBattleState), descriptors::UnitBattleStateItems()),
        Int(L"BattleFrameGroupId", U(BattleFrameGroupId), 1, INT_MIN, INT_MAX),
        Int(L"MarchFrameGroupId", U(MarchFrameGroupId), 1, INT_MIN, INT_MAX),
        Angle(L"BackMovingAngle", U(BackMovingAngle)),
        Float(L"BackMovingSpeedCoef", U(BackMovingSpeedCoef), 0.05f, 0.1f, FLT_MAX),
        Float(L"WaterDepth", U(WaterDepth), 0.05f, 0, FLT_MAX),
        Float(L"ObstacleExtent", U(ObstacleExtent), 0.05f, 0.1f, FLT_MAX),
        Int(L"Crew", U(Crew), 1, 0, INT_MAX),
        File(L"CrewDescName", U(CrewDescName), Files::Descs, L"Units"),
        Int(L"Passengers", U(Passengers), 1, 0, INT_MAX),
        File(L"PassengersDescName", U(PassengersDescName), Files::Descs, L"Units"),
        Enum(L"CargoType", U(CargoType), descriptors::CargoTypeItems()),
        StructureList(L"CrewDescriptors", U(CrewDescriptors), L"CrewDescriptor",
                      descriptors::SeatItemDescriptor()),
        StructureList(L"PassengersDescriptors", U(PassengersDescriptors), L"PassengersDescriptor",
                      descriptors::SeatItemDescriptor()),
        Int(L"ConnectorLocator", U(ConnectorLocator), 1, -1, INT_MAX),
        Bool(L"IsAmphibian", U(IsAmphibian)),
        Int(L"WaterlineLocator", U(WaterlineLocator), 1, -1, INT_MAX),
        Int(L"PathfindDelay", U(PathfindDelay), 1, 0, 10),
        Int(L"MaxPassability", U(MaxPassability), 1, 0, INT_MAX),
        Float(L"ExperiencePerWound", U(ExperiencePerWound), 0.1f, 0, FLT_MAX),
        Float(L"ExperiencePerAmmo1", U(ExperiencePerAmmo1), 0.1f, 0, FLT_MAX),
        Float(L"ExperiencePerAmmo2", U(ExperiencePerAmmo2), 0.1f, 0, FLT_MAX),
        Float(L"RockPower", U(RockPower), 0.01f, 0, 0.1f),
        File(L"EngineFireParticles", U(EngineFireParticles), Files::Particles),
        File(L"CargoExplosionDesc", U(CargoExplosionDesc), Files::Descs, L"Effects"),
        File(L"DieExplosionDesc", U(DieExplosionDesc), Files::Descs, L"Detonations"),
        File(L"AmmoBoxesDesc", U(AmmoBoxesDesc), Files::Descs, L"Objects/ammo_boxes"),
        Float(L"FloodTurnAngle", U(FloodTurnAngle), 0.01f, 0, FLT_MAX),
        Float(L"FloodDepth", U(FloodDepth), 0.01f, 0, FLT_MAX),
        Float(L"DamageToInside", U(DamageToInside), 0.01f, 0, FLT_MAX),
        Float(L"AshesPerHit", U(AshesPerHit), 0.01f, 0, 1),
        Float(L"DamageDecCoef", U(DamageDecCoef), 1, 0, FLT_MAX),
        Float(L"FiringRangeCoef", U(FiringRangeIncCoef), 1, 0, FLT_MAX),
        Float(L"VisibilityRangeIncCoef", U(VisibilityRangeIncCoef), 1, 0, FLT_MAX),
        Float(L"SupplyIncCoef", U(SupplyIncCoef), 1, 0, FLT_MAX),
        Time(L"RegenerateTimeOut", U(RegenerateTimeOut)),
    };
#undef U
    return children;
}

// The class names are unqualified, so these macros work only where a using declaration has brought
// the class in, as the first line of each function below does.
#define ARMAMENT(field) TREE_MEMBER(ArmamentDesc, field)
#define GUN(field) TREE_MEMBER(GunDescriptor, field)
#define TURRET(field) TREE_MEMBER(TurretDescriptor, field)

// Covers one level of the armament structure. For Guns and Turrets it checks the lists themselves,
// while the fields of a single gun or turret are in GunChildren and TurretChildren.
const Children& ArmamentChildren() {
    using objects::ArmamentDesc;
    static const Children children{
        Int(L"Ammo1", ARMAMENT(Ammo1), 1, 0, INT_MAX),
        Int(L"Ammo2", ARMAMENT(Ammo2), 1, 0, INT_MAX),
        StructureList(L"Guns", ARMAMENT(GunDescs), L"Gun", descriptors::GunItemDescriptor()),
        StructureList(L"Turrets", ARMAMENT(TurretDescs), L"Turret",
                      descriptors::TurretItemDescriptor()),
        Time(L"FiringTimeOut", ARMAMENT(FiringTimeOut)),
        Int(L"NumberOfTries", ARMAMENT(NumberOfTries), 1, INT_MIN, INT_MAX),
        Float(L"DispersionDecCoef", ARMAMENT(DispersionDecCoef), 0.05f, 0, 1),
        Float(L"BurstReloadDecCoef", ARMAMENT(BurstReloadDecCoef), 0.05f, 0, 1),
        Bool(L"GrenadeSecondaryFire", ARMAMENT(GrenadeSecondaryFire)),
    };
    return children;
}

// Describes a single gun, not the list that holds it. TurretIndex describes the member
// TurretNumber, and its lower bound of -1 leaves room for a value below the first index.
const Children& GunChildren() {
    using objects::GunDescriptor;
    // The shape is not always the one the name suggests. SoundScheme is plain text, not a choice
    // of schemes, and StockRotationSpeed is an angle field, so its step is 0.25 and not the 0.1 of
    // a speed.
    static const Children children{
        Text(L"Name", GUN(Name)),
        Int(L"NameId", GUN(NameId), 1, -1, INT_MAX),
        Float(L"Damage", GUN(Damage), 1, 0, FLT_MAX),
        Float(L"Caliber", GUN(Caliber), 0.01f, 0, FLT_MAX),
        Float(L"Accuracy", GUN(Accuracy), 0.01f, 0, FLT_MAX),
        Speed(L"Speed", GUN(Speed)),
        Float(L"RockPower", GUN(RockPower), 0.01f, 0, 0.1f),
        Bool(L"CanFireDirect", GUN(CanFireDirect)),
        Bool(L"CanFireBallistic", GUN(CanFireBallistic)),
        Bool(L"CanFireZenith", GUN(CanFireZenith)),
        Bool(L"DirectOrder", GUN(DirectOrder)),
        Bool(L"IsBazooka", GUN(IsBazooka)),
        Time(L"ReloadTime", GUN(ReloadTime)),
        Time(L"BurstReloadTime", GUN(BurstReloadTime)),
        Time(L"DelayTime", GUN(DelayTime)),
        Int(L"BurstShots", GUN(BurstShots), 1, 0, INT_MAX),
        Int(L"BurstDispersion", GUN(BurstDispersion), 1, 0, INT_MAX),
        Scaled(L"RecoilSpeed", GUN(RecoilSpeed), 0.1f, 0, FLT_MAX),
        Scaled(L"RecoilSpring", GUN(RecoilSpring), 0.1f, 0, FLT_MAX),
        Enum(L"UseAmmo", GUN(UseAmmo), descriptors::AmmoItems()),
        Int(L"AmmoAmount", GUN(AmmoAmount), 1, 1, INT_MAX),
        IntList(L"FireLocators", GUN(FireLocators), L"FireLocator",
                common::FieldDescriptorHelper::SharedIntItemDescriptor()),
        Enum(L"DefaultFireType", GUN(DefaultFireType), descriptors::FireTypeItems()),
        Float(L"DirectDeadZone", GUN(DirectDeadZone), 1, -FLT_MAX, FLT_MAX),
        Float(L"DirectMaxRadius", GUN(DirectMaxRadius), 1, -FLT_MAX, FLT_MAX),
        Float(L"BallisticDeadZone", GUN(BallisticDeadZone), 1, -FLT_MAX, FLT_MAX),
        Float(L"BallisticMaxRadius", GUN(BallisticMaxRadius), 1, -FLT_MAX, FLT_MAX),
        Float(L"ZenithMaxRadius", GUN(ZenithMaxRadius), 1, -FLT_MAX, FLT_MAX),
        Angle(L"LeftFiringSector", GUN(LeftFiringSector)),
        Angle(L"RightFiringSector", GUN(RightFiringSector)),
        Int(L"TurretIndex", GUN(TurretNumber), 1, -1, INT_MAX),
        Int(L"StockLocator", GUN(StockLocator), 1, -1, INT_MAX),
        Int(L"BarrelLocator", GUN(BarrelLocator), 1, -1, INT_MAX),
        Angle(L"StockDirectAngle", GUN(StockDirectAngle)),
        Angle(L"StockBallisticAngle", GUN(StockBallisticAngle)),
        Angle(L"StockZenithAngle", GUN(StockZenithAngle)),
        Angle(L"StockRotationSpeed", GUN(StockRotationSpeed)),
        FileList(L"Particles", GUN(Particles), L"Particle", descriptors::ParticleSystemFileKind()),
        File(L"DetonationDescName", GUN(DetonationDesc), Files::Descs, L"Detonations"),
        File(L"ShellDesc", GUN(ShellDesc), Files::Descs, L"Mobile/Shells"),
        Text(L"SoundScheme", GUN(Sound)),
        Int(L"MinShooting", GUN(MinShooting), 1, 1, INT_MAX),
        Float(L"ReloadTimeIncCoef", GUN(ReloadTimeIncCoef), 0.1f, 0, FLT_MAX),
    };
    return children;
}

// RotationSpeed is expected as an angle field and TurnTurretSound as free text, in line with the
// similar entries for guns.
const Children& TurretChildren() {
    using objects::TurretDescriptor;
    static const Children children{
        Text(L"Name", TURRET(Name)),
        Int(L"BaseLocator", TURRET(BaseLocator), 1, -1, INT_MAX),
        Angle(L"TurnLeftAngle", TURRET(TurnLeftAngle)),
        Angle(L"TurnRightAngle", TURRET(TurnRightAngle)),
        Angle(L"RotationSpeed", TURRET(RotationSpeed)),
        Time(L"WaitingCommandTime", TURRET(WaitingCommandTime)),
        Text(L"TurnTurretSound", TURRET(TurnTurretSound)),
    };
    return children;
}

#undef ARMAMENT
#undef GUN
#undef TURRET

// Locator starts at 0 here, while BaseLocator and StockLocator in the tables above go down to -1.
const Children& ExhaustChildren() {
    using Exhaust = objects::UnitDesc::ExhaustDescriptor;
    static const Children children{
        Text(L"Name", TREE_MEMBER(Exhaust, Name)),
        Int(L"Locator", TREE_MEMBER(Exhaust, Locator), 1, 0, INT_MAX),
        File(L"ParticleSystem", TREE_MEMBER(Exhaust, ParticleSystem), Files::Particles)};
    return children;
}

// Gives the full list for a unit, with the common part first. There are 29 common children, so
// UnitTypeName lands at index 29 and a failure reports it as child 30.
Children CommonAndUnitChildren() {
    // Works on a copy, because appending to the static table would change what every later caller
    // of CommonChildren sees.
    Children children = CommonChildren();
    children.insert(children.end(), UnitChildren().begin(), UnitChildren().end());
    return children;
}

// Follows a path of steps split by slashes, where a step is a child's name or # and a zero-based
// position. For example, Armaments/Guns/#0/Name enters the structure, then the list, takes its
// first child and then that child's Name. Any step that cannot be taken throws, so the result
// always refers to a field, which the tree still owns.
FieldDescriptor& Find(const FieldDescriptor& root, const std::wstring& path) {
    const FieldDescriptor* current = &root;
    std::size_t start = 0;
    // The test is <= so that an empty last step is still looked up. An empty path therefore
    // searches for a child with an empty name instead of returning the root, and a trailing slash
    // is not ignored.
    while (start <= path.size()) {
        // Without another slash find gives npos, the largest size, so the minimum picks the end of
        // the path. For A/B the steps end at 1 and 3, and start moves from 0 to 2 to 4, which ends
        // the loop.
        const std::size_t end = std::min(path.find(L'/', start), path.size());
        const std::wstring step = path.substr(start, end - start);
        const std::vector<std::unique_ptr<FieldDescriptor>>* fields = nullptr;
        if (const auto* structure = dynamic_cast<const StructFieldDescriptor*>(current))
            fields = &structure->GetFields();
        else if (const auto* array = dynamic_cast<const ArrayFieldDescriptor*>(current))
            fields = &array->GetFields();
        // The path goes on below a field that is neither a structure nor a list.
        if (fields == nullptr) throw std::runtime_error("a value has no children");
        const FieldDescriptor* next = nullptr;
        // The emptiness test has to come first, as it guards the look at the first character.
        if (!step.empty() && step[0] == L'#') {
            // A # with no number after it makes stoul throw its own exception. A position past the
            // end leaves next null and ends in the error below.
            const std::size_t index = std::stoul(step.substr(1));
            if (index < fields->size()) next = (*fields)[index].get();
        } else {
            for (const auto& field : *fields)
                if (field->GetName() == step) {
                    // The first match wins, so later children with the same name can be reached
                    // only by position.
                    next = field.get();
                    break;
                }
        }
        if (next == nullptr) throw std::runtime_error("no child at the path");
        current = next;
        start = end + 1;
    }
    // The walk uses const pointers, but the tree holds its children through pointers to non-const,
    // so giving back a mutable reference is valid and lets callers set values.
    return const_cast<FieldDescriptor&>(*current);
}

// Copies out the value a field shows, after any conversion the field makes, so later edits do not
// change the result. The casts go to the shared value bases, which lets one branch serve several
// field classes. Numbers and choices both come back as int, text and files both as wstring.
Shown ShownBy(FieldDescriptor& field) {
    if (auto* integer = dynamic_cast<common::ValueFieldDescriptor<int, 1>*>(&field))
        return *integer->GetValue();
    // A choice also holds an int, but its different kind number makes it a separate base class, so
    // the cast above does not catch it.
    if (auto* choice = dynamic_cast<common::ValueFieldDescriptor<int, 6>*>(&field))
        return *choice->GetValue();
    if (auto* real = dynamic_cast<common::ValueFieldDescriptor<float, 2>*>(&field))
        return *real->GetValue();
    if (auto* text = dynamic_cast<common::ValueFieldDescriptor<std::wstring, 3>*>(&field))
        return *text->GetValue();
    if (auto* file = dynamic_cast<common::ValueFieldDescriptor<std::wstring, 5>*>(&field))
        return *file->GetValue();
    // Structures and lists end up here, as they have children and no single value.
    throw std::runtime_error("not a value field");
}

// Sets a field as an editor would, through the shown value and not the stored member. The variant
// must already hold the field's type: an int 5 given to a float field makes std::get throw instead
// of converting, so write 5.0f. The cases must stay in step with ShownBy, or a field could be read
// but not set.
void SetShown(FieldDescriptor& field, const Shown& value) {
    if (auto* integer = dynamic_cast<common::ValueFieldDescriptor<int, 1>*>(&field))
        return integer->SetValue(&std::get<int>(value));
    if (auto* choice = dynamic_cast<common::ValueFieldDescriptor<int, 6>*>(&field))
        return choice->SetValue(&std::get<int>(value));
    if (auto* real = dynamic_cast<common::ValueFieldDescriptor<float, 2>*>(&field))
        return real->SetValue(&std::get<float>(value));
    if (auto* text = dynamic_cast<common::ValueFieldDescriptor<std::wstring, 3>*>(&field))
        return text->SetValue(&std::get<std::wstring>(value));
    if (auto* file = dynamic_cast<common::ValueFieldDescriptor<std::wstring, 5>*>(&field))
        return file->SetValue(&std::get<std::wstring>(value));
    throw std::runtime_error("not a value field");
}

// Compares what the field shows with an expected value of the same alternative, adding the field's
// name to failure messages.
void ExpectShown(const Shown& expected, FieldDescriptor& field) {
    SCOPED_TRACE(testing::Message() << field.GetName());
    const Shown shown = ShownBy(field);
    // Stops when the types differ; otherwise std::get below would throw on a shown value that is
    // no float.
    ASSERT_EQ(expected.index(), shown.index());
    // Conversions can round, so floats get a tolerance that grows with the expected value: 0.1 for
    // 1000, but never less than 0.0001, which keeps values near zero comparable. Ints and texts
    // must match exactly.
    if (const float* value = std::get_if<float>(&expected))
        EXPECT_NEAR(*value, std::get<float>(shown), 1e-4f * std::max(1.0f, std::fabs(*value)));
    else
        EXPECT_EQ(expected, shown);
}

// Builds the tree of a desc and hands it over as the structure that ExpectChildren needs. The
// caller owns the tree, whose fields point into the desc, so the desc must outlive it.
std::unique_ptr<StructFieldDescriptor> TreeOf(descs::BasicDesc& desc) {
    std::unique_ptr<FieldDescriptor> tree = desc.CreateDescriptor();
    // Also catches a null tree, since casting a null pointer gives null. The tree is still owned
    // at this point, so throwing frees it.
    if (dynamic_cast<StructFieldDescriptor*>(tree.get()) == nullptr)
        throw std::runtime_error("a desc tree that is not a structure");
    // Release comes only after the class is known, with the new owner taking the pointer at once;
    // the static_cast relies on the check above.
    return std::unique_ptr<StructFieldDescriptor>(
        static_cast<StructFieldDescriptor*>(tree.release()));
}

} // namespace tree_testing
