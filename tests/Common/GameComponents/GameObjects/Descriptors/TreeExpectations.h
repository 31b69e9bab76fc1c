#pragma once

#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include <boost/intrusive_ptr.hpp>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The children a descriptor tree must have, written as tables from the layouts of the trees,
// and the checks that compare a tree with such a table child by child.
namespace tree_testing {

// What a child is. Each shape has one descriptor class and one kind code.
enum class Shape {
    Text,
    Int,
    Float,
    Scaled,
    Speed,
    Time,
    Angle,
    Cos,
    File,
    Enum,
    Bool,
    Sound,
    Files,
    Ints,
    Structures,
    FixedStructures,
    Structure
};

// The folders and filters of the kinds of files fields name.
enum class Files { Descs, Decals, Particles, Models };

// Address of the described member inside the described object.
using Member = void* (*)(void* object);
#define TREE_MEMBER(Type, field) [](void* o) -> void* { return &static_cast<Type*>(o)->field; }

struct Child {
    const wchar_t* name;
    Shape shape;
    Member member;
    double step = 0, minimum = 0, maximum = 0;
    Files files = Files::Descs;
    const wchar_t* initialFolder = L"";
    const common::EnumFieldDescriptor::Items* items = nullptr;
    const wchar_t* itemName = L"";
    const common::ItemDescriptor* itemDescriptor = nullptr;
};
using Children = std::vector<Child>;

Child Text(const wchar_t* name, Member member);
Child Int(const wchar_t* name, Member member, int step, int minimum, int maximum);
Child Float(const wchar_t* name, Member member, float step, float minimum, float maximum);
Child Scaled(const wchar_t* name, Member member, float step, float minimum, float maximum);
// The converting numbers: step 0.25 (speeds 0.1) from -1 up; the cosine 1, 0 to 180.
Child Speed(const wchar_t* name, Member member);
Child Time(const wchar_t* name, Member member);
Child Angle(const wchar_t* name, Member member);
Child Cos(const wchar_t* name, Member member);
Child File(const wchar_t* name, Member member, Files files, const wchar_t* initialFolder = L"");
Child Enum(const wchar_t* name, Member member, const common::EnumFieldDescriptor::Items& items);
Child Bool(const wchar_t* name, Member member);
Child Sound(const wchar_t* name, Member member);
// A list of file names; its item descriptor is given (the file kind).
Child FileList(const wchar_t* name, Member member, const wchar_t* itemName,
               const common::ItemDescriptor& items);
Child IntList(const wchar_t* name, Member member, const wchar_t* itemName,
              const common::ItemDescriptor& items);
Child StructureList(const wchar_t* name, Member member, const wchar_t* itemName,
                    const common::ItemDescriptor& items);
Child FixedStructureList(const wchar_t* name, Member member, const wchar_t* itemName,
                         const common::ItemDescriptor& items);
Child Structure(const wchar_t* name, Member member);

// Compares the structure's children with the table: count, then per child its name, kind,
// class, described member, and what the shape has (range, folder and filter, table, list).
// `object` is the described object, as the type the table's members take.
void ExpectChildren(const common::StructFieldDescriptor& structure, void* object,
                    const Children& children);

// The children every object desc shares, those the unit desc appends, and the two together.
const Children& CommonChildren();
const Children& UnitChildren();
Children CommonAndUnitChildren();
// The armament of units and houses, its guns and turrets; the exhaust of units, which is also
// the airplane's fall smoke.
const Children& ArmamentChildren();
const Children& GunChildren();
const Children& TurretChildren();
const Children& ExhaustChildren();

// The descendant at a path of child names ("Armaments/Guns/#0/Name"); "#i" is a list's child
// i. Fails the test with an exception when there is none.
common::FieldDescriptor& Find(const common::FieldDescriptor& root, const std::wstring& path);
template <class T>
T& FindAs(const common::FieldDescriptor& root, const std::wstring& path) {
    return dynamic_cast<T&>(Find(root, path));
}

// What a value field shows: a number in display units (a float for kind 2, an int for kinds
// 1 and 6), or a text (kinds 3 and 5).
using Shown = std::variant<float, int, std::wstring>;
Shown ShownBy(common::FieldDescriptor& field);
// Sets the field through its descriptor, as an editor would.
void SetShown(common::FieldDescriptor& field, const Shown& value);
// Floats compare within a small part of their size.
void ExpectShown(const Shown& expected, common::FieldDescriptor& field);

// A desc's whole tree as a structure.
std::unique_ptr<common::StructFieldDescriptor> TreeOf(descs::BasicDesc& desc);

template <class T>
boost::intrusive_ptr<T> MakeDesc() {
    return boost::intrusive_ptr<T>(new T);
}

} // namespace tree_testing
